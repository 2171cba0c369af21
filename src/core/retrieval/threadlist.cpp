#include "retrieval/threadlist.h"

#include "util/stamps.h"

#include <QDeadlineTimer>

bool TMyThreadList::Register(quint8 kind, const void *thread, const QString &key, const QString &label) {
    QMutexLocker locker(&m_lock);
    const TDateTime now = TDateTime::now();
    for (TThreadItem &item : m_items) {
        if (item.kind != kind || !item.active || item.label != label || item.key != key)
            continue;
        if (!(item.startTime + kRepeatSeconds / kSecondsPerDay < now))
            return false;
        item.active = false;
    }
    m_items.append(TThreadItem{kind, thread, true, now, label, key});
    return true;
}

void TMyThreadList::Deactivate(quint8 kind, const void *thread) {
    QMutexLocker locker(&m_lock);
    for (TThreadItem &item : m_items)
        if (item.kind == kind && item.thread == thread)
            item.active = false;
}

void TMyThreadList::Unregister(quint8 kind, const void *thread) {
    QMutexLocker locker(&m_lock);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].kind == kind && m_items[i].thread == thread) {
            m_items.removeAt(i);
            return;
        }
    }
}

QStringList TMyThreadList::StatusLines() const {
    QMutexLocker locker(&m_lock);
    QStringList lines;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const TThreadItem &item = m_items[i];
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
    QMutexLocker locker(&m_lock);
    return m_items;
}

void TMyThreadList::WorkerStarted() {
    QMutexLocker locker(&m_lock);
    ++m_running;
}

void TMyThreadList::WorkerEnded() {
    QMutexLocker locker(&m_lock);
    if (--m_running == 0)
        m_idle.wakeAll();
}

bool TMyThreadList::WaitForWorkers(int ms) {
    QDeadlineTimer deadline(ms);
    QMutexLocker locker(&m_lock);
    while (m_running > 0)
        if (!m_idle.wait(&m_lock, deadline))
            return m_running == 0;
    return true;
}

TMyThreadList &ThreadList() {
    // Never freed: a worker still ending while the process exits must find it.
    static auto *list = new TMyThreadList;
    return *list;
}
