// The probe against the simulated status port (skw-gamesite), one site per case.

#include "retrieval/tcpthread.h"

#include "retrieval/serverstatus.h"
#include "retrieval/socketerrors.h"
#include "retrieval/threadlist.h"
#include "util/strings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "gamesiteprocess.h"

namespace {

// One running skw-gamesite; its status port is the probe's peer.
class GameSite : public GameSiteProcess {
public:
    // The address is read only from a running site, so a test that asserts a non-empty address
    // also proves that the site started.
    explicit GameSite(const QStringList &options)
        : GameSiteProcess(QStringLiteral(SKW_GAMESITE), QStringLiteral(SKW_GAMESITE_EXAMPLE), options)
    {
        if (running())
            address = statusAddress();
    }
    QString address; // empty when the site did not start
};

// The default status -1 matches no expected state, so a callback that never came fails the
// comparison instead of passing as a port that is up.
struct Result {
    int status = -1;
    int number = 0;
    QString error;
};

class TCPThreadTest : public testing::Test {
protected:
    // Event loops, timers and queued calls need an application object. It is created once and left
    // alone if another suite made one. QCoreApplication keeps references to argc and argv, so
    // these are static and live as long as it does.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "skw_retrieval_tests";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    // Every probe's thread is owned by the registry and ends with its work: the shutdown's wait joins it.
    void TearDown() override { EXPECT_TRUE(ThreadList().WaitForWorkers(5000)); }

    // Starts a probe and runs the event loop until the probe has freed itself.
    TTCPThread *start(const QString &address, int timeoutMs = 1000)
    {
        // The callback only records what it was given, and counts, so tests can tell no result
        // from one and from two.
        TTCPThread *probe = TTCPThread::Probe(address, m_receiver.get(),
                                              [this](int status, int number, TTCPThread *p, const QString &error) {
                                                  ++m_calls;
                                                  m_result = Result{status, number, error};
                                                  // Runs while the probe still exists, which is the
                                                  // one moment a test can look at it together with its
                                                  // result.
                                                  if (m_inspect)
                                                      m_inspect(p);
                                              },
                                              timeoutMs);
        // A refused probe comes back null and has nothing to wait for. Otherwise the loop ends
        // when the probe is destroyed, not when the result arrives, so the cleanup is covered as
        // well.
        if (probe)
            QObject::connect(probe, &QObject::destroyed, &m_loop, &QEventLoop::quit);
        return probe;
    }

    // False when the probe was not freed within `ms`.
    bool waitFreed(int ms = 15000)
    {
        // The limit leaves the loop with 1, the probe's end leaves it with 0 through quit(), and
        // the return value tells them apart. The timer is local, so it cannot fire into a later
        // wait.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &m_loop, [this] { m_loop.exit(1); });
        limit.start(ms);
        return m_loop.exec() == 0;
    }

    // Runs one probe from start to release and insists on exactly one callback. The counter is not
    // reset here, so a test that calls this more than once must set m_calls to 0 in between.
    Result probe(const QString &address, int timeoutMs = 1000)
    {
        EXPECT_NE(start(address, timeoutMs), nullptr);
        EXPECT_TRUE(waitFreed());
        EXPECT_EQ(m_calls, 1);
        return m_result.value_or(Result{});
    }

    // Held by pointer so that a test can destroy the receiver while a probe is still running.
    std::unique_ptr<QObject> m_receiver = std::make_unique<QObject>();
    QEventLoop m_loop;
    int m_calls = 0;
    std::optional<Result> m_result;
    std::function<void(TTCPThread *)> m_inspect;
};

struct SiteCase {
    const char *name;
    QStringList options;
    int status;
    int number;
    int errorNumber; // -1: no error text
};

void PrintTo(const SiteCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProbeSiteTest : public TCPThreadTest, public testing::WithParamInterface<SiteCase> {};

// The error text is compared by the number in it, where -1 means there is none; the whole text is
// printed if the numbers differ.
TEST_P(ProbeSiteTest, reportsStateOfStatusPort)
{
    GameSite site(GetParam().options);
    ASSERT_FALSE(site.address.isEmpty());
    const Result r = probe(site.address);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.number, GetParam().number);
    EXPECT_EQ(SocketErrorNumber(r.error), GetParam().errorNumber) << r.error.toStdString();
    EXPECT_FALSE(TTCPThread::IsRunning());
}

// Splits at every space, so an option value cannot contain one.
QStringList args(const char *text)
{
    return QString::fromLatin1(text).split(u' ');
}

// A refused connection means the server is down, whereas a port that accepts and then sends too
// little, or nothing in time, is an exception. The count 65279 is 254 + 255 * 255, one below the
// largest that the two count bytes can express.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProbeSiteTest,
    testing::Values(SiteCase{"up", args("--status up --players 1500"), kServerUp, 1500, -1},
                    SiteCase{"upHighCount", args("--status up --players 65279"), kServerUp, 65279, -1},
                    SiteCase{"starting", args("--status starting --seconds 120"), kServerStarting, 120, -1},
                    SiteCase{"startingNoSeconds", args("--status starting --seconds -1"), kServerStarting, -1, -1},
                    SiteCase{"refused", args("--status down"), kServerDown, 0, kWsaConnectionRefused},
                    SiteCase{"shortGreeting", args("--status short --short-bytes 34"), kServerException, 0,
                             kMalformedReply},
                    SiteCase{"closedAtOnce", args("--status short --short-bytes 0"), kServerException, 0,
                             kMalformedReply},
                    SiteCase{"stalled", args("--status stall"), kServerException, 0, kWsaTimedOut}),
    [](const auto &info) { return std::string(info.param.name); });

