// Mail jobs against aiosmtpd and dovecot on 127.0.0.1: what arrives, which code and text the owner
// gets, and what happens to the attachments.

#include "notify/smtp.h"
#include "storage/secure.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "peers.h"

namespace {

// Event loops, timers and sockets in Qt need an application object, and there may be only one, so
// an existing instance is kept. Everything is static because QCoreApplication holds on to argc and
// argv for as long as it lives.
void ensureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "skw_notify_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// Copies of what the handler saw, taken while the job is at hand so the test can check them after
// it has gone. A calls of 0 with a resultCode of -1 means the handler did not run.
struct Report {
    int calls = 0;
    int resultCode = -1;
    QString errorText;
    QString recipient;
    QString host;
    QString subject;
    bool interactive = false;
    int jobIndex = 0;
    QString characterName;
};

// Gives each test a job maker, a way to run one job to its end, and a registry of its own that
// tracks the worker threads.
class SmtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }
    // Workers must be finished before the registry and the settings are destroyed, so a job still
    // running after ten seconds fails the test.
    void TearDown() override { EXPECT_TRUE(m_registry.WaitForWorkers(10000)); }

    // Makes a job that works against a plain local peer: no user name, no attachments. The
    // settings go in through the constructor, so a test that needs others must change m_settings
    // before calling this; host, port and the rest can be set on the returned job.
    std::unique_ptr<TSMTP> job(int port, const QString &recipient = QStringLiteral("pilot@example.net")) {
        auto j = std::make_unique<TSMTP>(m_settings);
        j->host = QStringLiteral("127.0.0.1");
        j->port = port;
        j->recipient = recipient;
        j->senderAddress = QStringLiteral("notify@example.org");
        j->senderName = QStringLiteral("Skillwright");
        j->subject = QStringLiteral("Skill Training Reminder");
        j->body = QStringLiteral("\r\ncharacter: Pilot\r\nskill training complete!\r\n");
        j->timeoutSeconds = 5;
        return j;
    }

    // Starts the job and runs the interface thread until its handler ran (or 30 s passed).
    Report run(std::unique_ptr<TSMTP> j) {
        Report r;
        QObject receiver;
        QEventLoop loop;
        // If the handler is lost, this ends the loop, and the test fails on the call count instead
        // of hanging. The loop is the timer's context object, so a timer still pending when run
        // returns is dropped with it.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        TSMTP::Start(
            std::move(j), &receiver,
            [&](const TSMTP &done) {
                // The handler writes to locals of run through references. That works because it is
                // delivered while loop.exec or processEvents below is running, when those locals
                // still exist.
                ++r.calls;
                r.resultCode = done.resultCode;
                r.errorText = done.errorText;
                r.recipient = done.recipient;
                r.host = done.host;
                r.subject = done.subject;
                r.interactive = done.interactive;
                r.jobIndex = done.jobIndex;
                r.characterName = done.characterName;
                loop.quit();
            },
            m_registry);
        loop.exec();
        EXPECT_TRUE(m_registry.WaitForWorkers(10000));
        // Delivers anything still queued once the worker is done. A handler posted twice would
        // raise calls to 2 here and fail the next check.
        QCoreApplication::processEvents();
        EXPECT_EQ(r.calls, 1);
        return r;
    }

    TSMTPSettings m_settings;
    TMyThreadList m_registry;
    QTemporaryDir m_dir;
};

