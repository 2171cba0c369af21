// HTTP workers against the simulated game site (and a few hand-made peers): what reaches the
// interface thread for each kind of answer and fault, and what lands on disk.

#include "model/baseskillset.h"
#include "retrieval/downloads.h"
#include "util/errors.h"
#include "retrieval/httpthread.h"
#include "retrieval/threadlist.h"
#include "storage/secure.h"
#include "storage/serversettings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <future>
#include <memory>

#include "gamesiteprocess.h"

namespace {

// Part of the site's login page. A wrong password brings this page instead of the document, which
// the worker passes on as a normal answer with status 0.
const QByteArray kLoginForm = R"(<form name="LoginForm" method="post" action="/login.asp?">)";

void ensureApplication() {
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so they are static like the
        // application itself, and stay valid as long as it does.
        static int argc = 1;
        static char name[] = "skw_retrieval_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// A peer started for one test and stopped with it.
class Peer {
public:
    Peer(const QString &program, const QStringList &arguments) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // Asks the peer to end and kills it if it's still there after five seconds, then waits, so no
    // peer outlives its test and keeps its port.
    ~Peer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

using GameSite = ExampleGameSite;

// Listening without a port number lets the system choose one. The probe closes on return, so
// nothing answers on that port, and nothing reserves it either: take it into use at once.
quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

struct Outcome {
    // In order of arrival, which for several workers need not be the order of the requests.
    QList<THTTPResult> results;
    QStringList errors; // "stage|message"
    qint64 elapsedMs = 0;
    int ticks = 0; // of a 100 ms timer on the interface thread while the workers ran
};

class HttpThreadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_setup.appDir = m_dir.path() + QStringLiteral("/");
        m_setup.portraitDir = m_dir.path() + QStringLiteral("/portraits/");
        // In seconds; a test that needs another limit sets it before its run.
        m_setup.cfg.HttpTimeout = 10;
        m_setup.cfg.DebugDir = m_dir.path() + QStringLiteral("/debug/");
    }

    void pointAt(const TServerSettings &servers) {
        m_setup.loginURL = LoginURL(servers);
        m_setup.portraitFormat = PortraitFormat(servers);
    }

    static THTTPRequest login(const QString &url, const QString &password = QStringLiteral("hunter2")) {
        return THTTPRequest{QStringLiteral("pilot"), false, 0, 2, url, TSecure().Encipher(password)};
    }

    // Starts the workers and runs the interface thread's loop until each has reported and ended.
    Outcome run(const QList<THTTPRequest> &requests) {
        Outcome out;
        QObject receiver;
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &receiver, [&out] { ++out.ticks; });
        // Ends the loop after 30 seconds if a result never arrives; the count of results then
        // gives the failure away.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        tick.start(100);
        QElapsedTimer clock;
        clock.start();
        for (const THTTPRequest &request : requests)
            THTTPthread::Start(
                request, m_setup, &receiver,
                [&](const THTTPResult &r) {
                    out.results << r;
                    // Counts results, not successes: a refused or failed request has to report as
                    // well, or the loop would run on until the limit.
                    if (out.results.size() == requests.size())
                        loop.quit();
                },
                [&](const QString &, const QString &message, const QString &stage) {
                    out.errors << stage + QLatin1Char('|') + message;
                },
                m_registry);
        loop.exec();
        out.elapsedMs = clock.elapsed();
        // The error handler runs right after the result handler, in the same posted call.
        QCoreApplication::processEvents();
        // The handlers refer to local variables of this function, so the workers have to be gone
        // before it returns. An empty registry also matters to the next run, since a request like
        // one still active is refused.
        EXPECT_TRUE(m_registry.WaitForWorkers(10000));
        EXPECT_TRUE(m_registry.items().isEmpty());
        return out;
    }

    Outcome runOne(const THTTPRequest &request) {
        Outcome out = run({request});
        EXPECT_EQ(out.results.size(), 1);
        // The failure is already recorded; the blank result only lets callers read results[0].
        if (out.results.isEmpty())
            out.results << THTTPResult{};
        return out;
    }

    QTemporaryDir m_dir;
    THTTPSetup m_setup;
    TMyThreadList m_registry;
};

