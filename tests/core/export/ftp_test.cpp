// Upload jobs against pyftpdlib on 127.0.0.1 (and a proxy played by it): codes, texts, the files on
// both sides, the proxy login dialects and the connection cap.

#include "export/ftp.h"
#include "storage/secure.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "peers.h"

namespace {

// Event loops and timers need an application object, so one is made unless another part of the
// program has done so. Everything is static because QCoreApplication keeps referring to argc and
// argv for as long as it lives.
void ensureApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "skw_export_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// Values copied out of a job inside its callback, so that a test can look at them after the run.
// All but the codes come from the final report.
struct Report {
    QList<int> codes; // every report, interim ones included
    QString errorText;
    QString host;
    QString user;
    int jobIndex = 0;
    QString characterName;
    bool interactive = false;
};

// Gives each test a temporary folder with a home for the server, an exports folder in it and a
// local file to upload. The registry keeps track of the worker threads.
class FtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("home/exports"));
        m_home = m_dir.filePath(QStringLiteral("home"));
        m_local = m_dir.filePath(QStringLiteral("Pilot One.xml"));
        writeFileBytes(m_local, "<character name=\"Pilot One\"/>\n");
    }
    // The workers must have ended before the count is read, since a running job may still hold its
    // place. The count is static and so shared between tests; a place not given back would upset
    // the next one.
    void TearDown() override {
        EXPECT_TRUE(m_registry.WaitForWorkers(10000));
        EXPECT_EQ(TFTP::OpenConnections(), 0);
    }

    // A job that succeeds as it stands against a server with the login bob:pw. The password is
    // handed over enciphered, the form in which a job expects it.
    std::unique_ptr<TFTP> job(int port, const QString &password = QStringLiteral("pw")) {
        auto j = std::make_unique<TFTP>();
        j->host = QStringLiteral("127.0.0.1");
        j->port = port;
        j->user = QStringLiteral("bob");
        j->password = TSecure().Encipher(password);
        j->localFile = m_local;
        j->remoteName = QStringLiteral("Pilot One.xml");
        j->timeoutSeconds = 5;
        return j;
    }

    // Starts the jobs and runs the interface thread until each has made its final report.
    QList<Report> run(std::vector<std::unique_ptr<TFTP>> jobs) {
        // Sized before the start, so that each callback writes to the element of its own job and
        // the list never grows under it.
        QList<Report> reports(qsizetype(jobs.size()));
        QObject receiver;
        QEventLoop loop;
        // Ends the loop after a minute if a job never reports. The check of finished below then
        // fails instead of the test hanging.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        int finished = 0;
        for (size_t i = 0; i < jobs.size(); ++i) {
            // Ownership of the job passes to Start. The vector keeps its size with empty pointers
            // in it, so the loop condition still holds. The callback takes i by value because the
            // loop variable moves on, and the rest by reference.
            TFTP::Start(
                std::move(jobs[i]), &receiver,
                [&, i](const TFTP &done) {
                    Report &r = reports[qsizetype(i)];
                    r.codes << done.resultCode;
                    // A throttled report is an interim one: its code is kept, but the job does not
                    // count as finished.
                    if (done.resultCode == TFTP::kThrottled)
                        return;
                    r.errorText = done.errorText;
                    r.host = done.host;
                    r.user = done.user;
                    r.jobIndex = done.jobIndex;
                    r.characterName = done.characterName;
                    r.interactive = done.interactive;
                    // Neither the counter nor the list has a lock, which holds only as long as the
                    // callbacks run in the thread of this loop.
                    if (++finished == int(reports.size()))
                        loop.quit();
                },
                m_registry);
        }
        loop.exec();
        EXPECT_EQ(finished, int(reports.size()));
        return reports;
    }
    Report runOne(std::unique_ptr<TFTP> j) {
        std::vector<std::unique_ptr<TFTP>> jobs;
        jobs.push_back(std::move(j));
        return run(std::move(jobs)).first();
    }

    QTemporaryDir m_dir;
    QString m_home;
    QString m_local;
    TMyThreadList m_registry;
};

