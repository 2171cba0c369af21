/*
 * Drives NotificationService through its rules for skill training, queue end and server state,
 * with time under the test's control. A Rules fixture is filled in a fixed order: add characters,
 * load rules from their stored text, then call pass(), which moves the pinned clock and runs one
 * check. The first pass is the silent one: a rule already due then is logged at most as
 * silent(startup) and not shown. Later firings reach the test through the reminderRequested signal
 * and the action log, and the last test follows them on to a local SMTP peer.
 */
#include "mailservice.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "model/queuehealth.h"
#include "notifications.h"
#include "recordingprompter.h"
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

const QDateTime kStart(QDate(2024, 1, 10), QTime(12, 0));

// Characters training Gunnery to level 2, rules, and the service on a pinned clock.
struct Rules {
    // Declared first, so it is destroyed last and the folder outlives the objects whose settings
    // point into it.
    QTemporaryDir dir;
    TCFG cfg;
    // Must be in place before add() is called, since training ends are computed from
    // TDateTime::now().
    PinnedClock clock{kStart};
    RecordingPrompter prompter;
    TTextLog actionLog;
    TLogger logger;
    MailService mail{cfg, prompter, actionLog};
    NotificationService service{cfg, mail, actionLog, logger};
    // Holds the characters by pointer so that their addresses stay valid when the vector grows;
    // the characters list and the references returned by add() depend on that.
    std::vector<std::unique_ptr<TCharacter>> owned;
    QList<const TCharacter *> characters;
    QList<TReminder> shown;
    int seconds = 0;

