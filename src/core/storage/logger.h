#pragma once

#include "util/datetime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

// One recorded error; the texts hold no line break.
struct TlogItem {
    QString source;
    QString message;
    QString location;
    int code = 0;
    TDateTime time;
};

// The error log: newest entry first, saved after every entry once AutoSave is on.
// Interface thread only, like every log of the program.
class TLogger {
public:
    static constexpr int kCaughtException = -999;

    // Never raises: a failing save is ignored, the entry stays in memory.
    void LogError(const QString &source, const QString &message, int code, const QString &location);
    // An error caught by one of the program's own guarded handlers.
    void LogAppError(const QString &source, const QString &message, const QString &location);
    // Writes every line to path (nothing when either is empty); false when the file could not be written.
    bool SaveTo(const QString &path) const;

    const QStringList &lines() const { return m_lines; }
    const QList<TlogItem> &items() const { return m_items; }

    QString ErrorLogFile;
    bool AutoSave = false;

private:
    QStringList m_lines;
    QList<TlogItem> m_items;
};

// "%s - %s E(%s) L(%s) %d": stamp, source, message, location, code.
QString ErrorLogLine(const TlogItem &item);

// A text log held newest first: the application log (time-of-day prefix), the connection log and the
// action log. A write replaces the whole file with the whole list.
class TTextLog {
public:
    enum class Stamp { None, TimeOfDay };
    // What adding a line did to the file. A caller records a failure once: at Failed, not at StillFailing.
    enum class Write { NotWritten, Written, Failed, StillFailing };

    static const QString kRolledMarker;

    explicit TTextLog(Stamp stamp = Stamp::None);
    ~TTextLog();
    TTextLog(const TTextLog &) = delete;
    TTextLog &operator=(const TTextLog &) = delete;

    // Never raises.
    Write Add(const QString &text);
    // Lines kept so far go to the file with the next write (or an explicit Save).
    void SetFile(const QString &path) { m_file = path; }
    QString file() const { return m_file; }
    // Whether lines are written as they come (the application log always; the connection log in
    // debug mode; the action log never, it is saved with the settings).
    void SetWriteThrough(bool on) { m_writeThrough = on; }
    // With a delay, written lines reach the file at most once per `ms` through an event-loop timer instead
    // of on every Add (a long log rewritten per line costs the square of its length); 0 writes on every Add.
    // What such a write did goes to onDelayedWrite.
    void SetWriteDelay(int ms);
    std::function<void(Write)> onDelayedWrite;
    // Writes what is pending now: NotWritten when nothing is.
    Write Flush();
    bool pending() const { return m_pending; }
    // Keeps at most `size` lines, the last being kRolledMarker once lines were dropped; 0 turns rolling off.
    // Takes effect at once.
    void SetRolling(int size);
    // Writes the whole list; false when no file is set or it could not be written.
    bool Save();

    const QStringList &lines() const { return m_lines; }

private:
    void roll();
    Write write();
    Write lineAdded();

    Stamp m_stamp;
    QString m_file;
    bool m_writeThrough = true;
    bool m_failing = false;
    bool m_pending = false;
    int m_rollSize = 0;
    QStringList m_lines;
    std::unique_ptr<QTimer> m_writeTimer;
};

// The whole list as file text: one line each, LF-terminated, UTF-8.
QByteArray JoinLogLines(const QStringList &lines);
// Replaces the file with the lines, whole or not at all; false on failure.
bool WriteLogLines(const QString &path, const QStringList &lines);
