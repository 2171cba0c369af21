#pragma once

#include "util/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

// One game-server probe result as the server graph plots it.
struct TServerLogRecord {
    TDateTime time;
    int state = 5; // 0 up, 1 timeout, 2 server down, 3 exception, 4 starting, 5 waiting for live data
    int number = 0;
};

// The server log: one line per probe result, oldest first, each with its record. Saved with the
// settings while server logging is on. Interface thread only.
class TServerLog {
public:
    // Appends "%s,%d,%s" (stamp of now, number, state text).
    void Add(int state, int number, const QString &stateText);
    // Writes the whole list to `file` (nothing while it is empty); false when the file could not be written.
    bool Save() const;

    const QStringList &lines() const { return m_lines; }
    const QList<TServerLogRecord> &records() const { return m_records; }

    QString file;

private:
    QStringList m_lines;
    QList<TServerLogRecord> m_records;
};