// Follows one message from the job's fields through the server and back to the handler. The values
// are picked to need treatment on the way: quotes and non-ASCII letters in the sender name, a dash
// and a ligature in the subject, a line starting with a dot, which SMTP requires to be escaped in
// transit, and a run of 200 characters. All must come out as they went in.
TEST_F(SmtpTest, MessageReachesEveryRecipientWithHeadersAndText) {
    SmtpPeer peer;
    ASSERT_GT(peer.port(), 0);
    auto j = job(peer.port(), QStringLiteral("one@example.net, two@example.net"));
    j->senderName = QStringLiteral("Skillwright \"Ålesund\"");
    j->subject = QStringLiteral("Skill Training Reminder — Ægir");
    j->body = QStringLiteral("\r\ncharacter: Ægir Ünal\r\nlevel: 5\r\n.leading dot\r\nlong ") +
              QString(200, QLatin1Char('x')) + QStringLiteral("\r\n");
    // These three fields do not concern the mail; they must reach the handler unchanged so the
    // owner can tell which job has ended.
    j->interactive = true;
    j->jobIndex = 4;
    j->characterName = QStringLiteral("Ægir Ünal");
    const Report r = run(std::move(j));

    EXPECT_EQ(r.resultCode, 0);
    EXPECT_EQ(r.errorText, QString());
    // The job keeps the recipient text as it was given, while the envelope checked below has the
    // two addresses separately.
    EXPECT_EQ(r.recipient, QStringLiteral("one@example.net, two@example.net"));
    EXPECT_EQ(r.host, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(r.interactive);
    EXPECT_EQ(r.jobIndex, 4);
    EXPECT_EQ(r.characterName, QStringLiteral("Ægir Ünal"));

    const QList<QJsonObject> messages = peer.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages.first();
    EXPECT_EQ(m[QStringLiteral("mail_from")].toString(), QStringLiteral("notify@example.org"));
    EXPECT_EQ(m[QStringLiteral("rcpt_tos")].toArray(),
              (QJsonArray{QStringLiteral("one@example.net"), QStringLiteral("two@example.net")}));
    const QJsonObject headers = m[QStringLiteral("headers")].toObject();
    EXPECT_EQ(m[QStringLiteral("from_name")].toString(), QStringLiteral("Skillwright \"Ålesund\""));
    EXPECT_EQ(m[QStringLiteral("from_address")].toString(), QStringLiteral("notify@example.org"));
    EXPECT_EQ(headers[QStringLiteral("To")].toString(), QStringLiteral("one@example.net, two@example.net"));
    EXPECT_EQ(headers[QStringLiteral("Subject")].toString(),
              QStringLiteral("Skill Training Reminder — Ægir"));
    EXPECT_EQ(headers[QStringLiteral("MIME-Version")].toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(headers[QStringLiteral("Message-ID")].toString().endsWith(QStringLiteral("@example.org>")));
    EXPECT_FALSE(headers[QStringLiteral("Date")].toString().isEmpty());
    EXPECT_EQ(m[QStringLiteral("text")].toString().toStdString(),
              QString(QStringLiteral("\r\ncharacter: Ægir Ünal\r\nlevel: 5\r\n.leading dot\r\nlong ") +
                      QString(200, QLatin1Char('x')) + QStringLiteral("\r\n"))
                  .toStdString());
    EXPECT_TRUE(m[QStringLiteral("attachments")].toArray().isEmpty());
}

// A line break inside a header value would end that header, and the text after it would be read as
// a new one. The subject here carries a complete Bcc line; it must not turn into a header, nor add
// a second recipient to the envelope. The mail is still sent.
TEST_F(SmtpTest, HeaderValuesCannotStartHeadersOfTheirOwn) {
    SmtpPeer peer;
    auto j = job(peer.port());
    j->subject = QStringLiteral("Reminder\r\nBcc: victim@example.net");
    EXPECT_EQ(run(std::move(j)).resultCode, 0);
    const QList<QJsonObject> messages = peer.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject headers = messages.first()[QStringLiteral("headers")].toObject();
    EXPECT_FALSE(headers.contains(QStringLiteral("Bcc")));
    EXPECT_EQ(messages.first()[QStringLiteral("rcpt_tos")].toArray().size(), 1);
}

// The user name decides whether a login is attempted. A rejected login and a server that demands
// one both end with 202, and the error text must be filled in yet not contain the password.
TEST_F(SmtpTest, LoginOnlyWithUserNameAndNeverEchoingThePassword) {
    struct Case {
        const char *name;
        QString user;
        QString password;
        int code;
        bool delivered;
    };
    const QList<Case> cases{
        {"right login", QStringLiteral("mailer"), QStringLiteral("s3cret"), 0, true},
        {"wrong password", QStringLiteral("mailer"), QStringLiteral("wr0ngpass"), 202, false},
        // The stored password is not used without a user name: the server refuses the unauthenticated mail.
        {"no user name", QString(), QStringLiteral("s3cret"), 202, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so that the messages counted below belong to this row alone.
        // It accepts the one user and password given here.
        SmtpPeer peer(QStringLiteral("mailer:s3cret"));
        auto j = job(peer.port());
        j->userName = c.user;
        // The job holds the password in enciphered form, as the settings do, so a plain text
        // assigned here would not log in.
        j->password = TSecure().Encipher(c.password);
        const Report r = run(std::move(j));
        EXPECT_EQ(r.resultCode, c.code);
        EXPECT_EQ(r.errorText.isEmpty(), c.code == 0) << r.errorText.toStdString();
        EXPECT_FALSE(r.errorText.contains(c.password));
        const QList<QJsonObject> messages = peer.messages();
        ASSERT_EQ(messages.size(), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(messages.first()[QStringLiteral("login")].toString(), QStringLiteral("mailer"));
        }
    }
}

// Runs the same job against a live server and against a port where nobody listens, because the
// files must be gone in both cases. Otherwise each failed mail would leave its reports behind.
TEST_F(SmtpTest, AttachmentsGoAsFilePartsAndAreDeletedWhateverTheResult) {
    const QString a = m_dir.filePath(QStringLiteral("report.txt"));
    const QString b = m_dir.filePath(QStringLiteral("chart.jpg"));
    // The length is given because the data begins with a zero byte, at which a C string would end.
    // It also has a line holding just a dot, which ends an SMTP message if sent as it stands.
    const QByteArray binary("\x00\xff\xd8\xe0 binary\r\n.\r\n", 16);
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "sent" : "server unreachable");
        // Written again in each round, since the round before has deleted them.
        writeFileBytes(a, "Pilot: 12,000,000 SP\n");
        writeFileBytes(b, binary);
        SmtpPeer peer;
        auto j = job(reachable ? peer.port() : unusedLoopbackPort());
        // The middle file does not exist. It is left out without failing the job, so two parts
        // arrive, in the order of the list.
        j->attachments = {a, m_dir.filePath(QStringLiteral("missing.xml")), b};
        j->deleteAttachments = true;
        const Report r = run(std::move(j));
        EXPECT_EQ(r.resultCode, reachable ? 0 : 201);
        EXPECT_FALSE(QFile::exists(a));
        EXPECT_FALSE(QFile::exists(b));
        if (!reachable)
            continue;
        const QList<QJsonObject> messages = peer.messages();
        ASSERT_EQ(messages.size(), 1);
        const QJsonArray parts = messages.first()[QStringLiteral("attachments")].toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("report.txt"));
        EXPECT_EQ(QByteArray::fromBase64(parts[0].toObject()[QStringLiteral("data")].toString().toLatin1()),
                  QByteArray("Pilot: 12,000,000 SP\n"));
        EXPECT_EQ(parts[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("chart.jpg"));
        EXPECT_EQ(QByteArray::fromBase64(parts[1].toObject()[QStringLiteral("data")].toString().toLatin1()),
                  binary);
        // The body stays a text of its own beside the file parts, with its line ends intact.
        EXPECT_EQ(messages.first()[QStringLiteral("text")].toString(),
                  QStringLiteral("\r\ncharacter: Pilot\r\nskill training complete!\r\n"));
    }
}

// deleteAttachments is left at its default here, so files that belong to somebody else survive a
// successful sending.
TEST_F(SmtpTest, AttachmentsAreKeptUnlessAskedToDelete) {
    SmtpPeer peer;
    const QString a = m_dir.filePath(QStringLiteral("keep.txt"));
    writeFileBytes(a, "keep");
    auto j = job(peer.port());
    j->attachments = {a};
    EXPECT_EQ(run(std::move(j)).resultCode, 0);
    EXPECT_TRUE(QFile::exists(a));
}

// A peer that accepts and then says only what it is given, then nothing.
class MuteServer {
public:
    explicit MuteServer(QByteArray greeting = QByteArray())
        : m_greeting(std::move(greeting)) {
        // No port is named, so the system picks a free one, which port() then reports.
        m_server.listen(QHostAddress::LocalHost);
        // The greeting is written by the test's own thread, so it goes out only while that thread
        // runs an event loop, as SmtpTest::run does. A client can connect without that, because
        // the system completes the connection for a listening socket.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // The accepted sockets are children of the server and are neither read nor closed, so
            // the client is left waiting until the server object goes.
            while (QTcpSocket *s = m_server.nextPendingConnection())
                s->write(m_greeting);
        });
    }
    int port() const { return m_server.serverPort(); }

