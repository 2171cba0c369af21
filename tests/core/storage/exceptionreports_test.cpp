/*
 * Tests the error reports in two ways. The fixture tests call WriteLanguageExceptionReport
 * directly with a pinned clock and compare its lines; the later tests fork a child that really
 * dies and read the file it leaves behind. The log folder and the window state provider are set
 * for the whole process, so the fixture resets them, while a child installs its hooks and folder
 * only after the fork. Reports are found by their file name and read with the small helpers at the
 * top.
 */
#include "storage/exceptionreports.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Day and month differ, so swapping them in the date line would show. The milliseconds appear in
// that line but not in the file name.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
// A frame is an upper-case hexadecimal address, a text and a last part that may be empty.
const QRegularExpression kFrameLine(QStringLiteral("^[0-9A-F]+: .+ - .*$"));

QStringList reportLines(const QString &path)
{
    // Empty lines are dropped, so the line positions used below count only lines with text.
    return QString::fromUtf8(readFileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList reportsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("ewatch*.log")}, QDir::Files, QDir::Name);
}

int frameLinesAfter(const QStringList &lines, const QString &marker)
{
    const qsizetype at = lines.indexOf(marker);
    int frames = 0;
    // Without the test on at, a missing marker (-1) would start the count at the first line; this
    // way it gives 0.
    for (qsizetype i = at + 1; at >= 0 && i < lines.size(); ++i)
        frames += kFrameLine.match(lines.at(i)).hasMatch() ? 1 : 0;
    return frames;
}

class ExceptionReportsTest : public ::testing::Test {
protected:
    void SetUp() override { SetReportLogFolder(m_dir.path()); }
    // Both settings would outlive the test, and the folder is deleted together with m_dir.
    void TearDown() override
    {
        SetReportLogFolder(QString());
        SetWindowStateProvider(nullptr);
    }

    QTemporaryDir m_dir;
};

TEST_F(ExceptionReportsTest, LanguageException_writesItsLinesInOrder)
{
    const PinnedClock clock(kNow);
    SetWindowStateProvider([] { return true; });
    // The address is written in upper-case hexadecimal without a prefix, so 0x4a0f3c becomes
    // 4A0F3C.
    const QString path = WriteLanguageExceptionReport(QStringLiteral("list index out of bounds"), 0x4a0f3c, 7, 1);
    EXPECT_EQ(path, m_dir.filePath(QStringLiteral("ewatch20240305140709.log")));

    const QStringList lines = reportLines(path);
    ASSERT_GE(lines.size(), 11);
    const QStringList head = lines.mid(0, 5) + lines.mid(8, 3);
    EXPECT_EQ(head, QStringList({QStringLiteral("# Language Exception:"),
                                 QStringLiteral("# message ->list index out of bounds"),
                                 QStringLiteral("# code ---->7"), QStringLiteral("# flags --->1"),
                                 QStringLiteral("# address ->4A0F3C"),
                                 QStringLiteral("# date ---->05/03/2024 14:07:09.250"),
                                 QStringLiteral("# wstate -->minimized"), QStringLiteral("# stacktrace ->")}));
    EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("# OSinfo -->")));
    EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("# XPtheme ->")));
    EXPECT_TRUE(lines.at(7).startsWith(QStringLiteral("# version ->")));
    EXPECT_GE(frameLinesAfter(lines, QStringLiteral("# stacktrace ->")), 1);
    // Eleven fixed lines plus the frames must make up the whole report, so any extra line fails.
    EXPECT_EQ(lines.size(), 11 + frameLinesAfter(lines, QStringLiteral("# stacktrace ->")));
}

TEST_F(ExceptionReportsTest, RepeatAndCanvasRefusal_giveNoReport)
{
    const PinnedClock clock(kNow);
    QStringList paths;
    for (int i = 0; i < 2; ++i) // one call site: one address
        paths << WriteLanguageExceptionReport(QStringLiteral("repeated in a loop"));
    EXPECT_FALSE(paths.at(0).isEmpty());
    EXPECT_TRUE(paths.at(1).isEmpty());

    // Removed first, so that an empty folder proves the canvas message wrote nothing.
    QFile::remove(paths.at(0));
    EXPECT_TRUE(WriteLanguageExceptionReport(QStringLiteral("Canvas does not allow drawing")).isEmpty());
    EXPECT_TRUE(reportsIn(m_dir.path()).isEmpty());
    // Same message from elsewhere is a new report.
    EXPECT_FALSE(WriteLanguageExceptionReport(QStringLiteral("repeated in a loop"), 0x1234).isEmpty());
}