// Covers the login folder, a relative and an absolute folder, in both transfer modes. The absolute
// path leads to the same place as the relative one, since the server shows its home folder as the
// root.
TEST_F(FtpTest, UploadsReplaceTheRemoteFileInTheChosenFolder) {
    struct Case {
        const char *name;
        QString folder;
        bool passive;
        QString remotePath;
    };
    const QList<Case> cases{
        {"login folder, passive", QString(), true, QStringLiteral("Pilot One.xml")},
        {"sub-folder, active", QStringLiteral("exports"), false, QStringLiteral("exports/Pilot One.xml")},
        {"absolute folder", QStringLiteral("/exports/"), true, QStringLiteral("exports/Pilot One.xml")},
    };
    FtpPeer peer(m_home, QStringLiteral("bob:pw"));
    ASSERT_GT(peer.port(), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString remote = m_home + QLatin1Char('/') + c.remotePath;
        // The old file is longer than the new one, so a leftover tail or an append would show in
        // the comparison of the bytes.
        writeFileBytes(remote, "an older and much longer export of the same character\n");
        auto j = job(peer.port());
        j->remoteFolder = c.folder;
        j->passive = c.passive;
        // The job does not need these three values for the upload; they must come back unchanged
        // in the report.
        j->jobIndex = 3;
        j->characterName = QStringLiteral("Pilot One");
        j->interactive = true;
        const Report r = runOne(std::move(j));
        // Exactly one report, and no interim one before it.
        EXPECT_EQ(r.codes, QList<int>{0});
        EXPECT_EQ(r.errorText, QString());
        EXPECT_EQ(r.host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(r.user, QStringLiteral("bob"));
        EXPECT_EQ(r.jobIndex, 3);
        EXPECT_EQ(r.characterName, QStringLiteral("Pilot One"));
        EXPECT_TRUE(r.interactive);
        EXPECT_EQ(readFileBytes(remote), readFileBytes(m_local));
        EXPECT_TRUE(QFile::exists(m_local));
    }
}

// A failed login gives 301, a folder that cannot be entered 305 and an unreadable local file 303.
// Just the first two bring a text along.
TEST_F(FtpTest, EachFailingStepHasItsCodeAndDeleteAfterHoldsWhateverTheResult) {
    struct Case {
        const char *name;
        QString password;
        QString folder;
        bool localMissing;
        int code;
        bool text;
    };
    const QList<Case> cases{
        {"wrong password", QStringLiteral("wrong-pw"), QString(), false, 301, true},
        {"missing remote folder", QStringLiteral("pw"), QStringLiteral("nowhere"), false, 305, true},
        {"missing local file", QStringLiteral("pw"), QStringLiteral("exports"), true, 303, false},
    };
    FtpPeer peer(m_home, QStringLiteral("bob:pw"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, because the job before it may have deleted the file.
        writeFileBytes(m_local, "export\n");
        auto j = job(peer.port(), c.password);
        j->remoteFolder = c.folder;
        j->deleteAfter = true;
        // The job now points to another file, so deleteAfter does not touch m_local. That is why
        // one flag gives the expected result for both the missing file and the survival of
        // m_local.
        if (c.localMissing)
            j->localFile = m_dir.filePath(QStringLiteral("gone.xml"));
        const Report r = runOne(std::move(j));
        EXPECT_EQ(r.codes, QList<int>{c.code});
        EXPECT_EQ(!r.errorText.isEmpty(), c.text) << r.errorText.toStdString();
        // The error text may be shown to the user, so the password must not appear in it.
        EXPECT_FALSE(r.errorText.contains(c.password));
        EXPECT_EQ(QFile::exists(m_local), c.localMissing);
        EXPECT_FALSE(QFile::exists(m_home + QStringLiteral("/exports/Pilot One.xml")));
    }
    // The missing local file is noticed only after the folder was changed, and nothing is stored.
    const QStringList commands = peer.commands();
    // Only the third case names this folder, so the command proves that the job got that far. The
    // list covers all three cases, and so does the check that no STOR was sent.
    EXPECT_TRUE(commands.contains(QStringLiteral("CWD exports")));
    EXPECT_FALSE(commands.filter(QStringLiteral("STOR")).size());
}

TEST_F(FtpTest, UnreachableOrMuteServersEndInBoundedTime) {
    // This server listens but never accepts or greets. The system completes the connection by
    // itself, so the job gets through and then waits for an answer that does not come, while the
    // unused port refuses it at once.
    QTcpServer mute;
    mute.listen(QHostAddress::LocalHost);
    for (const int port : {unusedLoopbackPort(), int(mute.serverPort())}) {
        auto j = job(port);
        j->timeoutSeconds = 1;
        QElapsedTimer clock;
        clock.start();
        const Report r = runOne(std::move(j));
        EXPECT_EQ(r.codes, QList<int>{301});
        EXPECT_FALSE(r.errorText.isEmpty());
        // Far above the time-out of one second, to leave room for a slow machine.
        EXPECT_LT(clock.elapsed(), 10000);
    }
}

// Each dialect is checked by the exact login commands the proxy receives and by the uploaded file.
// UserPass packs both logins into one pair of commands, the others send them apart. An empty proxy
// user leaves out the proxy login, even though a proxy password is set.
TEST_F(FtpTest, ProxyLoginDialects) {
    struct Case {
        const char *name;
        int type;
        QString proxyUser;
        int targetPort;
        QStringList login; // the login commands the proxy receives, in order
    };
    const QList<Case> cases{
        {"UserSite",
         TFTP::UserSite,
         QString(),
         21,
         {QStringLiteral("USER bob@ftp.example.net"), QStringLiteral("PASS pw")}},
        {"UserSite, proxy login",
         TFTP::UserSite,
         QStringLiteral("gate"),
         21,
         {QStringLiteral("USER gate"), QStringLiteral("PASS gatepw"),
          QStringLiteral("USER bob@ftp.example.net"), QStringLiteral("PASS pw")}},
        {"Site",
         TFTP::Site,
         QStringLiteral("gate"),
         21,
         {QStringLiteral("USER gate"), QStringLiteral("PASS gatepw"), QStringLiteral("SITE ftp.example.net"),
          QStringLiteral("USER bob"), QStringLiteral("PASS pw")}},
        {"Open, other port",
         TFTP::Open,
         QStringLiteral("gate"),
         2121,
         {QStringLiteral("USER gate"), QStringLiteral("PASS gatepw"),
          QStringLiteral("OPEN ftp.example.net:2121"), QStringLiteral("USER bob"),
          QStringLiteral("PASS pw")}},
        {"UserPass",
         TFTP::UserPass,
         QStringLiteral("gate"),
         21,
         {QStringLiteral("USER bob@gate@ftp.example.net"), QStringLiteral("PASS pw@gatepw")}},
        {"Transparent",
         TFTP::Transparent,
         QStringLiteral("gate"),
         21,
         {QStringLiteral("USER gate"), QStringLiteral("PASS gatepw"), QStringLiteral("USER bob"),
          QStringLiteral("PASS pw")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The port is part of the target name only when it is not 21, as in ftp.example.net:2121.
        const QString target = c.targetPort == 21 ? QStringLiteral("ftp.example.net")
                                                  : QStringLiteral("ftp.example.net:%1").arg(c.targetPort);
        FtpPeer proxy(m_home, QStringLiteral("bob:pw"), c.proxyUser + QStringLiteral(":gatepw"), target);
        ASSERT_GT(proxy.port(), 0);
        auto j = job(c.targetPort);
        // The job names the distant host, but the connection goes to the local proxy, so no name
        // has to be resolved.
        j->host = QStringLiteral("ftp.example.net");
        j->useProxy = true;
        j->proxyHost = QStringLiteral("127.0.0.1");
        j->proxyPort = proxy.port();
        j->proxyUser = c.proxyUser;
        j->proxyPassword = TSecure().Encipher(QStringLiteral("gatepw"));
        j->proxyType = c.type;
        const Report r = runOne(std::move(j));
        EXPECT_EQ(r.codes, QList<int>{0}) << r.errorText.toStdString();
        // Keeps just the login commands, in their order; those of the transfer itself are not
        // compared.
        QStringList login;
        for (const QString &command : proxy.commands())
            if (QRegularExpression(QStringLiteral("^(USER|PASS|SITE|OPEN) ")).match(command).hasMatch())
                login << command;
        EXPECT_EQ(login, c.login);
        EXPECT_EQ(readFileBytes(m_home + QStringLiteral("/Pilot One.xml")), readFileBytes(m_local));
        // Without this the next case could pass on the file of this one. The command log, one
        // level above the home folder, goes as well, so that the next list starts afresh.
        QFile::remove(m_home + QStringLiteral("/Pilot One.xml"));
        QFile::remove(QDir(m_home).absoluteFilePath(QStringLiteral("../ftp-commands.log")));
    }
}

// Type 0 means no proxy and 9 is not a known type. In both cases the upload must succeed at the
// host itself, although useProxy is set.
TEST_F(FtpTest, ProxyTypeNoneOrUnknownConnectsDirectly) {
    FtpPeer peer(m_home, QStringLiteral("bob:pw"));
    for (const int type : {0, 9}) {
        auto j = job(peer.port());
        j->useProxy = true;
        j->proxyHost = QStringLiteral("192.0.2.1"); // never reached
        j->proxyType = type;
        EXPECT_EQ(runOne(std::move(j)).codes, QList<int>{0});
    }
}

TEST_F(FtpTest, ThrottleMakesJobsWaitForAFreePlace) {
    FtpPeer peer(m_home, QStringLiteral("bob:pw"));
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    // A throttle of 1 allows one open connection, and 0 sets no limit.
    for (const int throttle : {1, 0}) {
        SCOPED_TRACE(throttle);
        // A job to a server that never answers holds a place for its whole time-out, so the
        // jobs started after it surely find the only place taken.
        auto holder = job(int(mute.serverPort()));
        holder->throttle = throttle;
        holder->timeoutSeconds = 1;
        QList<int> holderCodes;
        QObject receiver;
        // Started directly, because run would wait for its end. The callback refers to locals of
        // this round, so the round must not end before the report has arrived.
        TFTP::Start(std::move(holder), &receiver, [&](const TFTP &done) { holderCodes << done.resultCode; },
                    m_registry);
        QElapsedTimer waited;
        waited.start();
        // Waits until the holder is counted; otherwise an upload could take the free place first.
        // No events are handled here, so the count has to rise from the worker thread.
        while (TFTP::OpenConnections() < 1 && waited.elapsed() < 10000)
            QThread::msleep(5);
        ASSERT_EQ(TFTP::OpenConnections(), 1);

        std::vector<std::unique_ptr<TFTP>> jobs;
        for (int i = 0; i < 2; ++i) {
            auto j = job(peer.port());
            j->throttle = throttle;
            // Much shorter than the second for which the holder keeps its place, so a waiting job
            // tries again soon after the place is free.
            j->throttleWaitMs = 200;
            // Separate names, so that each upload leaves a file of its own to check.
            j->remoteName = QStringLiteral("upload%1.xml").arg(i);
            jobs.push_back(std::move(j));
        }
        for (const Report &r : run(std::move(jobs))) {
            ASSERT_FALSE(r.codes.isEmpty());
            EXPECT_EQ(r.codes.last(), 0);
            if (throttle == 1)
                EXPECT_GE(r.codes.count(TFTP::kThrottled), 1);
            else
                EXPECT_EQ(r.codes.count(TFTP::kThrottled), 0);
        }
        // The holder may report during run or after it, so events are handled until it does. The
        // clock still counts from the start of the holder.
        while (holderCodes.isEmpty() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(holderCodes, QList<int>{301});
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(QFile::exists(m_home + QStringLiteral("/upload%1.xml").arg(i)));
    }
}

} // namespace
