#include "mailservice.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "model/skillprocessor.h"
#include "notifications.h"
#include "prompter.h"
#include "storage/cfg.h"
#include "storage/inifile.h"
#include "storage/logger.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "peers.h"

namespace {
const TBaseSkillSet &database() {
    static const TBaseSkillSet *db = [] {
        auto *set = new TBaseSkillSet;
        TSkillprocessor(*set).LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
        return set;
    }();
    return *db;
}

class QuietPrompter final : public Prompter {
public:
    void error(const QString &text) override { boxes << text; }
    void warning(const QString &text) override { boxes << text; }
    void info(const QString &text) override { boxes << text; }
    bool question(const QString &, bool defaultAnswer) override { return defaultAnswer; }
    std::optional<QString> password(const QString &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return false; }
    QStringList boxes;
};

const QDateTime kStart(QDate(2024, 1, 10), QTime(12, 0));

// Characters training Gunnery to level 2, rules, and the service on a pinned clock.
struct Rules {
    QTemporaryDir dir;
    TCFG cfg;
    PinnedClock clock{kStart};
    QuietPrompter prompter;
    TTextLog actionLog;
    TLogger logger;
    MailService mail{cfg, prompter, actionLog};
    NotificationService service{cfg, mail, actionLog, logger};
    std::vector<std::unique_ptr<TCharacter>> owned;
    QList<const TCharacter *> characters;
    QList<TReminder> shown;
    int seconds = 0;

    Rules() {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        QObject::connect(&service, &NotificationService::reminderRequested, &service,
                         [this](const TReminder &r) { shown << r; });
    }
    TCharacter &add(const QString &name, qint64 secondsLeft) {
        owned.push_back(std::make_unique<TCharacter>(name, cfg, &database()));
        TCharacter &c = *owned.back();
        c.baseAttributes = {20, 20, 20, 20, 20};
        c.skills.PutSkill(QStringLiteral("Gunnery"), 250);
        c.SetTrainingSkill(QStringLiteral("Gunnery"));
        c.trainingToLevel = 2;
        c.trainingEnd = TDateTime::now() + secondsLeft / kSecondsPerDay;
        characters << &c;
        return c;
    }
    void rules(const QStringList &stored) {
        QStringList lines;
        for (qsizetype i = 0; i < stored.size(); ++i)
            lines << QString::number(i) + QLatin1Char('=') + stored.at(i);
        service.Load(lines, characters);
    }
    // One pass, `later` seconds after the previous one.
    void pass(int later, int serverState = 5) {
        seconds += later;
        clock.set(kStart.addSecs(seconds));
        service.CheckActionStatus(characters, serverState);
    }
    int logged(const QString &kind) const { return int(actionLog.lines().filter(kind).size()); }
};
} // namespace

