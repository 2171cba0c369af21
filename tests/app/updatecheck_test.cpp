/*
 * Runs the update check and the message of the day against a local site process that serves files
 * from a temporary folder. A test writes the answer with serve(), triggers the service, lets
 * settle() pump the event loop until no worker is outstanding, then reads the recorded prompts,
 * the log, the run state and the site's request list. The service does not block while a worker
 * runs, so nothing may be checked before settle() has returned true.
 */
#include "updatecheck.h"

#include "gamesiteprocess.h"
#include "prompter.h"
#include "runstate.h"
#include "storage/logger.h"
#include "storage/msgobj.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include "../core/model/characterworld.h"

namespace {

// Records the texts in place of dialogs and answers each question with no, so a test never waits
// for a user.
struct ScriptedPrompter final : Prompter {
    void error(const QString &text) override { shown << text; }
    void warning(const QString &text) override { shown << text; }
    void info(const QString &text) override { shown << text; }
    bool question(const QString &text, bool) override
    {
        shown << text;
        // The hook runs inside the question, as events do while a modal dialog is open. The test
        // for emptiness is needed because calling an empty std::function throws.
        if (whileAsking)
            whileAsking();
        return false;
    }
    bool questionWithLink(const QString &text, bool d, const QString &linkText, const QUrl &link) override
    {
        // Passing on to question() puts the text into shown as well, so a question with a link
        // appears in both lists and also runs the hook.
        links << linkText + QLatin1Char(' ') + link.toString();
        return question(text, d);
    }
    std::optional<QString> password(const QString &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return false; }
    QStringList shown;
    QStringList links;
    std::function<void()> whileAsking;
};

// service is declared last because it is handed the other members: they exist before it is built
// and outlive it when the fixture is torn down.
class UpdateCheckTest : public ::testing::Test {
protected:
    // Worker results reach the service through the event loop.
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process, so an existing one is used.
        // QCoreApplication keeps references to argc and argv, hence the statics, which last as
        // long as it does.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "skw_app_tests";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    UpdateCheckTest()
    {
        writeFileBytes(siteDir.filePath(QStringLiteral("accounts.ini")), "");
        site = std::make_unique<GameSiteProcess>(QStringLiteral(SKW_GAMESITE), siteDir.path());
        // The port is known only once the process runs, so the addresses are filled in after
        // service has been built.
        servers.site = site->site();
        servers.status = QStringLiteral("127.0.0.1:%1").arg(site->statusPort);
        world.cfg.versionURL = site->site() + QStringLiteral("/skillwright/version.asp");
    }
    void serve(const char *name, const QByteArray &text) { writeFileBytes(siteDir.filePath(QLatin1String(name)), text); }
    // Lets the workers report; true when none is outstanding within 20 s.
    bool settle()
    {
        QElapsedTimer waited;
        waited.start();
        // Each round handles events for at most about 20 ms and then looks at the count and the
        // clock again, so a worker that never reports cannot hang the test.
        while (service.pending() > 0 && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return service.pending() == 0;
    }
    QStringList logLines() const
    {
        QStringList lines = log.lines();
        for (QString &line : lines)
            line = line.mid(20); // the time stamp
        return lines;
    }
    // What the site was asked for, one "METHOD TARGET" line each.
    QStringList siteRequests() const
    {
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(site->site() + QStringLiteral("/_control/requests"))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // deleteLater() only marks the reply for deletion by a later event loop pass, so reading
        // it in the next line is still valid.
        reply->deleteLater();
        return QString::fromUtf8(reply->readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    CharacterWorld world;
    QTemporaryDir siteDir;
    std::unique_ptr<GameSiteProcess> site;
    TServerSettings servers;
    TRunState state;
    TTextLog log;
    TmsgObj messages;
    TLogger logger;
    ScriptedPrompter prompter;
    UpdateCheckService service{world.cfg, state, servers, log, messages, world.database(), prompter, logger};
};

using UpdateCheckServiceTest = UpdateCheckTest;

TEST_F(UpdateCheckServiceTest, newerVersion_asksOnceAndDropsResultsWhileAsking)
{
    ASSERT_TRUE(site->running());
    serve("version.txt", "latestversion=9.0\nversioninfo=${site}/changes.html\nlocation=file:///etc/passwd\n");
    // Stays at -1 if the hook never runs, which the check for 1 below would show.
    int dropped = -1;
    prompter.whileAsking = [&] {
        EXPECT_TRUE(service.questionOpen());
        service.VersionCheck(true);
        // The second answer arrives and is handled while the question is open.
        QElapsedTimer waited;
        waited.start();
        // The check whose question is open still counts as pending. The second check raises the
        // count to 2, and the fall back to 1 means its answer has been handled; waiting for 0 here
        // would run into the time limit.
        while (service.pending() > 1 && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        dropped = service.pending();
    };
    service.VersionCheck(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(prompter.shown, QStringList{QStringLiteral(
                                  "a newer version (9.0) of the Skillwright is available, do you want to download it?")});
    EXPECT_EQ(prompter.links,
              QStringList{QStringLiteral("click here to view the changes %1/changes.html").arg(site->site())});
    EXPECT_EQ(logLines().count(QStringLiteral("[V] check for update: version 9.0 is available")), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(state.newerVersionFound);
    EXPECT_FALSE(service.questionOpen());

    // Once a newer version is known the hourly check stays quiet.
    world.cfg.checkForUpdatesRun = true;
    // TDateTime counts in days, so 2.0 / 24 is two hours, more than the hourly check needs to be
    // due. It is the known newer version that keeps Tick() from starting a worker.
    state.lastVersionCheck = TDateTime::now() - 2.0 / 24;
    service.Tick();
    EXPECT_EQ(service.pending(), 0);
}

TEST_F(UpdateCheckServiceTest, startupCheck_asksTheHomePageThenChecksWithTheStartFlag)
{
    ASSERT_TRUE(site->running());
    serve("version.txt", "latestversion=0.0.16.9\n");
    world.cfg.special.source = QStringLiteral("forum");
    // Set beforehand to show that StartupCheck() clears what an earlier run found.
    state.newerVersionFound = true;
    QElapsedTimer clock;
    clock.start();
    service.StartupCheck();
    EXPECT_LT(clock.elapsed(), 500) << "the start goes on at once";
    EXPECT_FALSE(state.newerVersionFound);
    // The check itself comes a second later.
    QTest::qWait(UpdateCheckService::kStartDelayMs + 200);
    ASSERT_TRUE(settle());
    const QStringList requests = siteRequests();
    ASSERT_GE(requests.size(), 2) << requests.join(u'\n').toStdString();
    // The order is part of the check: the home page comes first, then the version page with the
    // program version, the start flag and the configured source.
    EXPECT_EQ(requests.at(0), QStringLiteral("GET /"));
    EXPECT_EQ(requests.at(1), QStringLiteral("GET /skillwright/version.asp?version=%1&start=true&source=forum")
                                  .arg(QStringLiteral(SKW_VERSION)));
    EXPECT_TRUE(prompter.shown.isEmpty()) << "an automatic check that finds nothing says nothing";
    EXPECT_TRUE(logLines().contains(QStringLiteral("[V] check for SW update: your version is up-to-date")));

    world.cfg.checkForUpdatesStartup = false;
    service.StartupCheck();
    EXPECT_EQ(service.pending(), 0);
}

TEST_F(UpdateCheckServiceTest, motd_goesToThePanelOrTheDialog)
{
    ASSERT_TRUE(site->running());
    serve("motd.txt", "Patch day.");
    QStringList panel;
    QObject::connect(&service, &UpdateCheckService::motdChanged, [&](const QString &text) { panel << text; });
    world.cfg.TranquilityMOTD = true;
    service.Tick();
    ASSERT_TRUE(settle());
    EXPECT_EQ(panel, (QStringList{QStringLiteral("retrieving MOTD.."), QStringLiteral("Patch day.")}));
    EXPECT_TRUE(prompter.shown.isEmpty());
    service.Tick(); // not again within eight hours
    EXPECT_EQ(service.pending(), 0);
    // The server parameter is the host of servers.status without its port.
    EXPECT_TRUE(siteRequests().contains(QStringLiteral("GET /motd.asp?server=127.0.0.1")));

    world.cfg.TranquilityMOTD = false;
    // An explicit request is not held back by the eight hours. With the panel setting off, the
    // text goes to the prompter and the panel receives nothing, not even the progress line, so its
    // count stays at 2.
    service.RequestMotd();
    ASSERT_TRUE(settle());
    EXPECT_EQ(prompter.shown, QStringList{QStringLiteral("Patch day.")});
    EXPECT_EQ(panel.size(), 2);
}

} // namespace