private:
    QByteArray m_greeting;
    QTcpServer m_server;
};

// Four ways a server can fail before any mail is handed over, all reported as 201 with some text.
// The two silent ones matter most: without a limit on each wait the job would stay there for good.
TEST_F(SmtpTest, ConnectionFaultsEndInBoundedTimeWithTheirCodes) {
    struct Case {
        const char *name;
        // A function, so that the unused port is looked up just before the job runs and there is
        // little time for something else to take it.
        std::function<int()> port;
        int code;
    };
    // With an empty greeting the server accepts the connection and says nothing.
    MuteServer silent;
    MuteServer greetsOnly("220 mute.example ESMTP\r\n");
    MuteServer refuses("554 no service\r\n");
    const QList<Case> cases{
        {"nothing listens", [] { return unusedLoopbackPort(); }, 201},
        {"no greeting", [&] { return silent.port(); }, 201},
        {"greeting refused", [&] { return refuses.port(); }, 201},
        {"no answer to our greeting", [&] { return greetsOnly.port(); }, 201},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto j = job(c.port());
        // One second for the job's own timeout against ten for the whole run leaves room for
        // several waits in a row and for slow machines.
        j->timeoutSeconds = 1;
        QElapsedTimer clock;
        clock.start();
        const Report r = run(std::move(j));
        EXPECT_EQ(r.resultCode, c.code);
        EXPECT_FALSE(r.errorText.isEmpty());
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

// With popBeforeSmtp set, the job logs in to the POP3 server first and turns to SMTP only if that
// worked. Each failure at this stage gives 203 and the same text, whether the password was wrong
// or the server could not be reached.
TEST_F(SmtpTest, PopLoginComesFirstAndItsFailureStopsTheSending) {
    Pop3Peer pop({QStringLiteral("alice:popsecret")});
    ASSERT_TRUE(pop.ready());
    struct Case {
        const char *name;
        QString server; // empty: the SMTP host
        int port;
        QString password;
        int code;
    };
    const QList<Case> cases{
        {"right login, SMTP host", QString(), pop.port, QStringLiteral("popsecret"), 0},
        {"right login, own server", QStringLiteral("localhost"), pop.port, QStringLiteral("popsecret"), 0},
        {"wrong password", QString(), pop.port, QStringLiteral("nope"), 203},
        {"unreachable", QString(), unusedLoopbackPort(), QStringLiteral("popsecret"), 203},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer;
        // These must be set before job() is called, because the job takes them from the settings
        // when it is made.
        m_settings.popAuthServer = c.server;
        m_settings.popPort = c.port;
        m_settings.popUser = QStringLiteral("alice");
        m_settings.popPass = TSecure().Encipher(c.password);
        auto j = job(peer.port());
        j->popBeforeSmtp = true;
        // What the settings say later does not change a job already made.
        m_settings.popPass = TSecure().Encipher(QStringLiteral("changed"));
        const Report r = run(std::move(j));
        EXPECT_EQ(r.resultCode, c.code);
        EXPECT_EQ(r.errorText, c.code ? QStringLiteral("POP3 authentication failed") : QString());
        EXPECT_EQ(peer.messages().size(), c.code ? 0 : 1);
        // No greeting means the SMTP server was not even spoken to after a failed POP3 login,
        // which is stricter than finding no message there.
        EXPECT_EQ(peer.greetings(), c.code ? 0 : 1);
    }
    // Two of the four rows log in successfully. The count shows that the login really took place
    // in them, which a delivered mail alone would not prove, since this SMTP peer takes mail
    // without it.
    EXPECT_EQ(pop.log().count(QStringLiteral("Login: user=<alice>")), 2) << pop.log().toStdString();
}

// The peer offers STARTTLS with a certificate the client has no reason to trust. The result is
// 201, a connection fault, and not 202, a refused login: the job gives up at the encryption step
// although the user name and password are right. Falling back to an unencrypted login would
// deliver the mail and fail the last check.
TEST_F(SmtpTest, OfferedStartTlsIsUsedAndAnUntrustedCertificateStopsTheLogin) {
    SmtpPeer peer(QStringLiteral("mailer:s3cret"), true);
    ASSERT_GT(peer.port(), 0);
    auto j = job(peer.port());
    j->userName = QStringLiteral("mailer");
    j->password = TSecure().Encipher(QStringLiteral("s3cret"));
    const Report r = run(std::move(j));
    EXPECT_EQ(r.resultCode, 201);
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << r.errorText.toStdString();
    EXPECT_TRUE(peer.messages().isEmpty());
}

// No event loop runs in this test, so a handler posted to this thread cannot be delivered. A
// worker that waited for its handler would never finish while this thread waits for the worker;
// releasing the handlers breaks that circle. The mail itself still goes out, and only the report
// to the owner is lost.
TEST_F(SmtpTest, ReleasedHandlersLetAJobEndWhileTheInterfaceThreadWaits) {
    SmtpPeer peer;
    QObject receiver;
    bool handled = false;
    TSMTP::Start(
        job(peer.port()), &receiver, [&](const TSMTP &) { handled = true; }, m_registry);
    // Shutdown: the interface thread waits for the jobs and runs no handler meanwhile.
    m_registry.ReleaseHandlers();
    EXPECT_TRUE(m_registry.WaitForWorkers(20000));
    EXPECT_EQ(peer.messages().size(), 1);
    EXPECT_FALSE(handled);
}

TEST_F(SmtpTest, AStopEndsAStalledJobAtOnce) {
    MuteServer silent;
    QObject receiver;
    auto j = job(silent.port());
    // Far longer than the limits below, so a quick end can only come from the stop request and not
    // from the job's own timeout.
    j->timeoutSeconds = 60;
    TSMTP::Start(
        std::move(j), &receiver, [](const TSMTP &) {}, m_registry);
    // Gives the worker time to connect and settle into waiting for a greeting that does not come.
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    m_registry.RequestStop();
    EXPECT_TRUE(m_registry.WaitForWorkers(5000));
    // Measured from just before the request, so the pause above does not count.
    EXPECT_LT(clock.elapsed(), 3000);
}

// Blanks and line breaks around an address are cut off, and a piece with nothing left is dropped:
// " ,, " and the comma at the end add no entries. The order is kept. Empty input gives an empty
// list, not a list with one empty address.
TEST(SmtpAddresses, SplitAtCommasTrimmedWithoutEmptyPieces) {
    EXPECT_EQ(TSMTP::Addresses(QStringLiteral(" a@x.net,b@y.org ,, \r\nc@z.com ,")),
              (QStringList{QStringLiteral("a@x.net"), QStringLiteral("b@y.org"), QStringLiteral("c@z.com")}));
    EXPECT_TRUE(TSMTP::Addresses(QString()).isEmpty());
}

} // namespace
