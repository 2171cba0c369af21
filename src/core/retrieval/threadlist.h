#pragma once

#include "util/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// One registry entry.
struct TThreadItem {
    quint8 kind = 0;
    const void *thread = nullptr; // not owned; only compared
    bool active = true;
    TDateTime startTime;
    QString label; // the URL, "TCP" for the status probe
    QString key;   // the request key, empty for the probe

    QString text() const { return QLatin1Char('[') + key + QStringLiteral("] ") + label; }
};

// The running workers of the process. Every operation holds the lock for its whole duration, so it
// may be called from the interface thread and from workers alike. The lock is a standard one so that
// ThreadSanitizer sees every hand-over through it.
class TMyThreadList {
public:
    static constexpr quint8 kHTTP = 1;
    static constexpr quint8 kTCP = 2;
    static constexpr quint8 kMail = 3;
    static constexpr quint8 kFTP = 4;
    // A request equal to an active one younger than this (seconds) is a repeat.
    static constexpr int kRepeatSeconds = 59;

    TMyThreadList() = default;
    // Waits for every worker it owns: a worker must never outlive the registry it reports to.
    ~TMyThreadList();
    TMyThreadList(const TMyThreadList &) = delete;
    TMyThreadList &operator=(const TMyThreadList &) = delete;

    // False (nothing added) when an active entry of the kind with the same label and key started
    // kRepeatSeconds ago or less; older equal entries are marked inactive on the way.
    bool Register(quint8 kind, const void *thread, const QString &key, const QString &label);
    void Deactivate(quint8 kind, const void *thread);
    void Unregister(quint8 kind, const void *thread);
    // "%d %s [%s] %s (%s)": position from 1, "active" or "INACTIVE", key, label, compact start time.
    QStringList StatusLines() const;
    // The "threads" window: the status lines, one per line.
    QString StatusText() const;
    QList<TThreadItem> items() const;

    // Runs `work` on a thread owned by the registry, counted as running from this call. When `work`
    // has returned, the entry of (`kind`, `entry`) is removed (none when `entry` is null) and the worker
    // counted out under one lock: nothing of the worker runs after that but the end of its thread,
    // which a later Launch or the wait joins. Throws std::system_error when no thread can be made.
    void Launch(quint8 kind, const void *entry, std::function<void()> work);

    // Asks every worker to end its transfer early and stop waiting for its handler; stays set.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // Workers go on with their transfers but stop waiting for their handlers, which the interface
    // thread will not run any more (shutdown); stays set. Implied by RequestStop.
    void ReleaseHandlers() { m_released = true; }
    bool HandlersReleased() const { return m_released || m_stop; }
    // True when no worker runs any more, its thread joined; waits at most `ms`. Must not be called
    // while a worker's result handler is due on the calling thread with the worker waiting for it:
    // workers stop waiting for their handler once RequestStop was called.
    bool WaitForWorkers(int ms);

private:
    struct Owned {
        std::thread thread;
        bool ended = false;
    };
    void unregister(quint8 kind, const void *thread);
    void finish(quint8 kind, const void *entry, Owned *owned);
    // The threads whose work has ended, taken out to be joined without the lock.
    std::list<std::thread> takeEnded();

    mutable std::mutex m_lock;
    QList<TThreadItem> m_items;
    std::list<Owned> m_owned;
    int m_running = 0;
    std::condition_variable m_changed; // a worker ended, or a stop was requested
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_released = false;
};

// The registry of the process: downloads and the server probe.
TMyThreadList &ThreadList();
// The mail and FTP jobs: kept apart so that shutdown lets them finish while downloads are cut off.
TMyThreadList &DeliveryJobs();
