/*
 * Writes "ewatch<stamp>.log" reports for two kinds of failure: C++ exceptions, handled with
 * ordinary Qt code, and fatal signals, handled with fixed buffers and raw writes. ReportState
 * keeps the folder, the descriptive texts and the last report under a mutex. The signal handler
 * cannot take that mutex, so readTexts also copies what it needs into g_signalTexts and publishes
 * the copy through an atomic index. InstallExceptionHooks connects both paths, but no file is
 * written until SetReportLogFolder has named a folder.
 */
#include "exceptionreports.h"

#include "logger.h"
#include "util/datetime.h"
#include "util/stamps.h"
#include "util/sysinfo.h"
#include "util/versioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <exception>
#include <thread>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A report with exactly this message is dropped.
const QString kCanvasRefusal = QStringLiteral("Canvas does not allow drawing");
constexpr int kMaxFrames = 64;
// SIGABRT is among them, which is why onTerminate resets it before calling abort().
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Shared by the interface thread and whichever thread reaches std::terminate.
struct ReportState {
    QMutex mutex;
    QString logFolder;
    // Paths of the language reports, listed even when the folder was missing and no file was
    // written.
    QStringList recorded;
    std::function<bool()> isMinimized;
    std::function<void()> flushLogs;
    // The thread that registered flushLogs; the flush is run on no other.
    std::thread::id flushThread;
    QString osInfo, theme, version;
    bool textsRead = false;
    // Tells "no report yet" from a previous report with an empty message and address 0.
    bool havePrevious = false;
    QString previousMessage;
    quintptr previousAddress = 0;
};

ReportState &reportState()
{
    static ReportState s;
    return s;
}

// What the signal handler writes, prepared outside it. Two copies: the handler reads the published
// one while the interface thread fills the other.
struct SignalTexts {
    // In the file system's encoding, ending in '/'; empty means that the handler writes no report.
    char folder[4096];
    char fixedLines[8192]; // OSinfo, XPtheme and version lines
    // Seconds to add to UTC, worked out ahead because localtime_r may take locks.
    long utcOffset;
};
SignalTexts g_signalTexts[2];
// Index of the copy the handler reads. Both copies start zeroed, so a signal before the first
// publication finds an empty folder.
std::atomic<int> g_publishedTexts{0};
std::atomic<bool> g_hooksInstalled{false};
// Lets the handler run when the normal stack is exhausted. It has to hold the path buffer of over
// 4 KB, the writer and the frame list.
alignas(16) char g_altStack[128 * 1024];

// Copies the whole text or nothing: at most N - 1 bytes fit beside the terminator, and a longer
// text leaves an empty string, not a cut one.
template <std::size_t N>
bool copyText(char (&target)[N], const QByteArray &text)
{
    if (static_cast<std::size_t>(text.size()) >= N) {
        target[0] = '\0';
        return false;
    }
    std::memcpy(target, text.constData(), static_cast<std::size_t>(text.size()));
    target[text.size()] = '\0';
    return true;
}

