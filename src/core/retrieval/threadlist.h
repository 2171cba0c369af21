#pragma once

#include "util/datetime.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>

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
// may be called from the interface thread and from workers alike.
class TMyThreadList {
public:
    static constexpr quint8 kHTTP = 1;
    static constexpr quint8 kTCP = 2;
    // A request equal to an active one younger than this (seconds) is a repeat.
    static constexpr int kRepeatSeconds = 59;

    TMyThreadList() = default;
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

    // Shutdown. Workers count themselves in and out, refused ones included, so the owner can wait
    // for the last one before freeing what their results would reach.
    void WorkerStarted();
    void WorkerEnded();
    // Asks every worker to end its transfer early; stays set.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // True when no worker runs any more; waits at most `ms`. Must not be called while a worker's
    // result handler is due on the calling thread with the worker waiting for it: workers stop
    // waiting for their handler once RequestStop was called.
    bool WaitForWorkers(int ms);

private:
    mutable QMutex m_lock;
    QList<TThreadItem> m_items;
    int m_running = 0;
    QWaitCondition m_idle;
    std::atomic<bool> m_stop = false;
};

// The registry of the process.
TMyThreadList &ThreadList();