TEST_F(HttpThreadTest, loginThenList_sharesTheSessionAndHandsBackTheBody) {
    GameSite site;
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    // ID 0 leaves characterID out of the address, which makes the site answer with the list of
    // characters.
    const QString url = CharacterXmlURL(site.servers, 0, false, QString());
    const Outcome out = runOne(login(url));
    const THTTPResult &r = out.results[0];
    EXPECT_EQ(r.status, THTTPthread::kDone);
    EXPECT_TRUE(r.text.contains(R"(<character name="Kaelen Vosk" characterID="90211436")"))
        << r.text.left(300).data();
    EXPECT_EQ(r.task, 2);
    EXPECT_EQ(r.key, QStringLiteral("pilot"));
    EXPECT_EQ(r.url, url);
    EXPECT_TRUE(out.errors.isEmpty());
}

struct FaultCase {
    const char *name;
    QStringList faults;
    const char *password;
    int status;
    QByteArray text;      // the result text starts with it (a document: contains it)
    const char *errorEnd; // the error text ends with it
    QString stage;        // of the error handler; empty: not called
};

// GoogleTest finds this function by its name and shows a failing case by its short name instead of
// the bytes of the struct.
void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.name;
}

class HttpFaultTest : public HttpThreadTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HttpFaultTest, answerOrFault_givesItsStatus) {
    const FaultCase &c = GetParam();
    GameSite site(c.faults);
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    const Outcome out = runOne(
        login(CharacterXmlURL(site.servers, 90211437, false, QString()), QString::fromLatin1(c.password)));
    const THTTPResult &r = out.results[0];
    EXPECT_EQ(r.status, c.status) << r.error.toStdString();
    // A document is long, so the expected piece only has to occur in it. For the other statuses
    // the text is a short stage mark such as exec[14] and must match in full.
    if (r.status == THTTPthread::kDone || r.status == THTTPthread::kBadBytes) {
        EXPECT_TRUE(r.text.contains(c.text));
    } else {
        EXPECT_EQ(r.text, c.text);
    }
    // The start of an error text may vary, so only its end is compared; an empty errorEnd asks for
    // no error at all.
    if (*c.errorEnd) {
        EXPECT_TRUE(r.error.endsWith(QLatin1String(c.errorEnd))) << r.error.toStdString();
    } else {
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    }
    if (c.stage.isEmpty()) {
        EXPECT_TRUE(out.errors.isEmpty()) << out.errors.join(QLatin1Char('\n')).toStdString();
    } else {
        // The handler must be called once, with the same text as the result carries.
        EXPECT_EQ(out.errors, QStringList{c.stage + QLatin1Char('|') + r.error});
    }
}

// Limits a fault to the document page, so the login before it still succeeds. A fault for the
// login page names that page instead.
const QString kXml = QStringLiteral("path=/character/xml.asp");