long localUtcOffset()
{
    const time_t now = time(nullptr);
    struct tm local {};
    return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

QString fixedLines(const ReportState &s)
{
    return QStringLiteral("# OSinfo -->") + s.osInfo + QLatin1Char('\n') + QStringLiteral("# XPtheme ->") + s.theme +
           QLatin1Char('\n') + QStringLiteral("# version ->") + s.version + QLatin1Char('\n');
}

// Caller holds the mutex.
void readTexts(ReportState &s)
{
    // Each entry of the report is one line, so line breaks in the system text become spaces.
    s.osInfo = OsVersionText().replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.theme = ThemeText();
    s.version = VersionString(QStringLiteral("FileVersion"));
    s.textsRead = true;

    // Fills the copy that is not published: 1 while 0 is in use, and the other way round.
    const int next = 1 - g_publishedTexts.load();
    SignalTexts &t = g_signalTexts[next];
    // A path that does not fit would name another file: no report then.
    copyText(t.folder, QFile::encodeName(s.logFolder));
    copyText(t.fixedLines, fixedLines(s).toUtf8());
    t.utcOffset = localUtcOffset();
    // Stored last, so the handler does not pick up this copy while it is half filled.
    g_publishedTexts.store(next);
}

// --- Signal-handler side: no allocation, no locks, no stdio. ---

struct Civil {
    long long year;
    int month, day, hour, minute, second;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar (era arithmetic, exact for any count).
Civil civilFromSeconds(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    // Division rounds toward zero, so times before 1970 need a correction: -1 gives day 0 and rest
    // -1, which becomes day -1 and rest 86399, or 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts from 1 March of year 0, which puts the leap day at the end of a year. Day 0 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. Continuing with doy 306, mp is 10, so the day is 1 and the
    // month 10 - 9 = 1; January and February belong to the next calendar year, hence 369 + 1600 +
    // 1 = 1970.
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

// Buffered writes to a descriptor.
class RawWriter {
public:
    explicit RawWriter(int fd) : m_fd(fd) {}
    // The last bytes leave here, so the writer has to end before its descriptor is closed.
    ~RawWriter() { flush(); }
    RawWriter(const RawWriter &) = delete;
    RawWriter &operator=(const RawWriter &) = delete;

    void put(char c)
    {
        if (m_length == sizeof m_buffer)
            flush();
        m_buffer[m_length++] = c;
    }
    void text(const char *s)
    {
        while (*s)
            put(*s++);
    }
    void decimal(long long v)
    {
        if (v < 0) {
            put('-');
            // Negated as unsigned, because the lowest long long has no positive counterpart.
            unsignedNumber(0 - static_cast<unsigned long long>(v), 10, 1);
        } else {
            unsignedNumber(static_cast<unsigned long long>(v), 10, 1);
        }
    }
    // Pads with zeros but never cuts: 7 in width 3 is "007", 1234 in width 2 stays "1234".
    void digits(long long v, int width) { unsignedNumber(static_cast<unsigned long long>(v), 10, width); }
    void hex(unsigned long long v) { unsignedNumber(v, 16, 1); }
    void flush()
    {
        std::size_t done = 0;
        while (done < m_length) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_length - done);
            // A signal interrupted the write before any byte went out, so the same piece is tried
            // again. A short write only advances done.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // Emptied even after a failed write: the rest is lost, but put() always has room again.
        m_length = 0;
    }

private:
    void unsignedNumber(unsigned long long v, unsigned base, int width)
    {
        // 64 bits need at most 20 decimal digits. They come out lowest first and are written
        // backwards.
        char digits[24];
        int n = 0;
        // Runs at least once, so 0 is written as "0".
        do {
            digits[n++] = "0123456789ABCDEF"[v % base];
            v /= base;
        } while (v != 0);
        for (; n < width; --width)
            put('0');
        while (n > 0)
            put(digits[--n]);
    }

    int m_fd;
    char m_buffer[512];
    std::size_t m_length = 0;
};

// Into a char buffer, for the report's path.
struct StampBuffer {
    // Next place to write. There is no bounds check: the caller provides the room.
    char *at;
    void put(char c) { *at++ = c; }
    // Fills from the right and writes exactly width digits, so 5 in width 2 is "05" and higher
    // digits that do not fit are dropped.
    void digits(long long v, int width)
    {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            at[i] = static_cast<char>('0' + v % 10);
        at += width;
    }
};

// Writes 14 digits, such as "19700101000000", without a terminator; callers add what follows.
void putStamp(StampBuffer &b, const Civil &c)
{
    b.digits(c.year, 4);
    b.digits(c.month, 2);
    b.digits(c.day, 2);
    b.digits(c.hour, 2);
    b.digits(c.minute, 2);
    b.digits(c.second, 2);
}

void writeFrame(RawWriter &w, void *address)
{
    w.hex(reinterpret_cast<std::uintptr_t>(address));
    w.text(": ");
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        w.text("? - ?\n");
        return;
    }
    const char *slash = std::strrchr(info.dli_fname, '/');
    w.text(slash ? slash + 1 : info.dli_fname);
    w.text(" - ");
    // Names stay mangled here: demangling allocates.
    if (info.dli_sname != nullptr) {
        w.text(info.dli_sname);
    } else {
        w.text("+0x");
        // The offset within the module stays the same wherever the module is loaded, so it can be
        // compared between runs.
        w.hex(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    }
    w.put('\n');
}

void writeSystemReport(int signal, const siginfo_t *info)
{
    // The index is read once, so folder, lines and offset all come from one copy.
    const SignalTexts &t = g_signalTexts[g_publishedTexts.load()];
    if (t.folder[0] == '\0')
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Adding the offset first makes the UTC conversion yield local time.
    const Civil c = civilFromSeconds(static_cast<long long>(now.tv_sec) + t.utcOffset);

    // The name adds 6 characters, a stamp of 14, ".log" and the terminator, 25 in all, so 32 is
    // enough for the longest folder.
    char path[sizeof t.folder + 32];
    const std::size_t folderLength = std::strlen(t.folder);
    std::memcpy(path, t.folder, folderLength);
    StampBuffer b{path + folderLength};
    for (const char *s = "ewatch"; *s; ++s)
        b.put(*s);
    putStamp(b, c);
    for (const char *s = ".log"; *s; ++s)
        b.put(*s);
    b.put('\0');

    // A missing log folder makes the open fail: no report, as for language exceptions.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    {
        // In a block of its own, so the destructor flushes before the descriptor is closed.
        RawWriter w(fd);
        w.text("# System Exception:\n# code ---->");
        w.decimal(signal);
        w.text("\n# flags --->");
        // The flags entry holds si_code here, the system's reason for the signal.
        w.decimal(info ? info->si_code : 0);
        w.text("\n# address ->");
        w.hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
        w.put('\n');
        w.text(t.fixedLines);
        w.text("# date ---->");
        w.digits(c.day, 2);
        w.put('/');
        w.digits(c.month, 2);
        w.put('/');
        w.digits(c.year, 4);
        w.put(' ');
        w.digits(c.hour, 2);
        w.put(':');
        w.digits(c.minute, 2);
        w.put(':');
        w.digits(c.second, 2);
        w.put('.');
        // Nanoseconds to milliseconds: 45678901 becomes "045".
        w.digits(now.tv_nsec / 1000000, 3);
        w.text("\n# stacktrace:\n");
        void *frames[kMaxFrames];
        // The list begins with the handler's own frames; the interrupted code comes after them.
        const int count = backtrace(frames, kMaxFrames);
        for (int i = 0; i < count; ++i)
            writeFrame(w, frames[i]);
    }
    ::close(fd);
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    // The calls below may change errno.
    const int savedErrno = errno;
    // A second fault (in the report itself, or on another thread) goes straight to the default action.
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    if (!entered.test_and_set())
        writeSystemReport(signal, info);
    // With this handler still in place, the raise below would come back here instead of ending the
    // process.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    errno = savedErrno;
    // Pending until the handler returns, then fatal; a real fault would also recur on return.
    raise(signal);
}

// --- Language side. ---

QString demangled(const char *name)
{
    int status = 0;
    char *plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A plain C name such as "main" is no mangled name and fails here; it is then shown as it is.
    if (status != 0 || plain == nullptr)
        return QString::fromLatin1(name);
    QString result = QString::fromLatin1(plain);
    // __cxa_demangle allocates its result with malloc, so it has to be released with free.
    std::free(plain);
    return result;
}

QString hexText(quintptr value)
{
    return QString::number(value, 16).toUpper();
}

// The frame that called __cxa_throw, so repeated throws from one place share an address.
quintptr throwSite(const TStackTrace &trace)
{
    // The bound leaves room for the frame after the match. A trace without "__cxa_throw" gives 0.
    for (qsizetype i = 0; i + 1 < trace.size(); ++i) {
        if (trace.at(i).symbol == u"__cxa_throw")
            return trace.at(i + 1).address;
    }
    return 0;
}

// Copies the function under the mutex and calls it after release, because the mutex is not
// recursive and the flush could lead back into code that locks it. On a thread other than the
// registering one nothing happens.
void flushPendingLogs()
{
    ReportState &s = reportState();
    std::function<void()> flush;
    {
        const QMutexLocker lock(&s.mutex);
        if (s.flushThread == std::this_thread::get_id())
            flush = s.flushLogs;
    }
    if (flush)
        flush();
}

[[noreturn]] void onTerminate()
{
    try {
        // Logs go out first, but an exception from the flush is swallowed so that the report is
        // still attempted.
        flushPendingLogs();
    } catch (...) {
    }
    QString message = QStringLiteral("terminate called without an active exception");
    // Null when terminate was called without an exception, for example by destroying a std::thread
    // that is still joinable.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is the way to reach the text behind an exception_ptr; types not derived
            // from std::exception carry none that could be read.
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        } catch (...) {
            message = QStringLiteral("unknown exception");
        }
    }
    try {
        const TStackTrace trace = CaptureStackTrace();
        // Flags 1: the program cannot go on after this one.
        WriteLanguageExceptionReport(message, throwSite(trace), 0, 1, trace);
    } catch (...) {
    }
    // abort() below must not write a system report under the same name, replacing this one.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGABRT, &defaultAction, nullptr);
    std::abort();
}

} // namespace

