/*
 * Checks three in-memory logs and the files they write. TTextLog and TLogger keep the newest line
 * first, while TServerLog appends. TTextLog writes its held lines out together, either directly,
 * after a delay or on Flush, and reports the outcome as a Write value, so a failed write loses
 * nothing that is still held. Tests that compare stamps pin the clock first.
 */
#include "storage/logger.h"
#include "storage/serverlog.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Appears as 14:07:09.250 in the time-of-day stamp and as 20240305140709 in the error and server
// logs.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9, 250));

QString fileText(const QString &path)
{
    return QString::fromUtf8(readFileBytes(path));
}

TEST(TextLogTest, Rolling_keepsNewestLinesAndTheMarker)
{
    const QString m = TTextLog::kRolledMarker;
    struct Case {
        int size;
        int added;
        QStringList expected;
    };
    // The marker takes one of the places: size 3 keeps two real lines once a fourth arrives, and
    // size 1 keeps just the marker. Exactly three lines still fit without it. Size 0 means no
    // limit.
    const Case cases[] = {
        {3, 5, {"5", "4", m}},
        {3, 3, {"3", "2", "1"}},
        {3, 4, {"4", "3", m}},
        {1, 2, {m}},
        {0, 4, {"4", "3", "2", "1"}},
    };
    for (const Case &c : cases) {
        TTextLog log;
        log.SetRolling(c.size);
        for (int i = 1; i <= c.added; ++i)
            log.Add(QString::number(i));
        EXPECT_EQ(log.lines(), c.expected) << "size " << c.size << ", " << c.added << " lines";
    }
}

TEST(TextLogTest, ApplicationLog_keepsLinesInMemoryUntilTheFileIsSetThenWritesThemAll)
{
    const PinnedClock clock(kNow);
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.log"));
    TTextLog log(TTextLog::Stamp::TimeOfDay);
    EXPECT_EQ(log.Add(QStringLiteral("starting")), TTextLog::Write::NotWritten);
    log.Add(QStringLiteral("zone"));
    EXPECT_FALSE(QFileInfo::exists(path));

    log.SetFile(path);
    // Setting the file writes nothing by itself. The next Add writes the lines held so far
    // together with the new one.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(log.Add(QStringLiteral("loaded")), TTextLog::Write::Written);
    EXPECT_EQ(fileText(path), QStringLiteral("14:07:09.250 loaded\n14:07:09.250 zone\n14:07:09.250 starting\n"));
}

TEST(TextLogTest, ConnectionLog_writesOnlyWhileWriteThroughIsOn)
{
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("connection.log"));
    TTextLog log;
    log.SetFile(path);
    log.SetWriteThrough(false);
    EXPECT_EQ(log.Add(QStringLiteral("a")), TTextLog::Write::NotWritten);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Line "a" was held while writing was off, so the next Add brings it to the file too.
    log.SetWriteThrough(true);
    log.Add(QStringLiteral("b"));
    EXPECT_EQ(fileText(path), QStringLiteral("b\na\n"));
}