// Unusable addresses are reported through the callback like any other result, not by a null probe.
// The list covers empty text, a missing, zero, too large or non-numeric port, and an unclosed
// bracket.
TEST_F(TCPThreadTest, badAddress_isDownWithoutNetwork)
{
    for (const char *address : {"", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:70000", "host:port", "[::1"}) {
        SCOPED_TRACE(address);
        // probe() expects a total of one call, so each address starts counting anew.
        m_calls = 0;
        const Result r = probe(QString::fromLatin1(address));
        EXPECT_EQ(r.status, kServerDown);
        EXPECT_EQ(SocketErrorNumber(r.error), kInvalidAddress);
    }
}

// The lower bound of 900 ms leaves some room for timer accuracy below the 1000 ms time-out, and
// the upper one allows for a slow machine.
TEST_F(TCPThreadTest, stalledPort_endsAtTimeOutWhileEventLoopRuns)
{
    GameSite site(args("--status stall"));
    ASSERT_FALSE(site.address.isEmpty());
    // At 20 ms about 50 ticks fit into the second. Asking for 10 tolerates a busy machine but
    // would fail if the probe blocked this thread.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &m_loop, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();

    const Result r = probe(site.address, 1000);
    EXPECT_EQ(r.status, kServerException);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
    // The probe ran on its own thread: the ticks kept coming for the whole second.
    EXPECT_GE(ticks, 10);
}

// Only one probe may run at a time. The stalled site keeps the first one busy long enough for the
// second request to meet it.
TEST_F(TCPThreadTest, secondProbeWhileOneRuns_isRefused)
{
    GameSite site(args("--status stall"));
    ASSERT_FALSE(site.address.isEmpty());
    ASSERT_NE(start(site.address), nullptr);
    EXPECT_TRUE(TTCPThread::IsRunning());
    // The refusal is a null return with no callback, and it leaves the running probe alone: its
    // single result still arrives.
    EXPECT_EQ(TTCPThread::Probe(site.address, m_receiver.get(), {}), nullptr);
    ASSERT_TRUE(waitFreed());
    EXPECT_EQ(m_calls, 1);

    // Once the first probe is freed a new one is accepted, and it times out at the same stalled
    // port.
    m_calls = 0;
    EXPECT_EQ(probe(site.address).status, kServerException);
}

TEST_F(TCPThreadTest, probe_isTCPEntryOfRegistryUntilFreed)
{
    GameSite site(args("--status up"));
    ASSERT_FALSE(site.address.isEmpty());
    // Compares pointers without following them, so it can still be asked about a probe that has
    // been freed.
    const auto entryOf = [](const TTCPThread *p) -> std::optional<TThreadItem> {
        for (const TThreadItem &item : ThreadList().items())
            if (item.thread == p)
                return item;
        return std::nullopt;
    };
    // The entry is copied during the callback, because it has left the registry by the time
    // waitFreed() returns.
    std::optional<TThreadItem> seen;
    m_inspect = [&](TTCPThread *p) { seen = entryOf(p); };
    TTCPThread *p = start(site.address);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(waitFreed());

    // Handed over after the run: registered, already inactive, removed once freed.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->kind, TMyThreadList::kTCP);
    EXPECT_EQ(seen->label, QStringLiteral("TCP"));
    EXPECT_TRUE(seen->key.isEmpty());
    EXPECT_FALSE(seen->active);
    EXPECT_FALSE(entryOf(p));
}

// The receiver is destroyed before the event loop runs, so the result has nobody to go to. The
// probe must still free itself.
TEST_F(TCPThreadTest, receiverGone_resultDropped)
{
    GameSite site(args("--status up"));
    ASSERT_FALSE(site.address.isEmpty());
    ASSERT_NE(start(site.address), nullptr);
    m_receiver.reset();
    ASSERT_TRUE(waitFreed());
    EXPECT_EQ(m_calls, 0);
}

// The time-out of 10 seconds lies far above the 2 seconds allowed, so only the abort can explain
// an early end. The probe no longer counts as running when AbortRunning() returns, but waitFreed()
// still has to run the loop until the object is gone.
TEST_F(TCPThreadTest, abortAtShutdown_endsStalledProbeAtOnceWithoutResult)
{
    GameSite site(args("--status stall"));
    ASSERT_FALSE(site.address.isEmpty());
    ASSERT_NE(start(site.address, 10000), nullptr);
    QElapsedTimer clock;
    clock.start();
    TTCPThread::AbortRunning();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(TTCPThread::IsRunning());
    ASSERT_TRUE(waitFreed());
    EXPECT_EQ(m_calls, 0);
}

} // namespace
