#pragma once

#include "notify/agendalist.h"

#include <QObject>
#include <QString>

class TLogger;

// The user's schedule as the program keeps it: "schedule.bfs" in the application folder, loaded with
// the settings and saved with them and whenever the schedule window closes.
class Schedule final : public QObject {
    Q_OBJECT
public:
    explicit Schedule(TLogger &logger, QObject *parent = nullptr);

    TAgendaList &list() { return m_list; }
    const TAgendaList &list() const { return m_list; }
    QString path() const { return m_path; }

    // A missing file gives an empty schedule. A file that cannot be read, or of which nothing can be
    // read (another passphrase), is logged and left untouched until the user edits the schedule.
    void Load(const QString &path);
    // Throws what the list throws; the settings save prefixes "Agendalist: ".
    void Save();
    // The schedule window closed: the user's schedule is saved (even over a file that was kept) and
    // the strip redrawn. Throws what Save throws, after the redraw.
    void WindowClosed();

    bool IsBlocked(TDateTime t) const { return m_list.isBlocked(t); }

Q_SIGNALS:
    void changed();

private:
    TLogger &m_logger;
    TAgendaList m_list{true};
    QString m_path;
    // The file on disk holds what this run could not read: it is not overwritten by an unedited save.
    bool m_keepFile = false;
};
