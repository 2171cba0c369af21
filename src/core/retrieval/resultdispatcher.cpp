#include "retrieval/resultdispatcher.h"

#include <chrono>
#include <condition_variable>
#include <memory>

namespace {

// Set once the posted call has run; the worker waits for it.
class HandledSignal {
public:
    void set() {
        {
            std::lock_guard locker(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
    }
    void wait(const std::function<bool()> &stopWaiting, int checkMs) {
        std::unique_lock locker(m_lock);
        while (!m_done && !stopWaiting())
            m_changed.wait_for(locker, std::chrono::milliseconds(checkMs));
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
};

// Sets the signal when the last copy of the posted call goes: after it ran, or when it was dropped.
struct SetWhenGone {
    std::shared_ptr<HandledSignal> signal;
    ~SetWhenGone() { signal->set(); }
};

} // namespace

TResultDispatcher &TResultDispatcher::instance() {
    static auto *dispatcher = new TResultDispatcher;
    return *dispatcher;
}

void TResultDispatcher::post(std::function<void()> call) {
    {
        std::lock_guard locker(m_lock);
        m_calls.push_back(std::move(call));
    }
    // By name, so that the event carries nothing of the caller's; one event per call.
    QMetaObject::invokeMethod(this, "runNext", Qt::QueuedConnection);
}

void TResultDispatcher::runNext() {
    std::function<void()> call;
    {
        std::lock_guard locker(m_lock);
        if (m_calls.empty())
            return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
    }
    call();
}

void TResultDispatcher::postAndWait(std::function<void()> call, const std::function<bool()> &stopWaiting,
                                    int checkMs) {
    auto handled = std::make_shared<HandledSignal>();
    auto setWhenGone = std::make_shared<SetWhenGone>(SetWhenGone{handled});
    post([call = std::move(call), setWhenGone = std::move(setWhenGone)] { call(); });
    handled->wait(stopWaiting, checkMs);
}
