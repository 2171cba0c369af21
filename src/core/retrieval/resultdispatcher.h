#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Hands workers' results to the interface thread. It lives there for the life of the process, so a
// worker posts to an object that is never freed under it and never looks at a receiver itself: the
// posted call checks its receiver's guard where the receiver lives. Calls pass through a lock of
// their own and run in the order they were posted.
class TResultDispatcher final : public QObject {
    Q_OBJECT

public:
    // Interface thread: the first call creates it there.
    static TResultDispatcher &instance();

    // Any thread. `call` runs on the interface thread's next turn; a call that never runs (the
    // program ends first) is never freed either.
    void post(std::function<void()> call);
    // A worker's thread: posts `call` and returns once it has run (or was dropped unrun), or once
    // `stopWaiting` holds, which is looked at every `checkMs`. Must not be called on the interface thread.
    void postAndWait(std::function<void()> call, const std::function<bool()> &stopWaiting, int checkMs = 50);

private:
    TResultDispatcher() = default;
    Q_INVOKABLE void runNext();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_calls;
};
