#pragma once

#include "util/datetime.h"

#include <QString>
#include <QStringList>

// One recorded error.
struct TlogItem {
    QString source;
    QString message;
    QString location;
    int code = 0;
    TDateTime time;
};

// The error log: newest entry first, saved after every entry once AutoSave is on.
class TLogger {
public:
    static constexpr int kCaughtException = -999;

    void LogError(const QString &source, const QString &message, int code, const QString &location);
    // An error caught by one of the program's own guarded handlers.
    void LogAppError(const QString &source, const QString &message, const QString &location)
    {
        LogError(QStringLiteral("app.") + source, message, kCaughtException, location);
    }
    // Writes every line to path; failures are ignored (the error log must never raise).
    void SaveTo(const QString &path) const;

    const QStringList &lines() const { return m_lines; }
    const QList<TlogItem> &items() const { return m_items; }

    QString ErrorLogFile;
    bool AutoSave = false;

private:
    QStringList m_lines;
    QList<TlogItem> m_items;
};

// A text log held newest first, optionally mirrored to a file after every line.
class TTextLog {
public:
    enum class Stamp { None, TimeOfDay };
    explicit TTextLog(Stamp stamp = Stamp::None) : m_stamp(stamp) {}

    void Add(const QString &text);
    // Lines kept so far are written as soon as a file is set.
    void SetFile(const QString &path);
    QString file() const { return m_file; }
    // Whether every line is mirrored to the file right away.
    void SetWriteThrough(bool on) { m_writeThrough = on; }
    // Rolls the list down to `size` lines (the last being a marker); 0 turns rolling off.
    void SetRolling(int size) { m_rollSize = size; }
    // Returns false when the file could not be written.
    bool Save() const;

    const QStringList &lines() const { return m_lines; }

private:
    void roll();

    Stamp m_stamp;
    QString m_file;
    bool m_writeThrough = true;
    int m_rollSize = 0;
    QStringList m_lines;
};

// The whole list as file text: one line each, LF-terminated.
QByteArray JoinLogLines(const QStringList &lines);
