#pragma once

#include "retrieval/resultdispatcher.h"
#include "retrieval/threadlist.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// How a job on a worker thread reports to its owner: the handler runs on the interface thread with a
// copy of the job, so nothing the owner reads can be freed under it, and the worker waits until it
// has run unless the registry has released its handlers (shutdown). Nothing runs once the receiver
// is gone.
template <class Job> class TJobCompletion {
public:
    using Handler = std::function<void(const Job &job)>;

    TJobCompletion() = default;
    // Interface thread.
    TJobCompletion(QObject *receiver, Handler handler)
        : m_shared(std::make_shared<Shared>(Shared{receiver, std::move(handler)})) {
        TResultDispatcher::instance(); // made on the interface thread, before a worker posts to it
    }

    // The worker's thread.
    void report(const Job &job, const TMyThreadList &registry) const {
        if (!m_shared || !m_shared->handler)
            return;
        auto call = [shared = m_shared, copy = std::make_shared<const Job>(job)] {
            if (shared->receiver)
                shared->handler(*copy);
        };
        TResultDispatcher::instance().postAndWait(std::move(call),
                                                  [&registry] { return registry.HandlersReleased(); });
    }
    // Any thread: the report is queued and not waited for.
    void post(const Job &job) const {
        if (!m_shared || !m_shared->handler)
            return;
        TResultDispatcher::instance().post([shared = m_shared, copy = std::make_shared<const Job>(job)] {
            if (shared->receiver)
                shared->handler(*copy);
        });
    }

private:
    struct Shared {
        QPointer<QObject> receiver;
        Handler handler;
    };
    std::shared_ptr<Shared> m_shared;
};
