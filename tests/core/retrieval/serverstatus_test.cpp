/*
 * Checks how the status port's greeting becomes a state and a number, and how that pair becomes
 * the text shown, the history line and the points of the graph. The tables follow the order of the
 * data: ReadGreeting() turns raw bytes into a status and a number, ServerResult() turns these and
 * an error text into wording, and HandleServerResult() logs the outcome. ServerGraphPoints() then
 * lays the logged records out on a fixed number of positions. The wording of socket errors comes
 * from a message file that the fixture writes before each test.
 */
#include "retrieval/serverstatus.h"

#include "storage/msgobj.h"
#include "storage/secure.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Cuts or pads the text with spaces to exactly kGreetingSize, so every text case has the length of
// a full greeting and differs only in what it says.
QByteArray greetingWith(const QByteArray &text)
{
    // The explicit length keeps the NUL bytes; without it the array would end after the first
    // byte.
    QByteArray bytes("\x1f\0\0\0\x05\x07", 6);
    bytes += text;
    return bytes.leftJustified(kGreetingSize, ' ', true);
}

// Leaves everything but the two count bytes zero, so no "Start" can be found and the count is
// read. The low byte sits at 19 and the high byte at 20: (255, 255) gives 255 + 255 * 255 = 65280.
QByteArray greetingWithPlayers(unsigned char low, unsigned char high)
{
    QByteArray bytes(kGreetingSize, '\0');
    bytes[19] = char(low);
    bytes[20] = char(high);
    return bytes;
}

struct GreetingCase {
    const char *name;
    QByteArray greeting;
    int status;
    int number;
};

// GoogleTest picks this up by argument type and prints the case name on a failure instead of a
// dump of the struct's bytes.
void PrintTo(const GreetingCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadGreetingTest : public testing::TestWithParam<GreetingCase> {};

// A starting port without a readable number is still a valid answer: it gives -1 and no error
// text.
TEST_P(ReadGreetingTest, givesStateAndNumber)
{
    const TProbeResult result = ReadGreeting(GetParam().greeting);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.number, GetParam().number);
    EXPECT_TRUE(result.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Greetings, ReadGreetingTest,
    testing::Values(
        // The high byte counts 255: 100 + 2 * 255.
        GreetingCase{"players", greetingWithPlayers(100, 2), kServerUp, 610},
        GreetingCase{"highByteOnly", greetingWithPlayers(0, 1), kServerUp, 255},
        GreetingCase{"topBytes", greetingWithPlayers(255, 255), kServerUp, 65280},
        GreetingCase{"startingSeconds", greetingWith("Starting up (120 sec) "), kServerStarting, 120},
        GreetingCase{"startingNoNumber", greetingWith("Starting up, please wait"), kServerStarting, -1},
        GreetingCase{"startingBracketNoNumber", greetingWith("Start (soon) "), kServerStarting, -1},
        // The first bracket after "Start" counts, not one before it.
        GreetingCase{"bracketBeforeStart", greetingWith("(9 x) Start (30 sec) "), kServerStarting, 30},
        // "Start" anywhere in the bytes, even after a NUL.
        GreetingCase{"startAfterNul", greetingWith(QByteArray("\0\0Start (5 s)", 13)), kServerStarting, 5}),
    [](const auto &info) { return std::string(info.param.name); });

// Gives each test its own message file with the wording of two socket errors; any other number has
// no text in it.
class ServerResultTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without its message file.
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("messages.bfs"));
        TSecure().WriteFile(QStringLiteral("WINSOCK.10060=timed out\r\nWINSOCK.10061=refused\r\n"), path);
        m_messages.Load(path);
    }

    QTemporaryDir m_dir;
    TmsgObj m_messages;
};

// The number is what the probe reported, players is what the result keeps of it; the two differ
// for 39280 and for every starting case with a number other than 0.
struct ResultCase {
    const char *name;
    int status;
    int number;
    const char *error;
    int players;
    const char *statusText;
    const char *displayText;
};

