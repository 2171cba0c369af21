// The update cycle against the simulated game site: what is stored, read, reported and retried, and
// the scheduler's decisions on a pinned clock.

#include "retrieval/accounts.h"
#include "retrieval/httpthread.h"
#include "retrieval/threadlist.h"
#include "retrieval/updatescheduler.h"
#include "storage/secure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "gamesiteprocess.h"
#include <QRegularExpression>
#include <QTimer>

#include "../model/characterworld.h"

namespace {

// Threads, timers and event loops need one application object for the whole process. Everything is
// static because QCoreApplication refers to argc and argv for its whole life.
void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "skw_retrieval_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

using GameSite = ExampleGameSite;

// The two characters of the example site. The same numbers appear as text in the fault options and
// the example paths below, so they must be changed together.
constexpr qint32 kKaelen = 90211436;
constexpr qint32 kIrsa = 90211437;

// An application folder with one account and every callback recorded. The clock is not pinned:
// the site stamps its training times from the real clock.
class UpdateCycleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    // The folders are loaded after the application folder is set, and the snapshot is refreshed
    // once the short time-out is in place, before any accounts exist. The time-out is kept small
    // because one failure case has to sit through a first request and three retries.
    void SetUp() override
    {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        cfg.LoadFolders();
        cfg.HTTPtimeOut = 1;
        cfg.refreshSnapshot();
        freshAccounts();
    }

    // Replaces the accounts and connects the recording callbacks again. The old object is told to
    // shut down first, so that it drops late results and starts nothing more. Pointers to its
    // accounts and characters are invalid afterwards.
    void freshAccounts()
    {
        if (accounts)
            accounts->shuttingDown = true;
        accounts = std::make_unique<TAccounts>(cfg, CharacterWorld::database());
        accounts->registry = &registry;
        // The callbacks write to the fixture's own lists, which is how the tests see what would
        // otherwise go to the windows.
        accounts->onConnectionLog = [this](const QString &line) { log << line; };
        accounts->onInformation = [this](const QString &text) { information << text; };
        accounts->onStatusCharacters = [this](const QString &text) { panel = text; };
        accounts->onError = [this](const QString &, const QString &message, TAccount *, const QString &context) {
            errors << context + QLatin1Char('|') + message;
        };
        // No real timer exists in these tests; the flag only records the last request to stop or
        // start it.
        accounts->stopUpdateTimer = [this] { timerRunning = false; };
        accounts->startUpdateTimer = [this] { timerRunning = true; };
        accounts->onUpdateFinished = [this] { loop.quit(); };
    }

    // The order matters: first no new work may start, then running threads are asked to stop, then
    // they are waited for. Waiting first could catch a chain that keeps starting requests.
    void TearDown() override
    {
        accounts->shuttingDown = true;
        registry.RequestStop();
        EXPECT_TRUE(registry.WaitForWorkers(10000));
    }

    // The password is handed over enciphered, and the last argument enables the account. The
    // reference belongs to the accounts object and does not survive freshAccounts().
    TAccount &pilot(const QString &password = QStringLiteral("hunter2"))
    {
        return *accounts->AddAccount(QStringLiteral("pilot"), TSecure().Encipher(password), false, true);
    }

