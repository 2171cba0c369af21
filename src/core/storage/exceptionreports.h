#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Exception reports: one file "ewatch" + stamp + ".log" in the log folder per exception that the
// program did not handle. Two writers: a language-exception report (an exception of the program's
// own code that escaped a handler or reached std::terminate) and a system-exception report (a fatal
// signal). Reports are written only while the log folder exists; their names are recorded either way.

// One frame of a back-trace.
struct TStackFrame {
    quintptr address = 0;
    QString module; // file name without folder
    QString symbol; // demangled; "+0x<offset>" into the module when the module exports no name for it
};
using TStackTrace = QList<TStackFrame>;

// The calling thread's back-trace, innermost first, leaving out this function and `skip` more frames.
TStackTrace CaptureStackTrace(int skip = 0);

// Installs the fatal-signal handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, on an alternate stack
// of the calling thread so a stack overflow is reported too) and the std::terminate hook. Call once,
// early, on the main thread. A fatal signal still ends the process with that signal.
void InstallExceptionHooks();

// The folder reports go to (the log folder); empty until the settings name it. Also refreshes what the
// signal handler writes, which it cannot compute itself.
void SetReportLogFolder(const QString &folder);
QString ReportLogFolder();
// Re-reads the system, theme and version texts and the local offset from GMT for later reports
// (after the windows installed their theme provider, or the zone changed).
void RefreshReportTexts();

// Writes what the logs hold but have not written yet; the std::terminate hook calls it before anything
// else, when the terminating thread is the one that set it (the logs belong to that thread). The
// fatal-signal handler does not: it may not allocate.
void SetPendingLogFlush(std::function<void()> flush);

// Tells whether the main window is minimised, for the "wstate" line; without one it reads "normal".
void SetWindowStateProvider(std::function<bool()> isMinimized);

// The path of every report named during this run, written or not, in order and without repeats.
QStringList RecordedReportFiles();

// An exception of the program's own code that no handler took (the global handler, a timer).
// `address` 0 stands for the caller. Returns the report's path, or "" when no report is due: the
// message is "Canvas does not allow drawing", or message and address equal the previous report's.
QString WriteLanguageExceptionReport(const QString &message, quintptr address = 0, int code = 0, int flags = 0);
// The same with a trace taken by the caller.
QString WriteLanguageExceptionReport(const QString &message, quintptr address, int code, int flags,
                                     const TStackTrace &trace);

// "yyyymmddhhnnss" of a count of seconds since 1970-01-01 00:00 in local time, computed by hand: the
// signal handler may call no library routine that could take a lock or allocate.
void SignalSafeStamp(qint64 localSeconds, char (&out)[15]);