    Rules() {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        // The lambda keeps a pointer to this fixture, so a Rules object must stay where it was
        // constructed.
        QObject::connect(&service, &NotificationService::reminderRequested, &service,
                         [this](const TReminder &r) { shown << r; });
    }
    // Each character has 250 skill points in Gunnery, which is level 1, and trains towards level
    // 2. Equal attributes of 20 give the 30 skill points a minute on which the queue times below
    // rest.
    TCharacter &add(const QString &name, qint64 secondsLeft) {
        owned.push_back(std::make_unique<TCharacter>(name, cfg, &ShippedSkills()));
        TCharacter &c = *owned.back();
        c.baseAttributes = {20, 20, 20, 20, 20};
        c.skills.PutSkill(QStringLiteral("Gunnery"), 250);
        c.SetTrainingSkill(QStringLiteral("Gunnery"));
        c.trainingToLevel = 2;
        // Date values count in days, so seconds are divided by the seconds of a day before they
        // are added.
        c.trainingEnd = TDateTime::now() + secondsLeft / kSecondsPerDay;
        characters << &c;
        return c;
    }
    // Turns the rules into the "0=...", "1=..." lines of a settings section. Call it after add(),
    // because Load is given the characters known at that moment.
    void rules(const QStringList &stored) {
        QStringList lines;
        for (qsizetype i = 0; i < stored.size(); ++i)
            lines << QString::number(i) + QLatin1Char('=') + stored.at(i);
        service.Load(lines, characters);
    }
    // One pass, `later` seconds after the previous one.
    void pass(int later, int serverState = 5) {
        // Steps are summed up from kStart, so pass(0) checks again at the same second and the
        // clock does not move on between passes.
        seconds += later;
        clock.set(kStart.addSecs(seconds));
        service.CheckActionStatus(characters, serverState);
    }
    // Counts lines containing the given text anywhere. Callers put the closing bracket of the
    // line's tag in front, as in "] event: ", to match the kind of entry and not its description.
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
    // The offset in a rule is in seconds relative to the end of training. With 1000 s left and
    // -900, the limit lies at 100 s; the passes fall at 0, 50 and 100 s, so index 2 fires. With 0
    // s left and 600, they fall at 0, 300, 599 and 600 s, so index 3 fires, not the one a second
    // earlier.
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
        // Gives the name used in one rule's filter a real character. Its training ends far beyond
        // the passes, so it cannot cause a reminder itself.
        w.add(QStringLiteral("Someone Else"), 1000000);
        w.rules({QString::fromUtf8(c.rule)});
        int firedAt = -1;
        for (int i = 0; i < c.steps.size(); ++i) {
            const qsizetype before = w.shown.size();
            w.pass(c.steps.at(i));
            // Keeps the first firing pass; the count of shown reminders below catches a second
            // one.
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
    // The clock stands at 110 s, so the new training ends at 160 s. The pass at 170 s shows the
    // second reminder, and the one at 180 s must not repeat it.
    ann.trainingSkill->skillPoints = 1415; // level 2 reached
    ann.trainingToLevel = 3;
    ann.trainingEnd = TDateTime::now() + 50 / kSecondsPerDay;
    w.pass(60);
    w.pass(10);
    EXPECT_EQ(w.shown.size(), 2);
}

// Seconds until the character's queue ends, as the rule sees it.
qint64 queueLeft(const TCharacter &c) {
    // Uses the same calculation as the service's queue health, so the assertions on it confirm the
    // intended starting times before a pass relies on them.
    return QueueHealthOf(c.queue, c.IsTrainingNow()).secondsLeft;
}

TEST(Notifications, queueRuleFiresOnceUntilTheQueueIsExtended) {
    Rules w;
    // Ann trains Gunnery 2 (3000 s left); Navigation 1 (250 SP at 30 SP a minute) waits after it.
    TCharacter &ann = w.add(QStringLiteral("Ann Vale"), 3000);
    ann.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    w.add(QStringLiteral("Someone Else"), 1000000);
    w.rules({QStringLiteral("1,queueend,message,-1800,[],")});
    // 250 points at 30 a minute take 500 s, which with Gunnery's 3000 s makes 3500 s. The rule's
    // limit of 1800 s is therefore reached at 1700 s: the pass at 1699 s stays quiet and the next
    // one fires.
    ASSERT_EQ(queueLeft(ann), 3500);
    w.pass(0);
    w.pass(1699);
    EXPECT_TRUE(w.shown.isEmpty());
    w.pass(1);
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_EQ(w.shown.first().heading, QStringLiteral("Skill Queue Running Out"));
    EXPECT_TRUE(w.shown.first().text.contains(QStringLiteral("queue time remaining: 30 mins\r\nsteps left: 1\r\n")));
    EXPECT_TRUE(w.actionLog.lines().last().endsWith(
        QStringLiteral(" [Ann Vale] event: when the queue ends, display message 30 minutes before completion")));
    w.pass(100);
    EXPECT_EQ(w.shown.size(), 1);
    // A step added re-arms the rule; it fires when the longer queue comes within the window.
    ann.queue.AddToQueue(QStringLiteral("Mechanics"), 1, -1);
    // At 1800 s there were 1700 s left, and Mechanics adds another 500 s. The limit is now reached
    // at 2200 s, which the next two passes approach and meet.
    ASSERT_EQ(queueLeft(ann), 2200);
    w.pass(399);
    EXPECT_EQ(w.shown.size(), 1);
    w.pass(1);
    EXPECT_EQ(w.shown.size(), 2);
    // Gunnery ends and nothing trains: the end now moves later every second, which never re-arms.
    for (int i = 0; i < 5; ++i)
        w.pass(600);
    EXPECT_FALSE(ann.IsTrainingNow());
    EXPECT_EQ(w.shown.size(), 2);
    // A new training does, seen within ten seconds (a queue far from its end is read that often).
    ann.trainingSkill->skillPoints = 1415; // level 2 reached
    ann.SetTrainingSkill(QStringLiteral("Gunnery"));
    ann.trainingToLevel = 3;
    ann.trainingEnd = TDateTime::now() + 100 / kSecondsPerDay;
    // 100 s of training plus 500 s for each of the two waiting steps. That is already inside the
    // 1800 s window, so the rule is due as soon as the queue is read again.
    ASSERT_EQ(queueLeft(ann), 1100);
    // The last reading was made at this same second, so the new training is not noticed yet.
    w.pass(0);
    EXPECT_EQ(w.shown.size(), 2);
    w.pass(10);
    EXPECT_EQ(w.shown.size(), 3);
    EXPECT_EQ(w.logged(QStringLiteral("[Someone Else]")), 0);
}

TEST(Notifications, queueRuleReadsAFarQueueEveryTenSeconds) {
    Rules w;
    TCharacter &ann = w.add(QStringLiteral("Ann Vale"), 100000);
    w.rules({QStringLiteral("1,queueend,message,-3600,[],")});
    w.pass(0);
    w.pass(1);
    // An update brings the end close: the next reading, ten seconds after the last, sees it.
    ann.trainingEnd = TDateTime::now() + 600 / kSecondsPerDay;
    w.pass(1);
    EXPECT_TRUE(w.shown.isEmpty());
    w.pass(8);
    EXPECT_EQ(w.shown.size(), 1);
}

TEST(Notifications, queueRuleCases) {
    struct Case {
        const char *name;
        const char *rule;
        // Changes the character after add() has set it up with 100 s of training left.
        std::function<void(TCharacter &)> setUp;
        QList<int> steps; // seconds between passes; the first is the silent one
        // Indexes of the passes that show a reminder; a list, so that a repeated firing shows up
        // as well.
        QList<int> firing;
        int silent;
    };
    const auto trainingOnly = [](TCharacter &) {};
    // Leaves one waiting step of 500 s. As that time counts from the current moment, it does not
    // shrink: a 3600 s window contains it at the first pass, while a 60 s window is not reached
    // even after 5000 s.
    const auto notTraining = [](TCharacter &c) {
        c.StopTraining();
        c.queue.EmptyQueue(true);
        c.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    };
    // With 100 s left, the first case has passes at 0, 50, 99 and 100 s, so index 3 fires. The
    // positive offset of 600 is handled like 0: its passes fall at 0, 99 and 100 s, and index 2
    // fires.
    const QList<Case> cases{
        {"upon the end of the last step", "1,queueend,message,0,[],", trainingOnly, {0, 50, 49, 1, 50, 50}, {3}, 0},
        {"started inside the window", "1,queueend,message,-900,[],", trainingOnly, {0, 50, 60}, {}, 1},
        {"not for this character", "1,queueend,message,-900,[Someone Else],", trainingOnly, {0, 50, 60}, {}, 0},
        {"an offset after the end acts upon it", "1,queueend,message,600,[],", trainingOnly, {0, 99, 1, 50}, {2}, 0},
        // Nothing trains: the queue's time is its steps', from now on.
        {"steps waiting, window wider", "1,queueend,message,-3600,[],", notTraining, {0, 50, 50}, {}, 1},
        {"steps waiting, window narrower", "1,queueend,message,-60,[],", notTraining, {0, 50, 5000}, {}, 0},
        {"nothing queued, nothing training", "1,queueend,message,0,[],",
         [](TCharacter &c) {
             // An empty queue without training has no end to reach, so neither a reminder nor a
             // silent entry may appear.
             c.StopTraining();
             c.queue.EmptyQueue(true);
         },
         {0, 50, 5000}, {}, 0},
        // Invalid attribute values: steps have no time, but a training's end is known.
        {"invalid attributes, training", "1,queueend,message,0,[],",
         [](TCharacter &c) { c.baseAttributes = {0, 0, 0, 0, 0}; }, {0, 50, 5000}, {2}, 0},
        {"invalid attributes, steps waiting", "1,queueend,message,-3600,[],",
         [notTraining](TCharacter &c) {
             notTraining(c);
             c.baseAttributes = {0, 0, 0, 0, 0};
         },
         {0, 50, 5000}, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rules w;
        // Runs before the rules are loaded and before the first pass, so the silent pass already
        // sees the changed character.
        c.setUp(w.add(QStringLiteral("Ann Vale"), 100));
        w.add(QStringLiteral("Someone Else"), 1000000);
        w.rules({QString::fromUtf8(c.rule)});
        QList<int> firing;
        for (int i = 0; i < c.steps.size(); ++i) {
            const qsizetype before = w.shown.size();
            w.pass(c.steps.at(i));
            if (w.shown.size() > before)
                firing << i;
        }
        EXPECT_EQ(firing, c.firing);
        EXPECT_EQ(w.logged(QStringLiteral("] silent(startup): ")), c.silent);
    }
}

TEST(Notifications, serverRulesFireOnTheChangeToTheirState) {
    struct Case {
        const char *name;
        const char *rule;
        QList<std::pair<int, int>> passes; // seconds later, server state
        QList<int> firing;                 // indexes of the passes that fire
    };
    // In these passes 0 stands for up, 2 for down and 4 for starting. The delay counts from the
    // change: up is first seen at 10 s, so a delay of 120 s ends at 130 s, and with passes at 0,
    // 10, 70 and 130 s index 3 fires. The last case begins in state 4, which counts as the
    // starting point and not as a change.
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
        // Server rules need no characters; the list handed to Load and to each check stays empty.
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
    // The sign of the offset selects the wording: a negative one reports the time remaining, while
    // the default in the second rule reports completion.
    TMyAction before;
    before.offset = -900;
    TMyAction upon;
    // 2000 s are 33 minutes and 20 seconds. The level shown is the one already reached, not the
    // one in training.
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
    // Stopping the training leaves its step in the queue, so Gunnery itself is now the next skill.
    // Without training the text says complete even for the rule with a negative offset, and the
    // level line is dropped.
    ann.StopTraining();
    EXPECT_EQ(
        NotificationService::ReminderText(before, &ann),
        QStringLiteral(
            "\r\ncharacter: Ann Vale\r\nskill: NONE\r\nskill training complete!\r\nnext skill: Gunnery\r\n"));
    ann.queue.EmptyQueue(true);
    ann.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    EXPECT_TRUE(
        NotificationService::ReminderText(upon, &ann).endsWith(QStringLiteral("next skill: Navigation\r\n")));
    // A null character is accepted and yields a fixed text.
    EXPECT_EQ(NotificationService::ReminderText(upon, nullptr),
              QStringLiteral("\r\nno character data available\r\n"));
}

TEST(Notifications, rulesSaveRenumberedAndTheIncidentCopyHidesRecipients) {
    Rules w;
    w.add(QStringLiteral("Ann Vale"), 100);
    // The recipients contain a comma themselves, so whatever follows the name list belongs to one
    // last field. Gone matches no character added here, and the saved rule must come out without
    // that name.
    w.rules({QStringLiteral("1,skill,email,-300,[Ann Vale,Gone],a@x.net,b@y.org"),
             QStringLiteral("0,serverdown,sound,0,[],/s/down.wav")});
    TIniFile ini(w.dir.filePath(QStringLiteral("out.ini")));
    for (const bool incident : {false, true}) {
        // Clears what the previous round wrote, so each round reads back its own output.
        ini.EraseSection(QStringLiteral("action"));
        w.service.Write(ini, incident);
        // Just the mail recipients are replaced in the incident copy; the path of the sound rule
        // below stays readable in both.
        EXPECT_EQ(ini.ReadString(QStringLiteral("action"), QStringLiteral("0"), QString()),
                  QStringLiteral("1,skill,email,-300,[Ann Vale],") +
                      (incident ? TMyAction::kRemovedAddress : QStringLiteral("a@x.net,b@y.org")));
        EXPECT_EQ(ini.ReadString(QStringLiteral("action"), QStringLiteral("1"), QString()),
                  QStringLiteral("0,serverdown,sound,0,[],/s/down.wav"));
    }
}

TEST(Notifications, mailRuleSendsTheReminderAndLogsAFailure) {
    // Event loops and timers need an application object. It is created only if none exists, and it
    // is static, along with argc and argv, because Qt keeps referring to them for as long as the
    // application lives.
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
        // The second round aims at a loopback port where nothing listens, to make the sending
        // fail.
        w.cfg.SMTP.port = reachable ? smtp.port() : unusedLoopbackPort();
        w.add(QStringLiteral("Ann Vale"), 30);
        // Training ends at 30 s with nothing queued after it: the queue ends then too.
        w.rules({QStringLiteral("1,skill,email,0,[],pilot@example.net"),
                 QStringLiteral("1,queueend,email,0,[],pilot@example.net")});
        // With 30 s left neither rule is due at the silent pass, so both fire at 40 s instead of
        // being swallowed as start-up entries.
        w.pass(0);
        w.pass(40);
        EXPECT_EQ(w.logged(QStringLiteral("] event: ")), 2);
        // The outcome comes back through the event loop.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            // Each round waits for its own sign of completion: both messages at the peer, or both
            // failures in the log.
            if (reachable ? smtp.messages().size() >= 2 : w.logged(QStringLiteral("smtp error")) >= 2)
                loop.quit();
        });
        poll.start(50);
        // Upper limit of 20 seconds; if the mails never finish, the assertions fail instead of the
        // test hanging.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        // The peer can hold both messages while the jobs are still finishing. Waiting for the
        // workers and then processing events lets late outcomes be handled while the fixture they
        // report to still exists.
        EXPECT_TRUE(DeliveryJobs().WaitForWorkers(10000));
        QCoreApplication::processEvents();
        if (reachable) {
            ASSERT_EQ(smtp.messages().size(), 2);
            // Keyed by subject, so the checks do not depend on which of the two mails arrives
            // first.
            QMap<QString, QString> textBySubject;
            for (const QJsonObject &m : smtp.messages())
                textBySubject.insert(m[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
                                     m[QStringLiteral("text")].toString());
            // The skill text still names Gunnery because the training skill stays set after its
            // end has passed. The queue text goes by what trains now, hence its NONE.
            EXPECT_TRUE(textBySubject.value(QStringLiteral("Skill Training Reminder"))
                            .startsWith(QStringLiteral("\r\ncharacter: Ann Vale\r\nskill: Gunnery\r\n")));
            EXPECT_EQ(textBySubject.value(QStringLiteral("Skill Queue Running Out")),
                      QStringLiteral("\r\ncharacter: Ann Vale\r\nskill in training: NONE\r\n"
                                     "skill queue complete!\r\nsteps left: 0\r\n"));
            EXPECT_EQ(w.logged(QStringLiteral("smtp error")), 0);
        } else {
            EXPECT_EQ(w.logged(QStringLiteral("[system] smtp error: ")), 2);
        }
        // Mails sent by rules are not interactive, so even the refused ones must not open a box.
        EXPECT_TRUE(w.prompter.messages.isEmpty());
    }
}