// Must not be inlined: frame 0 has to be this function, so that skip counts from its caller.
__attribute__((noinline)) TStackTrace CaptureStackTrace(int skip)
{
    // The 8 spare places cover this function and up to 7 skipped frames, still leaving the full
    // 64.
    void *frames[kMaxFrames + 8];
    const int count = backtrace(frames, kMaxFrames + 8);
    TStackTrace trace;
    // A skip of 1 starts at frame 2, leaving out the direct caller as well; a negative skip counts
    // as 0.
    for (int i = 1 + qMax(0, skip); i < count && trace.size() < kMaxFrames; ++i) {
        TStackFrame frame;
        frame.address = reinterpret_cast<quintptr>(frames[i]);
        Dl_info info{};
        // A frame that cannot be resolved keeps its address, with module and symbol empty.
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr) {
            frame.module = QFileInfo(QFile::decodeName(info.dli_fname)).fileName();
            frame.symbol = info.dli_sname != nullptr
                               ? demangled(info.dli_sname)
                               : QStringLiteral("+0x") + hexText(frame.address - reinterpret_cast<quintptr>(info.dli_fbase));
        }
        trace.append(frame);
    }
    return trace;
}

void InstallExceptionHooks()
{
    // Comes before the hooks so that they find published texts, and runs on each call, while the
    // hooks are set on the first alone.
    RefreshReportTexts();
    if (g_hooksInstalled.exchange(true))
        return;
    // The first back-trace loads the unwinder, which allocates: never let that happen in the handler.
    void *warm[1];
    backtrace(warm, 1);

    // An alternate stack is set per thread: this one serves the thread that makes this call.
    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof g_altStack;
    sigaltstack(&altStack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO selects the three-argument handler, SA_ONSTACK the stack set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
}

void SetReportLogFolder(const QString &folder)
{
    ReportState &s = reportState();
    const QMutexLocker lock(&s.mutex);
    s.logFolder = folder;
    // File names are appended directly, so the '/' is needed. An empty folder stays empty, since
    // "/" would name the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        s.logFolder += QLatin1Char('/');
    // Publishes the folder to the signal handler too; setting logFolder alone would leave the
    // handler with the old one.
    readTexts(s);
}

QString ReportLogFolder()
{
    ReportState &s = reportState();
    const QMutexLocker lock(&s.mutex);
    return s.logFolder;
}

void RefreshReportTexts()
{
    ReportState &s = reportState();
    const QMutexLocker lock(&s.mutex);
    readTexts(s);
}

// Call it on the thread that owns the logs, as that thread is remembered as the one allowed to
// flush.
void SetPendingLogFlush(std::function<void()> flush)
{
    ReportState &s = reportState();
    const QMutexLocker lock(&s.mutex);
    s.flushLogs = std::move(flush);
    s.flushThread = std::this_thread::get_id();
}

// The provider is called on whichever thread writes a report.
void SetWindowStateProvider(std::function<bool()> isMinimized)
{
    ReportState &s = reportState();
    const QMutexLocker lock(&s.mutex);
    s.isMinimized = std::move(isMinimized);
}

QStringList RecordedReportFiles()
{
    ReportState &s = reportState();
    const QMutexLocker lock(&s.mutex);
    return s.recorded;
}

// Must not be inlined: both the return address and the skip of 1 rely on this function having its
// own frame.
__attribute__((noinline)) QString WriteLanguageExceptionReport(const QString &message, quintptr address, int code,
                                                               int flags)
{
    // Address 0 stands for the place of the call, so repeated reports from one place are
    // recognised as the same.
    if (address == 0)
        address = reinterpret_cast<quintptr>(__builtin_extract_return_addr(__builtin_return_address(0)));
    return WriteLanguageExceptionReport(message, address, code, flags, CaptureStackTrace(1));
}

QString WriteLanguageExceptionReport(const QString &message, quintptr address, int code, int flags,
                                     const TStackTrace &trace)
{
    if (message == kCanvasRefusal)
        return {};
    ReportState &s = reportState();
    std::function<bool()> isMinimized;
    {
        const QMutexLocker lock(&s.mutex);
        // Compares with the last report only: the sequence A, A, B, A gives three reports. A
        // suppressed one returns an empty path.
        if (s.havePrevious && s.previousMessage == message && s.previousAddress == address)
            return {};
        s.havePrevious = true;
        s.previousMessage = message;
        s.previousAddress = address;
        isMinimized = s.isMinimized;
    }
    // Outside the lock: the provider belongs to the windows.
    const bool minimized = isMinimized && isMinimized();

    const QMutexLocker lock(&s.mutex);
    // Covers a report made before the hooks were installed or a folder was set.
    if (!s.textsRead)
        readTexts(s);
    QStringList lines{
        QStringLiteral("# Language Exception:"),
        QStringLiteral("# message ->") + message,
        QStringLiteral("# code ---->") + QString::number(code),
        QStringLiteral("# flags --->") + QString::number(flags),
        QStringLiteral("# address ->") + hexText(address),
        QStringLiteral("# OSinfo -->") + s.osInfo,
        QStringLiteral("# XPtheme ->") + s.theme,
        QStringLiteral("# version ->") + s.version,
        QStringLiteral("# date ---->") + TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz")),
        minimized ? QStringLiteral("# wstate -->minimized") : QStringLiteral("# wstate -->normal"),
        QStringLiteral("# stacktrace ->"),
    };
    // The three-argument arg() fills all places in one pass, so a '%' in a symbol is not taken for
    // a marker.
    for (const TStackFrame &f : trace)
        lines.append(QStringLiteral("%1: %2 - %3").arg(hexText(f.address), f.module, f.symbol));

    const QString path = s.logFolder + QStringLiteral("ewatch") + FormatStamp(TDateTime::now()) + QStringLiteral(".log");
    if (!s.recorded.contains(path))
        s.recorded.append(path);
    // A missing folder is not created. The path is returned all the same, so it does not prove
    // that a file exists.
    if (!s.logFolder.isEmpty() && QDir(s.logFolder).exists())
        WriteLogLines(path, lines);
    return path;
}

// Expects seconds already shifted to local time; 14 digits and the terminator fill the 15 places
// exactly.
void SignalSafeStamp(qint64 localSeconds, char (&out)[15])
{
    const Civil c = civilFromSeconds(localSeconds);
    StampBuffer b{out};
    putStamp(b, c);
    b.put('\0');
}