void PrintTo(const ResultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ServerResultTableTest : public ServerResultTest, public testing::WithParamInterface<ResultCase> {};

TEST_P(ServerResultTableTest, showsAndKeeps)
{
    const ResultCase &c = GetParam();
    const TServerResult result = ServerResult(c.status, c.number, QString::fromUtf8(c.error), m_messages);
    EXPECT_EQ(result.state, c.status);
    EXPECT_EQ(result.players, c.players);
    EXPECT_EQ(result.statusText, QString::fromUtf8(c.statusText));
    EXPECT_EQ(result.displayText, QString::fromUtf8(c.displayText));
}

// The exception wording is looked up by the trimmed text after the first "#": "a #10061 " gives
// 10061, hence "refused". In "a # 10061 # 10060" that rest is "10061 # 10060", which is no number,
// so the prefix stands alone, just as for a number the file lacks.
INSTANTIATE_TEST_SUITE_P(
    States, ServerResultTableTest,
    testing::Values(
        ResultCase{"up", 0, 610, "", 610, "up", "610"},
        ResultCase{"upWithoutCount", 0, 39280, "", 0, "up", "0"},
        ResultCase{"timeout", 1, 0, "", 0, "timeout", "timeout"},
        ResultCase{"down", 2, 0, "connect: Connection refused # 10061", 0, "server down", "server down"},
        ResultCase{"exceptionWording", 3, 0, "read: nothing # 10060", 0, "exception: timed out",
                   "exception: timed out"},
        ResultCase{"exceptionNumberTrimmed", 3, 0, "a #10061 ", 0, "exception: refused", "exception: refused"},
        // Only a whole number after the first "#" counts.
        ResultCase{"exceptionTwoNumbers", 3, 0, "a # 10061 # 10060", 0, "exception: ", "exception: "},
        ResultCase{"exceptionUnknownNumber", 3, 0, "read # 10999", 0, "exception: ", "exception: "},
        ResultCase{"exceptionNoNumber", 3, 0, "closed", 0, "exception: ", "exception: "},
        ResultCase{"startingSeconds", 4, 120, "", 0, "starting (120 sec)", "starting (120 sec)"},
        ResultCase{"startingZero", 4, 0, "", 0, "starting (0 sec)", "starting (0 sec)"},
        ResultCase{"startingNoSeconds", 4, -1, "", 0, "starting", "starting"},
        ResultCase{"waiting", 5, 0, "", 0, "waiting for live data", "waiting for live data"}),
    [](const auto &info) { return std::string(info.param.name); });

// A history line is time, number, shown text. A reported 39280 is logged as 0, while the 90
// seconds of a starting port stay in the number field even though they are no player count.
TEST_F(ServerResultTest, handledResult_appendsHistoryLineAndRecord)
{
    const QDateTime at(QDate(2024, 1, 2), QTime(3, 4, 5));
    PinnedClock clock(at);
    TServerLog history;
    HandleServerResult(kServerUp, 39280, {}, m_messages, history);
    HandleServerResult(kServerStarting, 90, {}, m_messages, history);
    HandleServerResult(kServerException, 0, QStringLiteral("x # 10061"), m_messages, history);

    EXPECT_EQ(history.lines(), QStringList({QStringLiteral("20240102030405,0,0"),
                                            QStringLiteral("20240102030405,90,starting (90 sec)"),
                                            QStringLiteral("20240102030405,0,exception: refused")}));
    ASSERT_EQ(history.records().size(), 3);
    EXPECT_EQ(history.records()[0].number, 0);
    EXPECT_EQ(history.records()[1].state, kServerStarting);
    EXPECT_EQ(history.records()[1].time, TDateTime::fromLocal(at));
}

// The field first is the history index expected at position 0. It stays 0 until the history
// outgrows the graph: 1001 entries drop one, 1500 drop 500.
struct GraphCase {
    int entries;
    int first;
};

void PrintTo(const GraphCase &c, std::ostream *os)
{
    *os << c.entries << " entries";
}

class ServerGraphPointsTest : public testing::TestWithParam<GraphCase> {};

// Each record carries its own history index as its number, so a shifted or repeated entry shows up
// as a wrong number.
TEST_P(ServerGraphPointsTest, lastThousandEntriesThenEmptyPositions)
{
    QList<TServerLogRecord> history;
    for (int i = 0; i < GetParam().entries; ++i)
        history.append({TDateTime(45000.0 + i), kServerUp, i});

    const QList<TServerGraphPoint> points = ServerGraphPoints(history);
    ASSERT_EQ(points.size(), kServerGraphPositions);
    for (int i = 0; i < points.size(); ++i) {
        // With 1500 entries position 0 expects index 500 and position 999 expects 1499, so none is
        // empty. With 3 entries the positions from 3 on are empty but still carry their index.
        const int index = GetParam().first + i;
        SCOPED_TRACE(index);
        EXPECT_EQ(points[i].index, index);
        EXPECT_EQ(points[i].empty, index >= GetParam().entries);
        if (!points[i].empty) {
            EXPECT_EQ(points[i].record.number, index);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Histories, ServerGraphPointsTest,
                         testing::Values(GraphCase{0, 0}, GraphCase{3, 0}, GraphCase{1000, 0}, GraphCase{1001, 1},
                                         GraphCase{1500, 500}),
                         [](const auto &info) { return "entries" + std::to_string(info.param.entries); });

} // namespace