// The mark tells where the exchange broke off: exec[3] for the login page, exec[14] for the
// document after it. The status is the program's own number, so a 503 from the site is reported as
// 801, and 404 here stands for damaged bytes in a page that did arrive. A lost connection ends in
// 10904 and a redirect loop in 10903. Wrong password and damaged bytes call no error handler.
INSTANTIATE_TEST_SUITE_P(
    Site, HttpFaultTest,
    ::testing::Values(
        FaultCase{"wrongPassword", {}, "nope", 0, kLoginForm, "", {}},
        FaultCase{"corruptBody", {QStringLiteral("corrupt,byte=3,") + kXml}, "hunter2", 404, "\x03", "", {}},
        FaultCase{"droppedDocument",
                  {QStringLiteral("drop,") + kXml},
                  "hunter2",
                  -999,
                  "exec[14]",
                  " # 10904",
                  QStringLiteral("exec")},
        FaultCase{"droppedLogin",
                  {QStringLiteral("drop,path=/login.asp")},
                  "hunter2",
                  -999,
                  "exec[3]",
                  " # 10904",
                  QStringLiteral("exec")},
        FaultCase{"redirectLoop",
                  {QStringLiteral("redirect,") + kXml},
                  "hunter2",
                  -999,
                  "exec[14]",
                  " # 10903",
                  QStringLiteral("exec")},
        FaultCase{"serverError",
                  {QStringLiteral("http,code=503,") + kXml},
                  "hunter2",
                  801,
                  "exec[14]",
                  "Service Unavailable",
                  QStringLiteral("exec")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HttpThreadTest, stalledSite_endsAsReadTimeoutWithinTheTimeOutWhileTheInterfaceRuns) {
    GameSite site({QStringLiteral("stall,") + kXml});
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    // Shorter than the fixture's 10 seconds, so the upper bound of 8 seconds shows that this value
    // was used.
    m_setup.cfg.HttpTimeout = 2;
    const Outcome out = runOne(login(CharacterXmlURL(site.servers, 0, false, QString())));
    EXPECT_EQ(out.results[0].status, THTTPthread::kReadTimeout) << out.results[0].error.toStdString();
    EXPECT_TRUE(out.results[0].text.isEmpty());
    EXPECT_TRUE(out.errors.isEmpty());
    // At least 1.5 seconds shows that the worker did wait for the stalled page and didn't give up
    // at once.
    EXPECT_GE(out.elapsedMs, 1500);
    EXPECT_LT(out.elapsedMs, 8000);
    // Half of the possible ticks are enough: a run of 2000 ms needs 20 / 2 = 10. An interface
    // thread blocked by the transfer would get hardly any.
    EXPECT_GE(out.ticks, int(out.elapsedMs / 100) / 2);
}

TEST_F(HttpThreadTest, unusableConnection_failsWithItsNetworkErrorNumber) {
    GameSite site;
    ASSERT_TRUE(site.running());
    // Part 2, counted from 0, is what follows the second colon: the port after the scheme and the
    // host.
    const QString port = site.servers.site.section(QLatin1Char(':'), 2);
    struct Case {
        QString url;
        const char *errorEnd;
    };
    // The plain site answers a TLS greeting with HTTP text: it must fail, never fall back.
    const QList<Case> cases{{QStringLiteral("http://127.0.0.1:%1/login.asp").arg(unusedPort()), " # 10061"},
                            {QStringLiteral("https://127.0.0.1:%1/login.asp").arg(port), " # 10901"}};
    for (const Case &c : cases) {
        m_setup.loginURL = c.url;
        const Outcome out = runOne(login(c.url));
        EXPECT_EQ(out.results[0].status, THTTPthread::kFailed) << c.url.toStdString();
        EXPECT_EQ(out.results[0].text, "exec[3]");
        EXPECT_TRUE(out.results[0].error.endsWith(QLatin1String(c.errorEnd)))
            << out.results[0].error.toStdString();
    }
}

TEST_F(HttpThreadTest, selfSignedCertificate_isRefused) {
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    const int made =
        QProcess::execute(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                           QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                           key, QStringLiteral("-out"), cert, QStringLiteral("-subj"),
                           QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1")});
    // execute() returns the exit code, or a negative number when the command can't be started or
    // crashes; either way there is no certificate to test with.
    if (made != 0)
        GTEST_SKIP() << "no openssl command to make a certificate";
    const quint16 port = unusedPort();
    Peer server(QStringLiteral("openssl"),
                {QStringLiteral("s_server"), QStringLiteral("-accept"),
                 QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"), cert,
                 QStringLiteral("-key"), key, QStringLiteral("-www"), QStringLiteral("-quiet")});
    QElapsedTimer waited;
    waited.start();
    bool listening = false;
    // The server needs a moment to open its port, and a probe that is refused returns at once.
    // Waiting up to 100 ms on the process keeps the loop from spinning and ends early if the
    // server dies.
    while (!listening && waited.elapsed() < 10000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        listening = probe.waitForConnected(200);
        if (!listening)
            server.process().waitForFinished(100);
    }
    ASSERT_TRUE(listening);
    m_setup.loginURL = QStringLiteral("https://127.0.0.1:%1/login.asp").arg(port);
    const Outcome out = runOne(login(m_setup.loginURL));
    EXPECT_EQ(out.results[0].status, THTTPthread::kFailed);
    // 10902 and not 10901: the peer does speak TLS here, and it is the certificate that stops the
    // worker.
    EXPECT_TRUE(out.results[0].error.endsWith(QLatin1String(" # 10902")))
        << out.results[0].error.toStdString();
}

TEST_F(HttpThreadTest, sameRequestWhileTheFirstRuns_isRefusedButARetryIsNot) {
    GameSite site;
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    THTTPRequest first = login(CharacterXmlURL(site.servers, 0, false, QString()));
    // Same user, task and address, so only the retry number sets it apart from the first.
    THTTPRequest retry = first;
    retry.retry = 1;
    const Outcome out = run({first, first, retry});
    ASSERT_EQ(out.results.size(), 3);
    QList<int> statuses;
    for (const THTTPResult &r : out.results) {
        statuses << r.status;
        if (r.status == THTTPthread::kRefused) {
            EXPECT_EQ(r.text, "create: not allowed");
        }
    }
    // The workers finish in no fixed order, so the statuses are sorted; the expected list relies
    // on kRefused being above 0.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (QList<int>{0, 0, THTTPthread::kRefused}));
}

TEST_F(HttpThreadTest, portrait_isWrittenWholeUnderItsID) {
    GameSite site;
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    // For a portrait the task is the character ID with a minus sign, and the file takes its name
    // from the ID.
    const Outcome out = runOne(THTTPRequest{QStringLiteral("pilot"), false, 0, -90211436,
                                            PortraitURL(site.servers, 90211436), QString()});
    EXPECT_EQ(out.results[0].status, THTTPthread::kDone);
    EXPECT_TRUE(out.results[0].text.isEmpty());
    const QByteArray jpeg = readFileBytes(m_setup.portraitDir + QStringLiteral("90211436.jpg"));
    // FF D8 opens a JPEG and FF D9 closes it, so a file cut short fails the second check.
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8"));
    EXPECT_TRUE(jpeg.endsWith("\xff\xd9"));
    EXPECT_FALSE(QFile::exists(m_setup.portraitDir + QStringLiteral("temp90211436.jpg")));
}

TEST_F(HttpThreadTest, skillDatabaseErrorPage_leavesTheDatabaseAlone) {
    GameSite site;
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    QDir().mkpath(m_setup.appDir + QStringLiteral("data"));
    writeFileBytes(m_setup.appDir + QStringLiteral("data/skills.xml"), "current");
    const Outcome out =
        runOne(THTTPRequest{{}, false, 0, 1313, site.servers.site + QStringLiteral("/data/skills.xml"), {}});
    // The site has no such page; its error page must not be taken for a database.
    EXPECT_EQ(out.results[0].status, THTTPthread::kHTTPError);
    EXPECT_EQ(out.errors, QStringList{QStringLiteral("exec|") + out.results[0].error});
    EXPECT_EQ(readFileBytes(m_setup.appDir + QStringLiteral("data/skills.xml")), "current");
    EXPECT_FALSE(QFile::exists(m_setup.appDir + QStringLiteral("data/skills.old.xml")));
}

TEST_F(HttpThreadTest, plainDownloadFailure_reportsItsOwnStatus) {
    GameSite site({QStringLiteral("drop,path=/motd.asp")});
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    const Outcome out = runOne(THTTPRequest{{}, false, 0, 0, MotdURL(site.servers), {}});
    // Task 0 has a status of its own for failure and reports under the stage exec:http.get, where
    // the requests above that log in report under exec.
    EXPECT_EQ(out.results[0].status, THTTPthread::kPlainDownloadFailed);
    EXPECT_TRUE(out.results[0].error.endsWith(QLatin1String(" # 10904")));
    EXPECT_EQ(out.errors, QStringList{QStringLiteral("exec:http.get|") + out.results[0].error});
}

// A proxy that records the one request it gets and answers it.
TEST_F(HttpThreadTest, proxyWithAuthentication_carriesTheDecipheredPassword) {
    // The proxy lives on this thread and is served by the event loop inside run().
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    QByteArray seen;
    QObject::connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
        QTcpSocket *socket = proxy.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&seen, socket] {
            // A request may arrive in pieces, so the bytes are gathered until the blank line that
            // ends the header.
            seen += socket->readAll();
            if (seen.contains("\r\n\r\n"))
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        });
    });
    m_setup.cfg.ProxyEnabled = true;
    m_setup.cfg.ProxyHost = QStringLiteral("127.0.0.1");
    m_setup.cfg.ProxyPort = proxy.serverPort();
    m_setup.cfg.ProxyAuthenticate = true;
    m_setup.cfg.ProxyUser = QStringLiteral("proxyuser");
    m_setup.cfg.ProxyPassword = TSecure().Encipher(QStringLiteral("s3cret"));
    // Names under .invalid never resolve, so an answer can only come by way of the proxy.
    const Outcome out =
        runOne(THTTPRequest{{}, false, 0, 1317, QStringLiteral("http://game.invalid/motd.asp"), {}});
    EXPECT_EQ(out.results[0].status, THTTPthread::kDone) << out.results[0].error.toStdString();
    EXPECT_EQ(out.results[0].text, "hello");
    EXPECT_TRUE(seen.startsWith("GET http://game.invalid/motd.asp HTTP/1.1\r\n")) << seen.data();
    // Basic authentication is the Base64 form of user:password, so the enciphered setting has to
    // be deciphered before it is sent.
    const QByteArray authorization =
        "Proxy-Authorization: Basic " + QByteArray("proxyuser:s3cret").toBase64() + "\r\n";
    EXPECT_TRUE(seen.contains(authorization)) << seen.data();
}