TEST_F(ExceptionReportsTest, MissingLogFolder_recordsTheNameButWritesNothing)
{
    const PinnedClock clock(kNow);
    const QString folder = m_dir.filePath(QStringLiteral("missing/"));
    // Neither this call nor the writer creates the folder, so the returned and recorded name
    // belongs to no file.
    SetReportLogFolder(folder);
    const QString path = WriteLanguageExceptionReport(QStringLiteral("while the folder is missing"));
    EXPECT_EQ(path, folder + QStringLiteral("ewatch20240305140709.log"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(RecordedReportFiles().contains(path));
}

TEST(SignalSafeStampTest, AgreesWithTheCalendar)
{
    // The moments sit where calendar arithmetic tends to slip: 2000 is a leap year but 2100 is
    // not, so there 28 February is followed by 1 March. The two dates before 1970 give negative
    // seconds.
    const QDateTime moments[] = {
        QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC),
        QDateTime(QDate(2000, 2, 29), QTime(12, 0, 1), Qt::UTC),   QDateTime(QDate(2000, 3, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC), QDateTime(QDate(2100, 2, 28), QTime(6, 30), Qt::UTC),
        QDateTime(QDate(2100, 3, 1), QTime(0, 0), Qt::UTC),        QDateTime(QDate(1899, 12, 30), QTime(1, 2, 3), Qt::UTC),
    };
    for (const QDateTime &m : moments) {
        // Fourteen digits and the closing zero that fromLatin1 needs to find the end.
        char stamp[15];
        SignalSafeStamp(m.toSecsSinceEpoch(), stamp);
        EXPECT_EQ(QString::fromLatin1(stamp), m.toString(QStringLiteral("yyyyMMddHHmmss")));
    }
}

// --- Reports written by a child process that really dies. ---

int g_depth = 0;

int overflowStack(int depth)
{
    // Uses at least 4 KiB for each call, so an 8 MiB stack is gone after about 2000 calls. Reading
    // pad after the inner call returns keeps the recursion from being a tail call that could run
    // as a loop.
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    g_depth = depth;
    if (depth < 0)
        return 0;
    return overflowStack(depth + 1) + pad[0];
}

void dereferenceNull()
{
    // The pointer and its target are both volatile, so the compiler has to carry out the write
    // instead of dropping it.
    volatile int *volatile pointer = nullptr;
    *pointer = 1;
}

void overflow()
{
    overflowStack(0);
}

void abortNow()
{
    std::abort();
}

void throwUncaught()
{
    throw std::runtime_error("nobody catches this");
}

// The test framework would catch an exception escaping the test body; the child must not go on.
void runWithoutCatching(void (*crash)()) noexcept
{
    // An exception that gets here cannot pass the noexcept boundary; std::terminate is called
    // instead.
    crash();
}

struct ChildEnd {
    int signal = 0; // 0: the child exited
    QStringList reports;
};

ChildEnd runCrashingChild(const QString &folder, void (*crash)())
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The crash is intended, so no core file should be left behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Installed after the fork, so the handlers of the test process stay as they were.
        InstallExceptionHooks();
        SetReportLogFolder(folder);
        runWithoutCatching(crash);
        // Reached only if the crash did not happen. _exit skips the exit handlers and buffered
        // output copied from the parent, and the parent then sees signal 0, which fails the
        // comparison.
        _exit(99);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, reportsIn(folder)};
}

TEST(FatalSignalTest, ChildDiesOfTheSignalAndLeavesASystemReport)
{
    struct Case {
        const char *name;
        void (*crash)();
        int signal;
        const char *address; // nullptr: not checked
    };
    const Case cases[] = {
        {"null dereference", dereferenceNull, SIGSEGV, "# address ->0"},
        {"stack overflow", overflow, SIGSEGV, nullptr},
        {"abort", abortNow, SIGABRT, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir dir;
        // The child uses the real clock, so its stamp is checked against the times before and
        // after the run. All stamps are 14 digits with the year first, so comparing them as text
        // compares them in time.
        const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        const ChildEnd end = runCrashingChild(dir.path() + QLatin1Char('/'), c.crash);
        const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        EXPECT_EQ(end.signal, c.signal);
        ASSERT_EQ(end.reports.size(), 1);
        // Skips the six letters of "ewatch" and takes the 14 digits after them.
        const QString stamp = end.reports.first().mid(6, 14);
        EXPECT_TRUE(before <= stamp && stamp <= after) << stamp.toStdString();

        const QStringList lines = reportLines(dir.filePath(end.reports.first()));
        ASSERT_GE(lines.size(), 9);
        EXPECT_EQ(lines.at(0), QStringLiteral("# System Exception:"));
        EXPECT_EQ(lines.at(1), QStringLiteral("# code ---->") + QString::number(c.signal));
        EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("# flags --->")));
        // Only the write through a null pointer has an address known beforehand.
        if (c.address) {
            EXPECT_EQ(lines.at(3), QLatin1String(c.address));
        }
        EXPECT_TRUE(lines.at(4).startsWith(QStringLiteral("# OSinfo -->")));
        EXPECT_TRUE(lines.at(5).startsWith(QStringLiteral("# XPtheme ->")));
        EXPECT_TRUE(lines.at(6).startsWith(QStringLiteral("# version ->")));
        // Rebuilds the date line from the file name: 20240305140709 gives "05/03/2024 14:07:09.".
        // The milliseconds are not in the name, so only the beginning is compared.
        const QString date = stamp.mid(6, 2) + u'/' + stamp.mid(4, 2) + u'/' + stamp.left(4) + u' ' +
                             stamp.mid(8, 2) + u':' + stamp.mid(10, 2) + u':' + stamp.mid(12, 2) + u'.';
        EXPECT_TRUE(lines.at(7).startsWith(QStringLiteral("# date ---->") + date)) << lines.at(7).toStdString();
        EXPECT_EQ(lines.at(8), QStringLiteral("# stacktrace:"));
        EXPECT_GE(frameLinesAfter(lines, QStringLiteral("# stacktrace:")), 1);
    }
}

TEST(FatalSignalTest, UncaughtExceptionLeavesOneLanguageReport)
{
    const QTemporaryDir dir;
    const ChildEnd end = runCrashingChild(dir.path() + QLatin1Char('/'), throwUncaught);
    EXPECT_EQ(end.signal, SIGABRT);
    // std::terminate ends in abort, so the signal handling could add a second, system report for
    // the same failure. Exactly one file must exist, and it is the one with the exception's
    // message.
    ASSERT_EQ(end.reports.size(), 1);
    const QStringList lines = reportLines(dir.filePath(end.reports.first()));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("# Language Exception:"));
    EXPECT_EQ(lines.at(1), QStringLiteral("# message ->nobody catches this"));
    EXPECT_GE(frameLinesAfter(lines, QStringLiteral("# stacktrace ->")), 1);
}

} // namespace