TEST(Notifications, skillRulesFireOnceAtTheirOffset) {
    struct Case {
        const char *name;
        const char *rule;
        qint64 startLeft;
        QList<int> steps; // seconds between passes; the first pass is the silent one
        int firesAt;      // index of the pass that fires; -1: none
        int silent;       // silent(startup) lines
    };
    const QList<Case> cases{
        {"15 minutes before", "1,skill,message,-900,[],", 1000, {0, 50, 50, 50, 50}, 2, 0},
        {"started inside the window", "1,skill,message,-900,[],", 300, {0, 50, 50, 400}, -1, 1},
        {"upon completion", "1,skill,message,0,[],", 100, {0, 50, 49, 1, 50}, 3, 0},
        {"10 minutes after", "1,skill,message,600,[],", 0, {0, 300, 299, 1, 50}, 3, 0},
        {"not for this character", "1,skill,message,0,[Someone Else],", 10, {0, 50, 50}, -1, 0},
        {"switched off", "0,skill,message,0,[],", 10, {0, 50, 50}, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rules w;
        w.add(QStringLiteral("Ann Vale"), c.startLeft);
        w.add(QStringLiteral("Someone Else"), 1000000);
        w.rules({QString::fromUtf8(c.rule)});
        int firedAt = -1;
        for (int i = 0; i < c.steps.size(); ++i) {
            const qsizetype before = w.shown.size();
            w.pass(c.steps.at(i));
            if (w.shown.size() > before && firedAt < 0)
                firedAt = i;
        }
        EXPECT_EQ(firedAt, c.firesAt);
        EXPECT_EQ(w.shown.size(), c.firesAt >= 0 ? 1 : 0);
        EXPECT_EQ(w.logged(QStringLiteral("] event: ")), c.firesAt >= 0 ? 1 : 0);
        EXPECT_EQ(w.logged(QStringLiteral("] silent(startup): ")), c.silent);
        if (c.firesAt >= 0) {
            EXPECT_TRUE(w.actionLog.lines().first().endsWith(QStringLiteral(" [Ann Vale] event: ") +
                                                             w.service.rules().front()->description()));
        }
    }
}

TEST(Notifications, theNextLevelOfTheSameSkillFiresAgain) {
    Rules w;
    TCharacter &ann = w.add(QStringLiteral("Ann Vale"), 100);
    w.rules({QStringLiteral("1,skill,message,0,[],")});
    w.pass(0);
    w.pass(100);
    w.pass(10);
    EXPECT_EQ(w.shown.size(), 1);
    ann.trainingSkill->skillPoints = 1415; // level 2 reached
    ann.trainingToLevel = 3;
    ann.trainingEnd = TDateTime::now() + 50 / kSecondsPerDay;
    w.pass(60);
    w.pass(10);
    EXPECT_EQ(w.shown.size(), 2);
}

TEST(Notifications, serverRulesFireOnTheChangeToTheirState) {
    struct Case {
        const char *name;
        const char *rule;
        QList<std::pair<int, int>> passes; // seconds later, server state
        QList<int> firing;                 // indexes of the passes that fire
    };
    const QList<Case> cases{
        // Never on the start-up state 5; once per change to down; again after being up in between.
        {"server down",
         "1,serverdown,message,0,[],",
         {{0, 5}, {10, 0}, {10, 2}, {10, 2}, {10, 2}, {10, 0}, {10, 2}},
         {2, 6}},
        {"server up with a delay",
         "1,serverup,message,120,[],",
         {{0, 5}, {10, 0}, {60, 0}, {60, 0}, {60, 0}},
         {3}},
        {"starting", "1,serverstart,message,0,[],", {{0, 4}, {10, 4}, {10, 0}, {10, 4}}, {3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rules w;
        w.rules({QString::fromUtf8(c.rule)});
        QList<int> firing;
        for (int i = 0; i < c.passes.size(); ++i) {
            const qsizetype before = w.shown.size();
            w.pass(c.passes.at(i).first, c.passes.at(i).second);
            if (w.shown.size() > before)
                firing << i;
        }
        EXPECT_EQ(firing, c.firing);
        for (const TReminder &r : std::as_const(w.shown))
            EXPECT_EQ(r.text, QStringLiteral("no additional information available"));
    }
}

TEST(Notifications, reminderTextFollowsTrainingAndQueue) {
    Rules w;
    TCharacter &ann = w.add(QStringLiteral("Ann Vale"), 2000);
    TMyAction before;
    before.offset = -900;
    TMyAction upon;
    EXPECT_EQ(NotificationService::ReminderText(before, &ann),
              QStringLiteral("\r\ncharacter: Ann Vale\r\nskill: Gunnery\r\nlevel: 1\r\n"
                             "training time remaining: 33 mins, 20 secs\r\nno new skill queued\r\n"));
    // The training skill first in the queue: the step after it is the next one.
    ann.queue.SetTrainingStep(ann.trainingSkill);
    ann.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    ASSERT_EQ(ann.queue.count(), 2);
    EXPECT_EQ(NotificationService::ReminderText(upon, &ann),
              QStringLiteral("\r\ncharacter: Ann Vale\r\nskill: Gunnery\r\nlevel: 1\r\n"
                             "skill training complete!\r\nnext skill: Navigation\r\n"));
    ann.StopTraining();
    EXPECT_EQ(
        NotificationService::ReminderText(before, &ann),
        QStringLiteral(
            "\r\ncharacter: Ann Vale\r\nskill: NONE\r\nskill training complete!\r\nnext skill: Gunnery\r\n"));
    ann.queue.EmptyQueue(true);
    ann.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    EXPECT_TRUE(
        NotificationService::ReminderText(upon, &ann).endsWith(QStringLiteral("next skill: Navigation\r\n")));
    EXPECT_EQ(NotificationService::ReminderText(upon, nullptr),
              QStringLiteral("\r\nno character data available\r\n"));
}

TEST(Notifications, rulesSaveRenumberedAndTheIncidentCopyHidesRecipients) {
    Rules w;
    w.add(QStringLiteral("Ann Vale"), 100);
    w.rules({QStringLiteral("1,skill,email,-300,[Ann Vale,Gone],a@x.net,b@y.org"),
             QStringLiteral("0,serverdown,sound,0,[],/s/down.wav")});
    TIniFile ini(w.dir.filePath(QStringLiteral("out.ini")));
    for (const bool incident : {false, true}) {
        ini.EraseSection(QStringLiteral("action"));
        w.service.Write(ini, incident);
        EXPECT_EQ(ini.ReadString(QStringLiteral("action"), QStringLiteral("0"), QString()),
                  QStringLiteral("1,skill,email,-300,[Ann Vale],") +
                      (incident ? TMyAction::kRemovedAddress : QStringLiteral("a@x.net,b@y.org")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("action"), QStringLiteral("1"), QString()),
                  QStringLiteral("0,serverdown,sound,0,[],/s/down.wav"));
    }
}

TEST(Notifications, mailRuleSendsTheReminderAndLogsAFailure) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "skw_app_tests";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    SmtpPeer smtp;
    ASSERT_GT(smtp.port(), 0);
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "sent" : "refused");
        Rules w;
        w.cfg.SMTP.host = QStringLiteral("127.0.0.1");
        w.cfg.SMTP.port = reachable ? smtp.port() : unusedLoopbackPort();
        w.add(QStringLiteral("Ann Vale"), 30);
        w.rules({QStringLiteral("1,skill,email,0,[],pilot@example.net")});
        w.pass(0);
        w.pass(40);
        EXPECT_EQ(w.logged(QStringLiteral("] event: ")), 1);
        // The outcome comes back through the event loop.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (reachable ? !smtp.messages().isEmpty() : w.logged(QStringLiteral("smtp error")) > 0)
                loop.quit();
        });
        poll.start(50);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(DeliveryJobs().WaitForWorkers(10000));
        QCoreApplication::processEvents();
        if (reachable) {
            ASSERT_EQ(smtp.messages().size(), 1);
            const QJsonObject m = smtp.messages().first();
            EXPECT_EQ(m[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
                      QStringLiteral("Skill Training Reminder"));
            EXPECT_TRUE(m[QStringLiteral("text")].toString().startsWith(
                QStringLiteral("\r\ncharacter: Ann Vale\r\n")));
            EXPECT_EQ(w.logged(QStringLiteral("smtp error")), 0);
        } else {
            EXPECT_EQ(w.logged(QStringLiteral("[system] smtp error: ")), 1);
        }
        EXPECT_TRUE(w.prompter.boxes.isEmpty());
    }
}