TEST(TextLogTest, WriteFailure_isReportedOnceUntilAWriteSucceedsAgain)
{
    const QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    TTextLog log;
    log.SetFile(folder + QStringLiteral("/app.log"));
    EXPECT_EQ(log.Add(QStringLiteral("1")), TTextLog::Write::Failed);
    // The second failure in a row has its own result, which lets a caller report a lasting problem
    // once.
    EXPECT_EQ(log.Add(QStringLiteral("2")), TTextLog::Write::StillFailing);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(log.Add(QStringLiteral("3")), TTextLog::Write::Written);
    EXPECT_EQ(fileText(log.file()), QStringLiteral("3\n2\n1\n"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The successful write in between ended the first run of failures, so this one counts as new
    // again.
    EXPECT_EQ(log.Add(QStringLiteral("4")), TTextLog::Write::Failed);
    EXPECT_FALSE(log.Save());
}

void ensureEventLoop()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps referring to argc and argv as long as it lives, so they are
        // static like the application itself. A process may have just one instance, hence the
        // check above.
        static int argc = 1;
        static char name[] = "skw_storage_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

TEST(TextLogTest, DelayedWrite_gathersLinesIntoOneWriteAfterTheDelay)
{
    ensureEventLoop();
    const QTemporaryDir dir;
    TTextLog log;
    log.SetFile(dir.filePath(QStringLiteral("app.log")));
    log.SetWriteDelay(20);
    QList<TTextLog::Write> writes;
    // Add has already returned NotWritten by the time the delayed write runs, so its outcome
    // arrives through this callback.
    log.onDelayedWrite = [&writes](TTextLog::Write w) { writes << w; };
    // No events are processed during this loop, so the timer cannot fire in between, however
    // slowly the loop runs.
    for (int i = 1; i <= 200; ++i)
        EXPECT_EQ(log.Add(QString::number(i)), TTextLog::Write::NotWritten);
    EXPECT_FALSE(QFileInfo::exists(log.file()));
    EXPECT_TRUE(log.pending());

    // Ends the wait after five seconds, so a write that does not come fails the test instead of
    // hanging it.
    QDeadlineTimer deadline(5000);
    while (writes.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One entry in the list means one write for the 200 lines.
    EXPECT_EQ(writes, QList<TTextLog::Write>{TTextLog::Write::Written});
    EXPECT_FALSE(log.pending());
    const QStringList fileLines = fileText(log.file()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(fileLines.size(), 200);
    EXPECT_EQ(fileLines.first(), QStringLiteral("200"));
    EXPECT_EQ(fileLines.last(), QStringLiteral("1"));
}

TEST(TextLogTest, Flush_writesWhatIsPendingAtOnceAndOnlyThen)
{
    ensureEventLoop();
    const QTemporaryDir dir;
    TTextLog log;
    log.SetFile(dir.filePath(QStringLiteral("app.log")));
    // A minute is far longer than the test takes, so the writes seen here come from Flush and not
    // from the timer.
    log.SetWriteDelay(60000);
    EXPECT_EQ(log.Flush(), TTextLog::Write::NotWritten);
    log.Add(QStringLiteral("a"));
    log.Add(QStringLiteral("b"));
    EXPECT_EQ(log.Flush(), TTextLog::Write::Written);
    EXPECT_EQ(fileText(log.file()), QStringLiteral("b\na\n"));
    EXPECT_EQ(log.Flush(), TTextLog::Write::NotWritten);

    // A write that fails stays pending for the next flush.
    log.SetFile(dir.filePath(QStringLiteral("missing/app.log")));
    log.Add(QStringLiteral("c"));
    EXPECT_EQ(log.Flush(), TTextLog::Write::Failed);
    EXPECT_TRUE(log.pending());
    // Pointing the log at a usable path is enough: the failed lines are still pending and go to
    // the new file, with the older lines below them.
    log.SetFile(dir.filePath(QStringLiteral("app.log")));
    EXPECT_EQ(log.Flush(), TTextLog::Write::Written);
    EXPECT_EQ(fileText(log.file()), QStringLiteral("c\nb\na\n"));
}

TEST(TextLogTest, SetRolling_rollsWhatIsHeldAtOnce)
{
    const QTemporaryDir dir;
    TTextLog log;
    for (int i = 1; i <= 5; ++i)
        log.Add(QString::number(i));
    log.SetFile(dir.filePath(QStringLiteral("app.log")));
    // Trims the held lines and rewrites the file at once, without waiting for another Add.
    log.SetRolling(3);
    const QStringList expected{QStringLiteral("5"), QStringLiteral("4"), TTextLog::kRolledMarker};
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(fileText(log.file()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST(LoggerTest, LogError_linesHaveTheirFormNewestFirstOnOneLine)
{
    const PinnedClock clock(kNow);
    struct Case {
        const char *source, *message, *location;
        int code;
        const char *line;
    };
    // Line breaks become blanks so that an entry stays on one line, and \r\n counts as a single
    // break. An empty source leaves two blanks before E.
    const Case cases[] = {
        {"main", "boom", "close[1]", -999, "20240305140709 - main E(boom) L(close[1]) -999"},
        {"", "no source", "here", 3, "20240305140709 -  E(no source) L(here) 3"},
        {"a\r\nb", "first\r\nsecond", "x\r\ny", 0, "20240305140709 - a b E(first second) L(x y) 0"},
        {"s", "unix\nbreak\rand cr", "l", 1, "20240305140709 - s E(unix break and cr) L(l) 1"},
    };
    for (const Case &c : cases) {
        TLogger logger;
        logger.LogError(QString::fromUtf8(c.source), QString::fromUtf8(c.message), c.code,
                        QString::fromUtf8(c.location));
        // Stops here if the list is empty, because first() needs an element.
        ASSERT_EQ(logger.lines().size(), 1);
        EXPECT_EQ(logger.lines().first(), QString::fromUtf8(c.line));
    }

    TLogger logger;
    logger.LogError(QStringLiteral("old"), QStringLiteral("m"), 1, QStringLiteral("l"));
    // LogAppError puts "app." before the source and uses the code -999.
    logger.LogAppError(QStringLiteral("self"), QStringLiteral("m"), QStringLiteral("global"));
    EXPECT_EQ(logger.lines().first(), QStringLiteral("20240305140709 - app.self E(m) L(global) -999"));
    // The items are ordered like the lines, so the older entry is last.
    EXPECT_EQ(logger.items().last().source, QStringLiteral("old"));
}

TEST(LoggerTest, AutoSave_writesAfterEveryEntryOnceOnAndNeverRaises)
{
    const PinnedClock clock(kNow);
    const QTemporaryDir dir;
    TLogger logger;
    logger.ErrorLogFile = dir.filePath(QStringLiteral("error.log"));
    logger.LogError(QStringLiteral("a"), QStringLiteral("before"), 1, QStringLiteral("l"));
    EXPECT_FALSE(QFileInfo::exists(logger.ErrorLogFile));

    logger.AutoSave = true;
    // The first save after switching on also contains the entry logged before it.
    logger.LogError(QStringLiteral("b"), QStringLiteral("after"), 2, QStringLiteral("l"));
    EXPECT_EQ(fileText(logger.ErrorLogFile), QString(logger.lines().join(QLatin1Char('\n')) + QLatin1Char('\n')));

    logger.ErrorLogFile = dir.filePath(QStringLiteral("missing/error.log"));
    // The folder does not exist. The automatic save fails silently and the entry stays in memory,
    // while SaveTo reports the same failure by returning false.
    EXPECT_NO_THROW(logger.LogError(QStringLiteral("c"), QStringLiteral("lost"), 3, QStringLiteral("l")));
    EXPECT_EQ(logger.lines().size(), 3);
    EXPECT_FALSE(logger.SaveTo(logger.ErrorLogFile));
}

TEST(ServerLogTest, Add_appendsStampNumberAndStateWithItsRecord)
{
    PinnedClock clock(kNow);
    const QTemporaryDir dir;
    TServerLog log;
    // The first argument, the state, is kept in the record but does not appear in the text line.
    log.Add(0, 31234, QStringLiteral("up"));
    // Moves the pinned clock on by a minute, which shows that an entry is stamped when it is added
    // and not when it is saved.
    clock.set(kNow.addSecs(60));
    log.Add(1, 0, QStringLiteral("timeout"));
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("20240305140709,31234,up"),
                                        QStringLiteral("20240305140809,0,timeout")}));
    ASSERT_EQ(log.records().size(), 2);
    EXPECT_EQ(log.records().at(1).state, 1);
    EXPECT_EQ(log.records().at(0).number, 31234);
    EXPECT_EQ(log.records().at(1).time.toLocal(), kNow.addSecs(60));

    log.file = dir.filePath(QStringLiteral("server.log"));
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(fileText(log.file), QStringLiteral("20240305140709,31234,up\n20240305140809,0,timeout\n"));
}

} // namespace