    // Runs the interface thread until the chain has finished, counting the ticks of a 100 ms timer.
    void runCycle(const std::function<bool()> &start)
    {
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [this] { ++ticks; });
        tick.start(100);
        // Ends a hanging cycle after 60 seconds; the check for UpdateBusy() below then reports it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(start());
        // A chain that finished within start() has already called quit(), which does nothing
        // before exec(). Entering the loop anyway would wait for the 60 second limit.
        if (accounts->UpdateBusy())
            loop.exec();
        elapsedMs = clock.elapsed();
        EXPECT_FALSE(accounts->UpdateBusy());
    }

    // Compares only the end, because each line begins with the time it was written.
    bool logged(const QString &tail) const
    {
        for (const QString &line : log) {
            if (line.endsWith(tail))
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    TCFG cfg;
    TMyThreadList registry;
    // Declared after cfg and registry, both of which it refers to, so it is destroyed before them.
    std::unique_ptr<TAccounts> accounts;
    QEventLoop loop;
    QStringList log;
    QStringList information;
    QStringList errors;
    QString panel;
    bool timerRunning = true;
    int ticks = 0;
    qint64 elapsedMs = 0;
};

// Only the account is set up beforehand; both characters must come from the site's answer.
TEST_F(UpdateCycleTest, manualUpdate_storesStampedDocumentsAndReadsThemIntoTheCharacters)
{
    GameSite site;
    ASSERT_TRUE(site.running());
    accounts->servers = site.servers;
    TAccount &account = pilot();
    runCycle([this] { return accounts->ManualUpdate(); });

    ASSERT_EQ(account.characters().size(), 2u);
    for (const qint32 id : {kKaelen, kIrsa}) {
        const TCharacter *c = account.FindCharacterByID(id);
        ASSERT_NE(c, nullptr) << id;
        // Both documents must have reached the disk with the update's time stamp in them, since a
        // restart reads them from there.
        for (const QString &file : {c->sheetFile, c->trainingFile}) {
            const QByteArray stored = readFileBytes(file);
            EXPECT_TRUE(stored.contains("<characterManager>")) << file.toStdString();
            EXPECT_TRUE(stored.contains("<UpdateTime>")) << file.toStdString();
        }
        EXPECT_EQ(c->sheetFile, cfg.XMLDir() + QString::number(id) + QStringLiteral(".xml"));
        EXPECT_EQ(c->sheetText, readFileBytes(c->sheetFile));
        EXPECT_TRUE(c->valid);
        EXPECT_GT(c->totalSkillPoints, 0);
        // A history line has the form key=value, and the part after "=" must equal the balance
        // read from the same sheet.
        ASSERT_EQ(c->iskHistory.size(), 1) << "one line per sheet";
        EXPECT_EQ(c->iskHistory.first().section(u'=', 1).toLongLong(), c->isk);
        EXPECT_GT(c->isk, 0);
        if (!c->trainingSkill) {
            EXPECT_EQ(c->spHistory.size(), 2);
        }
        EXPECT_TRUE(QFileInfo::exists(cfg.PortraitDir() + QString::number(id) + QStringLiteral(".jpg")));
    }
    const TCharacter *kaelen = account.FindCharacterByID(kKaelen);
    ASSERT_NE(kaelen->trainingSkill, nullptr);
    EXPECT_EQ(kaelen->trainingSkill->BaseName(), u"Afterburner");
    EXPECT_GT(account.FindCharacterByID(kIrsa)->isk, 0);

    // The list answer is the first character's sheet: used at once, the other one is requested.
    EXPECT_TRUE(logged(QStringLiteral("[+] pilot - using available XML for Kaelen Vosk")));
    EXPECT_TRUE(logged(QStringLiteral("[+] pilot - retrieving Skill XML for Irsa Tavonen")));
    EXPECT_TRUE(logged(QStringLiteral("[.] pilot - character Irsa Tavonen done")));
    EXPECT_TRUE(logged(QStringLiteral(" [ ] manual update started")));
    // The panel shows one status character per account, and "." is the one left after success.
    EXPECT_EQ(panel, u".");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The connection log must not show the password in plain text.
    EXPECT_FALSE(log.join(u'\n').contains(QLatin1String("hunter2")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\[")).match(log.first()).hasMatch());
    // Manual mode: the status handler leaves the timer alone once the loop has stopped it.
    EXPECT_FALSE(timerRunning);
}

// One row is a set of faults for the site, the password to log in with, and the traces the cycle
// must leave behind.
struct FailureCase {
    const char *name;
    QStringList faults;
    const char *password;
    QStringList expectedTails; // parts of connection-log lines, in this order
    char finalCharacter;       // 0: the other character's chain may end last
    const char *information;   // empty: none
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateFailureTest : public UpdateCycleTest, public ::testing::WithParamInterface<FailureCase> {};

// Each row runs a full manual update against a site with its faults switched on; the default
// password is the one the site accepts.
TEST_P(UpdateFailureTest, statusesAndRetries_followTheTable)
{
    const FailureCase &c = GetParam();
    GameSite site(c.faults);
    ASSERT_TRUE(site.running());
    accounts->servers = site.servers;
    TAccount &account = pilot(QLatin1String(c.password));
    runCycle([this] { return accounts->ManualUpdate(); });

    // The search only moves forward, so the expected parts must occur in the given order, with
    // other lines allowed between them. That leaves room for the other character's chain, whose
    // lines may be mixed in.
    qsizetype from = 0;
    for (const QString &tail : c.expectedTails) {
        while (from < log.size() && !log[from].contains(tail))
            ++from;
        ASSERT_LT(from, log.size()) << "missing in order: " << tail.toStdString() << "\n"
                                    << log.join(u'\n').toStdString();
    }
    // With 0 the last status depends on which of the two chains ends later, so it is not checked.
    if (c.finalCharacter) {
        EXPECT_EQ(account.statusCharacter, c.finalCharacter);
    }
    // An empty text in the table means that no message may appear, not that an empty one is
    // expected.
    EXPECT_EQ(information, *c.information ? QStringList{QLatin1String(c.information)} : QStringList());
    // One tick at least every 300 ms: the interface thread never waited on the site.
    EXPECT_GE(ticks, int(elapsedMs / 300));
}

// The query limits the fault to Irsa Tavonen's sheet, so the list and the other character are
// answered normally.
const QString kStall = QStringLiteral("stall,path=/character/xml.asp,query=characterID=90211437");

// A stalled sheet is asked for once and then retried three times before the account ends with 'T',
// and a corrupt one also reaches retry 3. Without the query part a fault hits the list request as
// well. Only the wrong password produces a message for the user, because only the user can correct
// it.
INSTANTIATE_TEST_SUITE_P(
    Site, UpdateFailureTest,
    ::testing::Values(
        FailureCase{"wrongPassword", {}, "wrong",
                    {QStringLiteral("[A] pilot - got account (connected)"),
                     QStringLiteral("[!] pilot - login failed for account pilot")},
                    '!', "invalid login for account pilot! enter correct details, or disable account"},
        FailureCase{"listStalls", {QStringLiteral("stall,path=/character/xml.asp")}, "hunter2",
                    {QStringLiteral("[>] pilot - connecting"), QStringLiteral("[T] pilot - timed out")}, 'T', ""},
        FailureCase{"sheetStalls", {kStall}, "hunter2",
                    {QStringLiteral("[R] pilot - [Irsa Tavonen] request timed out, retrying 1"),
                     QStringLiteral("[R] pilot - [Irsa Tavonen] request timed out, retrying 2"),
                     QStringLiteral("[R] pilot - [Irsa Tavonen] request timed out, retrying 3"),
                     QStringLiteral("[T] pilot - timed out")},
                    'T', ""},
        FailureCase{"sheetCorrupt", {QStringLiteral("corrupt,byte=1,path=/character/xml.asp,query=characterID=90211437")},
                    "hunter2",
                    {QStringLiteral("[R] pilot - [Irsa Tavonen] invalid character(s) in XML, retrying 3"),
                     QStringLiteral("[#] pilot - invalid character(s) in XML")},
                    0, ""},
        FailureCase{"sheetHttpError", {QStringLiteral("http,code=500,path=/character/xml.asp,query=characterID=90211437")},
                    "hunter2",
                    {QStringLiteral("[H] pilot - HTTP error: [Irsa Tavonen] http://127.0.0.1:")},
                    0, ""},
        FailureCase{"siteDisabled", {QStringLiteral("disabled,path=/character/xml.asp")}, "hunter2",
                    {QStringLiteral("[!] pilot - error: Playerwebsite Temporarily Disabled")}, '!', ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateCycleTest, errorAnswer_keepsTheLastGoodDocumentAndMarksTheCharacterDue)
{
    // The site's documents as it answers them: the training ends 4.3 hours from now.
    const QByteArray end = QDateTime::currentDateTimeUtc().addSecs(15480).toString(u"dd/MM/yyyy hh:mm:ss").toLatin1();
    // The training document on disk holds a placeholder that the site fills in when it answers.
    // Here it is read directly, so the test fills it in: 15480 s / 3600 = 4.3 hours, which keeps
    // the training running throughout.
    const QByteArray good[2] = {
        readFileBytes(QStringLiteral(SKW_GAMESITE_EXAMPLE "/characters/90211436/sheet.xml")),
        readFileBytes(QStringLiteral(SKW_GAMESITE_EXAMPLE "/characters/90211436/training.xml"))
            .replace("${now+15480}", end),
    };
    // Covers both forms of an error answer, a bare error element and one inside an eveapi
    // document, and both targets, since the flag says whether the answer was meant as the training
    // document or as the sheet.
    const struct {
        const char *answer;
        bool training;
        const char *logged;
    } cases[] = {
        {"<error>Not your Character</error>", false, "[!] pilot - error: [Kaelen Vosk] Not your Character"},
        {"<error>Not your Character</error>", true, "[!] pilot - error: [Kaelen Vosk] Not your Character"},
        {"<?xml version=\"1.0\"?><eveapi><error code=\"105\">Invalid characterID.</error></eveapi>", false,
         "[!] pilot - error: [Kaelen Vosk] Invalid characterID."},
        {"<error>Access Denied</error>", true, "[!] pilot - error: [Kaelen Vosk] Access Denied"},
    };
    writeFileBytes(cfg.PortraitDir() + QString::number(kKaelen) + QStringLiteral(".jpg"), "jpeg");
    for (const auto &c : cases) {
        // The previous case leaves its character marked as refused, so each case starts with new
        // accounts and must fetch the character again.
        freshAccounts();
        log.clear();
        TCharacter *kaelen = pilot().AddCharacter(QStringLiteral("Kaelen Vosk"), kKaelen);
        // Both files must be in place before loadSkills(), which fills the character from them.
        writeFileBytes(kaelen->sheetFile, good[0]);
        writeFileBytes(kaelen->trainingFile, good[1]);
        kaelen->loadSkills();
        // These copies are taken before the answer arrives and are what the comparisons below rest
        // on.
        const QByteArray sheetOnDisk = readFileBytes(kaelen->sheetFile);
        const QByteArray trainingOnDisk = readFileBytes(kaelen->trainingFile);
        const QByteArray sheetText = kaelen->sheetText;
        const QByteArray trainingText = kaelen->trainingText;
        const qint64 points = kaelen->TotalSkillPoints();
        ASSERT_GT(points, 0);
        ASSERT_NE(kaelen->trainingSkill, nullptr);

        // The transfer itself succeeded, as kDone says; the refusal is only in the text. The
        // result names its character by number and its account by user name, so no thread or site
        // is needed.
        accounts->HandleResult(THTTPResult{kKaelen, c.answer, c.training, THTTPthread::kDone,
                                           QStringLiteral("http://127.0.0.1:1/character/xml.asp"), QString(),
                                           QStringLiteral("pilot")});
        EXPECT_EQ(readFileBytes(kaelen->sheetFile), sheetOnDisk) << c.answer;
        EXPECT_EQ(readFileBytes(kaelen->trainingFile), trainingOnDisk) << c.answer;
        EXPECT_EQ(kaelen->sheetText, sheetText) << c.answer;
        EXPECT_EQ(kaelen->trainingText, trainingText) << c.answer;
        EXPECT_EQ(kaelen->TotalSkillPoints(), points) << c.answer;
        EXPECT_NE(kaelen->trainingSkill, nullptr) << c.answer;
        // Good data stays, but the character no longer counts as valid and its cache counts as
        // expired, so the next update asks again.
        EXPECT_FALSE(kaelen->valid) << c.answer;
        EXPECT_TRUE(kaelen->CacheExpired()) << c.answer;
        // A refusal is final for this cycle: no retry is under way.
        EXPECT_FALSE(accounts->UpdateBusy()) << c.answer;
        EXPECT_TRUE(logged(QLatin1String(c.logged))) << c.answer << "\n" << log.join(u'\n').toStdString();

        // A restart reads the kept documents.
        TCharacter again(QString(), cfg, &CharacterWorld::database());
        // This character stands outside any account, so its two paths are set by hand to the files
        // the refusal must have left intact.
        again.LoadFromSettings(QStringLiteral("Kaelen Vosk"));
        again.sheetFile = kaelen->sheetFile;
        again.trainingFile = kaelen->trainingFile;
        again.loadSkills();
        EXPECT_EQ(again.skills.count(), kaelen->skills.count()) << c.answer;
        // The refusal was marked on the object only. The files say nothing of it, so the character
        // read back from them is valid.
        EXPECT_TRUE(again.valid) << c.answer;
    }
}

// A refusal, even from a passing fault, must not stop the updates: "Retrieve Skill Data" asks again.
TEST_F(UpdateCycleTest, refusedSheet_isRequestedAgainByTheNextUpdate)
{
    // Three updates follow: a good one, one in which a single character is refused, and a good one
    // again. Each has its own site, so the servers have to be set before each run.
    TAccount &account = pilot();
    {
        GameSite site;
        ASSERT_TRUE(site.running());
        accounts->servers = site.servers;
        runCycle([this] { return accounts->ManualUpdate(); });
    }
    TCharacter *irsa = account.FindCharacterByID(kIrsa);
    ASSERT_NE(irsa, nullptr);
    // The state after the good update is what the refused one must leave unchanged.
    const QByteArray sheet = readFileBytes(irsa->sheetFile);
    const qint64 points = irsa->TotalSkillPoints();
    ASSERT_TRUE(irsa->valid);

    {
        // The fault names Irsa Tavonen's number only; the other character is not refused.
        GameSite refusing({QStringLiteral("denied,path=/character/xml.asp,query=characterID=90211437")});
        ASSERT_TRUE(refusing.running());
        accounts->servers = refusing.servers;
        irsa->sheetCacheTime = -1; // the account is due
        runCycle([this] { return accounts->ManualUpdate(); });
    }
    EXPECT_FALSE(irsa->valid);
    EXPECT_EQ(readFileBytes(irsa->sheetFile), sheet);
    EXPECT_EQ(irsa->TotalSkillPoints(), points);
    EXPECT_TRUE(logged(QStringLiteral("[!] pilot - error: [Irsa Tavonen] Access Denied")))
        << log.join(u'\n').toStdString();

    // Nothing else has expired: the refused character alone makes the account due.
    log.clear();
    GameSite site;
    ASSERT_TRUE(site.running());
    accounts->servers = site.servers;
    runCycle([this] { return accounts->ManualUpdate(); });
    EXPECT_TRUE(irsa->valid);
    // The first update logged the same line. The log was cleared before the last run, so the line
    // found here can only come from the new request.
    EXPECT_TRUE(logged(QStringLiteral("[.] pilot - character Irsa Tavonen done"))) << log.join(u'\n').toStdString();
}

// The first failure is the unreadable document itself; the requests made because of it then fail
// too, as no site was started. All of them draw on the same count of three retries.
TEST_F(UpdateCycleTest, unreadableDocument_isRequestedAgainUntilTheRetriesAreUsed)
{
    accounts->servers.site = QStringLiteral("http://127.0.0.1:1");
    TAccount &account = pilot();
    account.AddCharacter(QStringLiteral("Kaelen Vosk"), kKaelen);
    writeFileBytes(cfg.PortraitDir() + QString::number(kKaelen) + QStringLiteral(".jpg"), "jpeg");
    // The other character's training document, handed in below as if it were Kaelen Vosk's.
    const QByteArray other =
        readFileBytes(QStringLiteral(SKW_GAMESITE_EXAMPLE "/characters/90211437/training.xml"));
    // The start hands in a finished result instead of requesting one. The retry that follows makes
    // the accounts busy, so runCycle() waits until the chain gives up.
    runCycle([&] {
        accounts->HandleResult(THTTPResult{kKaelen, other, true, THTTPthread::kDone, QStringLiteral("[internal XML]"),
                                           QString(), QStringLiteral("pilot")});
        return true;
    });
    // The count goes on across different causes: retry 1 is due to the parsing error, 2 and 3 to
    // the failed requests, and only then does the fatal line appear.
    qsizetype from = 0;
    for (const QString &part : {QStringLiteral("[R] pilot - [Kaelen Vosk] error parsing character data, retrying 1"),
                                QStringLiteral("[R] pilot - [Kaelen Vosk] exception, retrying 2"),
                                QStringLiteral("[R] pilot - [Kaelen Vosk] exception, retrying 3"),
                                QStringLiteral(", FATAL:max retries used. error[")}) {
        while (from < log.size() && !log[from].contains(part))
            ++from;
        ASSERT_LT(from, log.size()) << part.toStdString() << "\n" << log.join(u'\n').toStdString();
    }
    EXPECT_EQ(account.statusCharacter, 'X');
    // Recorded errors have the form context|message, so this checks where the first error was
    // raised.
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("THTTPData(1)|"))) << errors.join(u'\n').toStdString();
}

// Results that arrive during shutdown are still answered with a status, so the account ends as
// done instead of appearing to be in progress. The two calls together log exactly one line.
TEST_F(UpdateCycleTest, shuttingDown_dropsResultsAndStartsNothing)
{
    TAccount &account = pilot();
    account.AddCharacter(QStringLiteral("Kaelen Vosk"), kKaelen);
    accounts->shuttingDown = true;
    accounts->HandleResult(THTTPResult{kKaelen, "<charactersheet/>", false, THTTPthread::kDone, QString(), QString(),
                                       QStringLiteral("pilot")});
    accounts->StartUpdate(account, false);
    EXPECT_FALSE(accounts->UpdateBusy());
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(account.statusText, u"character [Kaelen Vosk] application is shutting down.. done");
    EXPECT_EQ(account.statusCharacter, '.');
}

// The account has no password, so each tick has to ask for one. A cancelled question must not end
// the automatic updates.
TEST_F(UpdateCycleTest, askForPasswordCancelled_keepsTheTimerRunningAndAsksAgainAtTheNextTick)
{
    cfg.AskForPassword = true;
    cfg.UpdateMode = TUpdateMode::Smart;
    accounts->AddAccount(QStringLiteral("pilot"), QString(), false, true);
    QStringList asked;
    // Returning no value stands for the cancelled dialog, while an empty text would be an answer.
    accounts->onAskPassword = [&asked](const QString &user) -> std::optional<QString> {
        asked << user;
        return std::nullopt;
    };
    // Two ticks are needed: the first shows that the timer is started again, the second that the
    // cancelled question is not remembered. The number of questions must equal the number of
    // ticks.
    for (int tick = 1; tick <= 2; ++tick) {
        EXPECT_FALSE(accounts->UpdateLoop(true)) << tick;
        EXPECT_TRUE(timerRunning) << tick;
        EXPECT_TRUE(log.last().endsWith(QStringLiteral("[*] timer re-enabled"))) << log.join(u'\n').toStdString();
        EXPECT_EQ(asked.size(), tick);
    }
    EXPECT_EQ(asked.first(), u"pilot");
    EXPECT_FALSE(accounts->UpdateBusy());
}

// The scheduler on a pinned clock.

struct SchedulerCase {
    const char *name;
    bool enabled;
    bool fresh;             // the character's cache has not expired
    double trainingEndsIn;  // hours from now; 0: not training
    double otherEndedAgo;   // hours; a second character whose training ended then; 0: none
    double markedAgo;       // hours; 0: never marked
    bool allowed;
    const char *logged;     // empty: nothing logged
};

void PrintTo(const SchedulerCase &c, std::ostream *os)
{
    *os << c.name;
}

class SchedulerTest : public ::testing::TestWithParam<SchedulerCase> {};

// Builds the account's state from the row, then asks for one account and for all accounts. With a
// single account both answers must agree.
TEST_P(SchedulerTest, decision_isLoggedWithTheUserName)
{
    const SchedulerCase &p = GetParam();
    CharacterWorld world;
    TAccounts accounts(world.cfg, world.database());
    TAccount *account = accounts.AddAccount(QStringLiteral("pilot"), QString(), false, p.enabled);
    TCharacter *c = account->AddCharacter(QStringLiteral("Kaelen Vosk"), kKaelen);
    // This is the pinned time, noon on 3 March 2008, as the expected log lines show. All spans
    // below are measured from it.
    const TDateTime now = TDateTime::now();
    // All three documents need a running cache time; one that has expired would be enough to make
    // the character due. The sheet is also present, both in memory and on disk.
    if (p.fresh) {
        c->sheetCacheTime = c->trainingCacheTime = c->implantCacheTime = 3600000;
        c->lastUpdate = now;
        c->sheetText = "<charactersheet/>";
        writeFileBytes(c->sheetFile, c->sheetText);
    }
    if (p.trainingEndsIn != 0) {
        // TDateTime counts in days, so hours are divided by 24: 2 hours are 2 / 24 of a day.
        c->trainingSkill = c->SetSkillPoints(QStringLiteral("Afterburner"), 1000);
        ASSERT_NE(c->trainingSkill, nullptr);
        c->trainingEnd = now + p.trainingEndsIn / 24;
    }
    // The second character gets only an end time in the past and no skill in training, which is
    // how a finished training looks to the scheduler here.
    if (p.otherEndedAgo != 0)
        account->AddCharacter(QStringLiteral("Irsa Tavonen"), kIrsa)->trainingEnd = now - p.otherEndedAgo / 24;

    QStringList log;
    accounts.scheduler.onLog = [&log](const QString &line) { log << line; };
    // Marks the account at an earlier time and then returns to noon. With 0.5 the clock goes back
    // 1800 s, so the mark is made at 11:30.
    if (p.markedAgo != 0) {
        world.clock.set(CharacterWorld::noon().addSecs(qint64(-p.markedAgo * 3600)));
        accounts.scheduler.MarkUpdated(*account);
        world.clock.set(CharacterWorld::noon());
        ASSERT_EQ(log.size(), 1);
        // Skips the 19 characters of date and time and the space after them. Taking the line out
        // leaves the log empty for the decision lines counted below.
        EXPECT_EQ(log.takeFirst().mid(20), u"[@] MUX(pilot) updated");
    }
    EXPECT_EQ(accounts.scheduler.IsUpdateAllowed(*account), p.allowed);
    EXPECT_EQ(accounts.scheduler.AnyUpdateAllowed(accounts), p.allowed);
    // Each of the two questions logs its decision, hence two lines. The first is compared in full,
    // with the pinned time.
    if (*p.logged) {
        ASSERT_EQ(log.size(), 2);
        EXPECT_EQ(log[0], QStringLiteral("03/03/2008 12:00:00 [@] ") + QLatin1String(p.logged));
    } else {
        EXPECT_TRUE(log.isEmpty());
    }
}

// A running training means that no update is needed, unless another character's training has
// already ended, as in the fourth row. A mark half an hour old denies the update and one slightly
// over an hour old no longer does. A disabled account is refused without a log line.
INSTANTIATE_TEST_SUITE_P(
    Decisions, SchedulerTest,
    ::testing::Values(
        SchedulerCase{"neverMarked", true, false, 0, 0, 0, true, "MUX(pilot) update allowed"},
        SchedulerCase{"cacheNotExpired", true, true, 0, 0, 0, false, "MUX(pilot) no expired cache objects"},
        SchedulerCase{"trainingRunning", true, false, 2, 0, 0, false, "MUX(pilot) no update needed"},
        SchedulerCase{"anotherTrainingEnded", true, false, 2, 0.5, 0, true, "MUX(pilot) update allowed"},
        SchedulerCase{"withinTheHour", true, false, 0, 0, 0.5, false, "MUX(pilot) deny"},
        SchedulerCase{"anHourPassed", true, false, 0, 0, 1.01, true, "MUX(pilot) update allowed"},
        SchedulerCase{"disabled", false, false, 0, 0, 0, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Samples one status of each kind. The bar text may put the name in brackets, show the given text
// alone, or be empty. A status character of 0 differs from a blank: the blank is a character of
// its own, and 0 is none.
TEST(UpdateStatus, table_givesTextsCharactersAndSteps)
{
    EXPECT_EQ(TAccounts::StatusText(6, QStringLiteral("Kaelen Vosk")), u"character Kaelen Vosk done");
    EXPECT_EQ(TAccounts::StatusBarText(13, QStringLiteral("pilot")), u"login failed (pilot)");
    EXPECT_EQ(TAccounts::StatusBarText(9, QStringLiteral("invalid login")), u"invalid login");
    EXPECT_EQ(TAccounts::StatusBarText(1, QStringLiteral("pilot")), u"");
    EXPECT_EQ(TAccounts::StatusCharacter(16), ' ');
    EXPECT_EQ(TAccounts::StatusCharacter(21), 0);
    EXPECT_TRUE(TAccounts::EndsStep(17));
    EXPECT_FALSE(TAccounts::EndsStep(14));
}

} // namespace
