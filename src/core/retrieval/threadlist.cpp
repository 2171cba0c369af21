/*
 * Keeps two records under one lock: the items that status lines show, and the threads it owns with
 * a count of those running. Launch starts a thread, which counts itself out through finish; a
 * later Launch, WaitForWorkers or the destructor then joins it. Register, Deactivate and
 * Unregister change only the items, never a thread.
 */
#include "retrieval/threadlist.h"

#include "util/stamps.h"

#include <chrono>

namespace {

// Called with the list's lock released, so other callers are not held up while a thread winds
// down.
void joinAll(std::list<std::thread> &threads) {
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

// Waits without a time limit, since finish still uses the members. At a count of 0 every owned
// thread has ended, so takeEnded leaves none behind.
TMyThreadList::~TMyThreadList() {
    std::unique_lock locker(m_lock);
    m_changed.wait(locker, [this] { return m_running == 0; });
    std::list<std::thread> ended = takeEnded();
    locker.unlock();
    joinAll(ended);
}

// Refuses a second active item of the same kind, label and key until more than kRepeatSeconds have
// passed. After that the old item stays listed as inactive and the new one is added.
bool TMyThreadList::Register(quint8 kind, const void *thread, const QString &key, const QString &label) {
    std::lock_guard locker(m_lock);
    const TDateTime now = TDateTime::now();
    for (TThreadItem &item : m_items) {
        if (item.kind != kind || !item.active || item.label != label || item.key != key)
            continue;
        // Start times count in days, hence the division; an item exactly at the limit still
        // refuses.
        if (!(item.startTime + kRepeatSeconds / kSecondsPerDay < now))
            return false;
        item.active = false;
    }
    m_items.append(TThreadItem{kind, thread, true, now, label, key});
    return true;
}

// The item stays in the status lines but no longer blocks a Register with the same key and label.
void TMyThreadList::Deactivate(quint8 kind, const void *thread) {
    std::lock_guard locker(m_lock);
    for (TThreadItem &item : m_items)
        if (item.kind == kind && item.thread == thread)
            item.active = false;
}

void TMyThreadList::Unregister(quint8 kind, const void *thread) {
    std::lock_guard locker(m_lock);
    unregister(kind, thread);
}

// The caller must hold m_lock, as finish does. Removes the first match only, and does nothing when
// there is none.
void TMyThreadList::unregister(quint8 kind, const void *thread) {
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == kind && m_items[i].thread == thread) {
            m_items.removeAt(i);
            return;
        }
    }
}

QStringList TMyThreadList::StatusLines() const {
    std::lock_guard locker(m_lock);
    QStringList lines;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TThreadItem &item = m_items[i];
        // The four texts go in with one arg call, so a "%1" inside a key or label is not taken for
        // a place marker.
        lines << QStringLiteral("%1 %2 [%3] %4 (%5)")
                     .arg(i + 1)
                     .arg(item.active ? QStringLiteral("active") : QStringLiteral("INACTIVE"), item.key,
                          item.label, FormatStamp(item.startTime));
    }
    return lines;
}

QString TMyThreadList::StatusText() const {
    QString text;
    for (const QString &line : StatusLines())
        text += line + QLatin1Char('\n');
    return text;
}

QList<TThreadItem> TMyThreadList::items() const {
    std::lock_guard locker(m_lock);
    return m_items;
}

// A worker may call this itself: its own record is not marked ended yet, so it never joins its own
// thread.
void TMyThreadList::Launch(quint8 kind, const void *entry, std::function<void()> work) {
    std::list<std::thread> ended;
    {
        std::lock_guard locker(m_lock);
        ended = takeEnded();
        Owned &owned = m_owned.emplace_back();
        try {
            // The new thread needs the lock to count itself out, so its record is complete by then.
            owned.thread = std::thread([this, kind, entry, record = &owned, work = std::move(work)]() mutable {
                {
                    // Destroyed here, before the worker is counted out: nothing of it outlives that.
                    std::function<void()> job;
                    // Moves the job out of the lambda, whose captures would otherwise live on
                    // until after finish.
                    job.swap(work);
                    job();
                }
                finish(kind, entry, record);
            });
        } catch (...) {
            m_owned.pop_back();
            throw;
        }
        // Counted under the same lock that finish needs, so even a job that ends at once cannot be
        // subtracted before it is added.
        ++m_running;
    }
    joinAll(ended);
}

void TMyThreadList::finish(quint8 kind, const void *entry, Owned *owned) {
    std::lock_guard locker(m_lock);
    if (entry)
        unregister(kind, entry);
    // The record is not touched after this, so takeEnded may erase it once the lock is free.
    owned->ended = true;
    --m_running;
    m_changed.notify_all();
}

// The caller must hold m_lock and join what is returned, because destroying an unjoined
// std::thread ends the program.
std::list<std::thread> TMyThreadList::takeEnded() {
    std::list<std::thread> ended;
    for (auto it = m_owned.begin(); it != m_owned.end();) {
        if (it->ended) {
            ended.push_back(std::move(it->thread));
            it = m_owned.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

// False means the time ran out with workers still running; those stay owned for a later call,
// while the ended ones are joined either way.
bool TMyThreadList::WaitForWorkers(int ms) {
    std::unique_lock locker(m_lock);
    const bool idle =
        m_changed.wait_for(locker, std::chrono::milliseconds(ms), [this] { return m_running == 0; });
    std::list<std::thread> ended = takeEnded();
    locker.unlock();
    // Each has counted itself out: only the end of its thread is left to wait for.
    joinAll(ended);
    return idle;
}

TMyThreadList &ThreadList() {
    // Never freed: a worker still ending while the process exits must find it.
    static auto *list = new TMyThreadList;
    return *list;
}

// A list with its own lock and count, so waiting for the workers of ThreadList does not wait for
// these jobs.
TMyThreadList &DeliveryJobs() {
    static auto *list = new TMyThreadList;
    return *list;
}