TEST_F(HttpThreadTest, debugMode_dumpsTheAddressWithoutAnyPassword) {
    GameSite site;
    ASSERT_TRUE(site.running());
    pointAt(site.servers);
    m_setup.cfg.debugMode = true;
    QString url = CharacterXmlURL(site.servers, 0, false, QString());
    // Puts the password into the address as well; the login already carries the same one
    // enciphered.
    url.replace(QStringLiteral("http://"), QStringLiteral("http://pilot:hunter2@"));
    const Outcome out = runOne(login(url));
    EXPECT_EQ(out.results[0].status, THTTPthread::kDone);
    const QByteArray dump = readFileBytes(m_setup.cfg.DebugDir + QStringLiteral("thread.pilot.2.txt"));
    EXPECT_TRUE(dump.contains("/character/xml.asp?client=")) << dump.data();
    // Looks through every file below the temporary directory, not just the dump, since the
    // password could end up in another one.
    for (QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        EXPECT_FALSE(readFileBytes(it.next()).contains("hunter2")) << it.filePath().toStdString();
}

// A peer that takes the request and answers only when told to: a transfer stalled mid-way for as long
// as the test wants.
class SilentPeer {
public:
    SilentPeer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            m_socket = m_server.nextPendingConnection();
            QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] {
                m_seen += m_socket->readAll();
                if (m_seen.contains("\r\n\r\n"))
                    m_requested.quit();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/motd.asp").arg(m_server.serverPort()); }
    // Runs the interface thread until the whole request has come in.
    bool waitForRequest() {
        // With the request already in, m_requested would have no quit() left to wait for.
        if (!m_seen.contains("\r\n\r\n")) {
            QTimer::singleShot(10000, &m_requested, [this] { m_requested.exit(1); });
            m_requested.exec();
        }
        return m_seen.contains("\r\n\r\n");
    }
    // Call only after waitForRequest() has returned true, as m_socket is null until a connection
    // has come in.
    void answer(const QByteArray &body) {
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
        // Hands the bytes to the system now, without waiting for this thread to run its event loop
        // again.
        m_socket->flush();
    }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_seen;
    QEventLoop m_requested;
};

TEST_F(HttpThreadTest, stalledTransferAtShutdown_isAbortedAndJoinedLongBeforeItsTimeOut) {
    SilentPeer peer;
    // With a limit of 60 seconds, a wait that succeeds within 5 can only be due to the abort.
    m_setup.cfg.HttpTimeout = 60;
    int calls = 0;
    QObject receiver;
    THTTPthread::Start(THTTPRequest{{}, false, 0, 1317, peer.url(), {}}, m_setup, &receiver,
                       [&calls](const THTTPResult &) { ++calls; }, {}, m_registry);
    ASSERT_TRUE(peer.waitForRequest());
    ASSERT_EQ(m_registry.items().size(), 1);

    m_registry.RequestStop();
    EXPECT_TRUE(m_registry.WaitForWorkers(5000));
    EXPECT_TRUE(m_registry.items().isEmpty());
    // The aborted transfer's result was posted before the worker ended and is still handed over.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpThreadTest, receiverFreedWhileItsWorkerRuns_getsNoCall) {
    SilentPeer peer;
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    THTTPthread::Start(
        THTTPRequest{{}, false, 0, 1317, peer.url(), {}}, m_setup, receiver.get(),
        [&calls](const THTTPResult &) { ++calls; },
        [&calls](const QString &, const QString &, const QString &) { ++calls; }, m_registry);
    ASSERT_TRUE(peer.waitForRequest());
    // Freed before the peer answers, so the result is sure to be posted to a receiver that is
    // gone.
    receiver.reset();
    peer.answer("hello");
    // The worker waits until its posted result has been looked at on this thread.
    QElapsedTimer clock;
    clock.start();
    // Events have to run between short waits: the worker holds on until this thread has looked at
    // its result, so one long wait would only keep both waiting.
    while (!m_registry.WaitForWorkers(20) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(m_registry.WaitForWorkers(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(m_registry.items().isEmpty());
}

// Set when the thread it lives on has ended, after everything the thread ran.
struct ThreadEndWitness {
    std::atomic<bool> *ended = nullptr;
    ~ThreadEndWitness() {
        if (ended)
            *ended = true;
    }
};

TEST(ThreadList, waitForWorkers_returnsOnlyOnceTheWorkerAndItsThreadAreGone) {
    // Many rounds, each freeing its registry right after the wait: a worker still touching it shows
    // under the sanitizers.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        auto registry = std::make_unique<TMyThreadList>();
        int entry = 0;
        // The address of entry is what ties the registration to the worker launched below.
        ASSERT_TRUE(registry->Register(TMyThreadList::kHTTP, &entry, QStringLiteral("pilot2R0"),
                                       QStringLiteral("http://site/")));
        // The worker's copy raises the count to 2; a count of 1 after the wait shows that its
        // function has been destroyed too.
        auto captured = std::make_shared<int>(0);
        std::atomic<bool> threadEnded = false;
        registry->Launch(TMyThreadList::kHTTP, &entry, [captured, &threadEnded] {
            // Built on the worker's thread at first use and destroyed when that thread exits, so a
            // thread kept for later work would leave the flag false.
            thread_local ThreadEndWitness witness;
            witness.ended = &threadEnded;
        });
        EXPECT_TRUE(registry->WaitForWorkers(5000));
        EXPECT_EQ(captured.use_count(), 1);
        EXPECT_TRUE(threadEnded);
        EXPECT_TRUE(registry->items().isEmpty());
        registry.reset();
    }
}

TEST(ThreadList, waitForWorkers_isBoundedWhileAWorkerRuns) {
    TMyThreadList registry;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Blocks until set_value(), which comes before the end of the test, so the registry isn't
    // destroyed with a worker still waiting.
    registry.Launch(TMyThreadList::kHTTP, nullptr, [released] { released.wait(); });
    EXPECT_FALSE(registry.WaitForWorkers(50));
    release.set_value();
    EXPECT_TRUE(registry.WaitForWorkers(5000));
}

TEST(ThreadList, repeatWithin59Seconds_isRefused) {
    const QDateTime start(QDate(2024, 1, 2), QTime(3, 4, 5));
    PinnedClock clock(start);
    TMyThreadList list;
    // Only the addresses count, as the identities of four entries.
    int a = 0, b = 0, c = 0, d = 0;
    const QString url = QStringLiteral("http://site/character/xml.asp?client=SW00169");
    ASSERT_TRUE(list.Register(TMyThreadList::kHTTP, &a, QStringLiteral("pilot2R0"), url));
    clock.set(start.addSecs(10));
    // Ten seconds after the first, the same kind, name and address are refused. Another name (R1)
    // or another kind (kTCP) passes, and at 60 seconds the first combination passes again.
    EXPECT_FALSE(list.Register(TMyThreadList::kHTTP, &b, QStringLiteral("pilot2R0"), url));
    EXPECT_TRUE(list.Register(TMyThreadList::kHTTP, &b, QStringLiteral("pilot2R1"), url));
    EXPECT_TRUE(list.Register(TMyThreadList::kTCP, &c, QStringLiteral("pilot2R0"), url));
    clock.set(start.addSecs(60));
    EXPECT_TRUE(list.Register(TMyThreadList::kHTTP, &d, QStringLiteral("pilot2R0"), url));
    // The refused attempt left no line. By now entry a is inactive; the times are 03:04:05, twice
    // ten seconds later, and 03:05:05.
    EXPECT_EQ(list.StatusLines(),
              (QStringList{QStringLiteral("1 INACTIVE [pilot2R0] %1 (20240102030405)").arg(url),
                           QStringLiteral("2 active [pilot2R1] %1 (20240102030415)").arg(url),
                           QStringLiteral("3 active [pilot2R0] %1 (20240102030415)").arg(url),
                           QStringLiteral("4 active [pilot2R0] %1 (20240102030505)").arg(url)}));
    list.Deactivate(TMyThreadList::kHTTP, &b);
    list.Unregister(TMyThreadList::kHTTP, &a);
    EXPECT_EQ(list.StatusLines().value(0),
              QStringLiteral("1 INACTIVE [pilot2R1] %1 (20240102030415)").arg(url));
    EXPECT_EQ(list.items().size(), 3);
}

TEST(Downloads, skillDatabase_keepsThePreviousFileAndInstallsOnlyAUsableOne) {
    QTemporaryDir dir;
    const QString app = dir.path() + QStringLiteral("/");
    const QByteArray shipped = readFileBytes(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
    ASSERT_FALSE(shipped.isEmpty());
    QDir().mkpath(app + QStringLiteral("data"));
    writeFileBytes(app + QStringLiteral("data/skills.xml"), "current");
    // An empty set, a page that is no database and a file cut in half: each has to be turned down
    // before anything on disk changes.
    for (const QByteArray &bad : {QByteArray("<baseSkillSet></baseSkillSet>"), QByteArray("<html>gone</html>"),
                                  shipped.left(shipped.size() / 2)}) {
        EXPECT_THROW(InstallSkillDatabase(app, bad), SkwError) << bad.left(40).constData();
        EXPECT_EQ(readFileBytes(app + QStringLiteral("data/skills.xml")), "current");
        EXPECT_FALSE(QFile::exists(app + QStringLiteral("data/skills.tmp")));
        EXPECT_FALSE(QFile::exists(app + QStringLiteral("data/skills.old.xml")));
    }
    QString reason;
    // The word current is still in place and is no database, so loading gives null and a reason.
    EXPECT_EQ(LoadDownloadedSkills(app, &reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());

    InstallSkillDatabase(app, shipped);
    EXPECT_EQ(readFileBytes(app + QStringLiteral("data/skills.old.xml")), "current");
    EXPECT_EQ(readFileBytes(app + QStringLiteral("data/skills.xml")), shipped);
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("data/skills.tmp")));
    const auto fresh = LoadDownloadedSkills(app);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GT(fresh->count(), 100);
}

TEST(ServerSettings, addressesFollowTheSiteAndFallBackWhenUnusable) {
    TServerSettings s;
    // The slash at the end must not be doubled in the addresses built from it.
    s.site = QStringLiteral("http://127.0.0.1:8081/");
    s.status = QStringLiteral("10.0.0.1:26001");
    EXPECT_EQ(LoginURL(s), QStringLiteral("http://127.0.0.1:8081/login.asp"));
    EXPECT_EQ(
        CharacterXmlURL(s, 90211436, true, QStringLiteral("x")),
        QStringLiteral("http://127.0.0.1:8081/character/xml.asp?client=%1&characterID=90211436&m=t&source=x")
            .arg(ClientIdentifier()));
    EXPECT_EQ(CharacterXmlURL(s, 0, false, QString()),
              QStringLiteral("http://127.0.0.1:8081/character/xml.asp?client=") + ClientIdentifier());
    EXPECT_EQ(StatusHost(s), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(StatusPort(s), 26001);

    // None of the three can be used: an address of a file rather than a site, a format with %s
    // beside %d, and a port that is no number. Each setting falls back on its own default.
    s.site = QStringLiteral("file:///etc");
    s.portrait = QStringLiteral("http://x/serv.asp?s=64&c=%s%d");
    s.status = QStringLiteral("host:notaport");
    EXPECT_EQ(SiteBase(s), TServerSettings::DefaultSite());
    EXPECT_EQ(PortraitURL(s, 5), QStringLiteral("https://img.eve-online.com/serv.asp?s=64&c=5"));
    EXPECT_EQ(StatusPort(s), TServerSettings::kDefaultStatusPort);
    EXPECT_TRUE(ClientIdentifier().startsWith(QLatin1String("SW")));
    EXPECT_FALSE(ClientIdentifier().contains(QLatin1Char('.')));
}

} // namespace
