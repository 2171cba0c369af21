/*
 * Loads, saves and announces the user's schedule while protecting a file that could not be read.
 * Load sets m_keepFile when reading fails, Save then skips an empty list, and WindowClosed lifts
 * the protection because the user has had the list in hand.
 */
#include "schedule.h"

#include "storage/logger.h"

#include <QFile>

Schedule::Schedule(TLogger &logger, QObject *parent) : QObject(parent), m_logger(logger) {}

void Schedule::Load(const QString &path)
{
    m_path = path;
    m_keepFile = false;
    const QString source = QStringLiteral("schedule");
    try {
        const TAgendaLoad result = m_list.loadFromFile(path);
        if (result.unreadable) {
            m_keepFile = true;
            m_logger.LogAppError(source, QStringLiteral("%1 could not be read; it is kept as it is").arg(path),
                                 QStringLiteral("loadSchedule"));
        } else if (result.incomplete > 0) {
            m_logger.LogAppError(source, QStringLiteral("%1 ends inside an entry; %2 entries loaded")
                                             .arg(path)
                                             .arg(result.entries),
                                 QStringLiteral("loadSchedule"));
        }
    } catch (const std::exception &e) {
        // Drops entries read before the exception, so that a partial list cannot pass for the
        // user's schedule and be saved.
        m_list.clear();
        m_keepFile = true;
        m_logger.LogAppError(source, QString::fromUtf8(e.what()), QStringLiteral("loadSchedule"));
    }
    Q_EMIT changed();
}

void Schedule::Save()
{
    if (m_keepFile && m_list.isEmpty())
        return;
    m_list.saveToFile(m_path);
    // Cleared only after a successful write; if saveToFile throws, the protection stays.
    m_keepFile = false;
}

void Schedule::WindowClosed()
{
    m_keepFile = false;
    Q_EMIT changed();
    Save();
}
