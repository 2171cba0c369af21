#include "retrieval/resultdispatcher.h"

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
