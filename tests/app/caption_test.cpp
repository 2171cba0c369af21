/*
 * Checks the texts that tell how far training has come: the window caption, the rows of the bubble
 * and the figures of the training summary. The tests build a CaptionWorld, whose clock is pinned
 * to noon on 10 January 2024, so an end set relative to now gives the same text on every run.
 * Characters come from add(), which writes the training state straight into the character. The
 * tests then change settings, queues or the clock and build the text again from the same list.
 */
#include "caption.h"
#include "trainingsummary.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "storage/cfg.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the characters in owned go before the cfg they were
// built with. owned keeps each character on the heap, so a reference returned by add() stays valid
// when later calls grow the vector; list holds plain pointers to the same objects.
struct CaptionWorld {
    QTemporaryDir dir;
    TCFG cfg;
    PinnedClock clock{QDateTime(QDate(2024, 1, 10), QTime(12, 0))};
    std::vector<std::unique_ptr<TCharacter>> owned;
    QList<TCharacter *> list;

    CaptionWorld()
    {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        cfg.TTinCaption = true;
    }
    // A character training Gunnery with `secondsLeft` left (or nothing when < -1).
    TCharacter &add(const QString &name, qint64 secondsLeft)
    {
        owned.push_back(std::make_unique<TCharacter>(name, cfg, &ShippedSkills()));
        TCharacter &c = *owned.back();
        // -1 still counts as training, with an end one second ago. Anything lower leaves the
        // character without skill, attributes or end, so a test that needs a training speed for it
        // must set baseAttributes itself.
        if (secondsLeft >= -1) {
            c.baseAttributes = {20, 20, 20, 20, 20}; // Gunnery: 30 SP a minute
            c.skills.PutSkill(QStringLiteral("Gunnery"), 250);
            c.SetTrainingSkill(QStringLiteral("Gunnery"));
            c.trainingToLevel = 2;
            // TDateTime counts in days, so 3725 seconds are added as about 0.0431.
            c.trainingEnd = TDateTime::now() + secondsLeft / kSecondsPerDay;
        }
        list << &c;
        return c;
    }
};
} // namespace

TEST(Caption, trainingSummaryOfTheVisibleCharacters)
{
    CaptionWorld w;
    w.add(QStringLiteral("Ann"), 3725);
    w.add(QStringLiteral("Bob"), -1); // finished a second ago
    w.add(QStringLiteral("Cid"), -2); // trains nothing, and nobody else of its (missing) account does
    w.add(QStringLiteral("Dee"), 99).visible = false;
    // 3725 s are 1 h 2 min 5 s, and the caption leaves out the seconds. Dee is in the list but not
    // visible, so her name does not appear at all.
    EXPECT_EQ(BuildCaption(w.list, w.cfg),
              QStringLiteral("Ann: [Gunnery: 1h 2m] , Bob: FINISHED TRAINING, Cid: none"));
    w.cfg.CaptionShowSkill = false;
    EXPECT_EQ(BuildCaption(w.list, w.cfg), QStringLiteral("Ann [1h 2m] , Bob: FINISHED TRAINING, Cid: none"));
    w.cfg.TTinCaption = false;
    EXPECT_EQ(BuildCaption(w.list, w.cfg), QStringLiteral("Skillwright - v0.0.16.9 (beta)"));
}

TEST(Caption, bubbleRowsFillTheTemplate)
{
    CaptionWorld w;
    // 90061 = 86400 + 3600 + 60 + 1, so every unit from days to seconds has to show up in the row.
    w.add(QStringLiteral("Ann"), 90061);
    w.add(QStringLiteral("Longer Name"), -2);
    const QString text = BuildBubbleText(w.list, w.cfg, QStringLiteral("<!-- @@TABSTOP@@ --><table>@@DATA@@</table>"));
    EXPECT_TRUE(text.contains(QStringLiteral("tx1100"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<td>Ann</td><td>Gunnery [1-&gt;2]: 1 days, 1 hours, 1 mins, 1 secs</td>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Not Training!")));
    w.cfg.bubble.dateFormat = TBubbleDateFormat::Short;
    w.cfg.bubble.showLevelInfo = false;
    EXPECT_TRUE(BuildBubbleText(w.list, w.cfg, QStringLiteral("@@DATA@@"))
                    .contains(QStringLiteral("<td>Gunnery: 1d 1h 1m 1s</td>")));
}

TEST(Caption, bubbleShowsWhenEachQueueRunsOutInItsUrgency)
{
    CaptionWorld w;
    TCharacter &ann = w.add(QStringLiteral("Ann"), 3600);
    TCharacter &cid = w.add(QStringLiteral("Cid"), -2);
    // Builds the text anew on each call, so every check sees the queue and settings as they are at
    // that point.
    const auto bubble = [&] { return BuildBubbleText(w.list, w.cfg, QStringLiteral("@@DATA@@")); };
    EXPECT_FALSE(bubble().contains(QStringLiteral("queue ends"))) << "nothing queued after the training";

    // Navigation I after Gunnery: 500 s, so the queue ends in 1h 8m.
    ann.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    // 250 SP at 30 a minute take 500 s; with the 3600 s of Gunnery that is 4100 s, or 1 h 8 min 20
    // s after noon.
    EXPECT_TRUE(bubble().contains(
        QStringLiteral("<td></td><td><font color=\"red\">queue ends Wed 10 Jan 13:08 (1h 8m, 1 step)</font></td>")))
        << bubble().toStdString();
    // The limits are settings: under 72 hours is "soon" once 24 is lowered below the end.
    writeFileBytes(w.cfg.SettingsFile, "[planner]\nqueueUrgentHours=1\nqueueSoonHours=2\n");
    // The end is about 1.14 hours away, past the urgent limit of 1 but within the soon limit of 2.
    // cfg is not reloaded here, so the new limits have to be picked up from the file when the text
    // is built.
    EXPECT_TRUE(bubble().contains(QStringLiteral("<font color=\"#c06000\">queue ends Wed 10 Jan 13:08")));
    writeFileBytes(w.cfg.SettingsFile, "[planner]\nqueueUrgentHours=1\nqueueSoonHours=1\n");
    // With both limits at 1 the same end lies beyond either, and the row carries no font tag.
    EXPECT_TRUE(bubble().contains(QStringLiteral("<td></td><td>queue ends Wed 10 Jan 13:08 (1h 8m, 1 step)</td>")));
    // Steps waiting while nothing trains are always urgent.
    cid.baseAttributes = {20, 20, 20, 20, 20};
    cid.queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    EXPECT_TRUE(bubble().contains(QStringLiteral("<font color=\"red\">not training, queue ends")));
}

// Amsterdam's clocks go back on 26 October 2008 at 01:00 GMT: an end read before that is shown in
// winter time, and the time left is still the seconds that pass.
TEST(Caption, timeLeftAcrossAClockChange_isTheSecondsThatPass)
{
    CaptionWorld w;
    w.clock.set(QDateTime(QDate(2008, 10, 25), QTime(12, 0)));
    TCharacter &ann = w.add(QStringLiteral("Ann"), 0);
    ann.baseAttributes = TAttributes{}; // no speed: the points stay as the sheet has them, at level 1
    ann.SetTrainingEnd(QStringLiteral("26/10/2008 12:00:00"), 2);
    EXPECT_EQ(ann.trainingEnd.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")), u"26/10/2008 13:00:00");
    // Noon on the 25th is summer time, 10:00 GMT, and the end is 12:00 GMT a day later: 26 hours,
    // although the two local clock readings differ by only 25.
    EXPECT_EQ(TrainingSecondsLeft(ann), 26 * 3600);
    EXPECT_TRUE(BuildBubbleText(w.list, w.cfg, QStringLiteral("@@DATA@@"))
                    .contains(QStringLiteral("<td>Gunnery [1-&gt;2]: 1 days, 2 hours</td>")));
}

TEST(Caption, secondsLeft_areWholeSecondsOfTheEndLessWholeSecondsOfNow)
{
    CaptionWorld w;
    TCharacter &c = w.add(QStringLiteral("Ann"), 0);
    c.trainingEnd = TDateTime::fromLocal(QDateTime(QDate(2024, 1, 10), QTime(12, 1, 0)));
    const struct {
        QTime now;
        qint64 left;
    } cases[] = {
        {QTime(12, 0, 0, 600), 60}, // the fraction of now is dropped, not counted against the end
        {QTime(12, 0, 0, 0), 60},
        {QTime(12, 0, 59, 999), 1},
        {QTime(12, 1, 0, 500), 0},
        {QTime(12, 5, 0), 0}, // finished counts 0; -1 means "trains nothing"
    };
    for (const auto &t : cases) {
        w.clock.set(QDateTime(QDate(2024, 1, 10), t.now));
        // At 12:00:00.600 a plain subtraction leaves 59.4 s, which would be cut to 59; dropping
        // the fraction of now first gives 60.
        EXPECT_EQ(TrainingSecondsLeft(c), t.left) << t.now.toString(Qt::ISODateWithMs).toStdString();
    }
    w.clock.set(QDateTime(QDate(2024, 1, 10), QTime(12, 0, 0, 600)));
    EXPECT_EQ(BuildCaption(w.list, w.cfg), QStringLiteral("Ann: [Gunnery: 1m] "));
}

TEST(TrainingSummary, figuresOfEachTrainingState)
{
    using State = TTrainingSummary::State;
    const struct {
        const char *name;
        std::optional<qint64> secondsLeft; // none: not training
        State state;
        const char *left, *complete, *skillpoints, *perHour;
        bool invalidTotal;
    } cases[] = {
        {"training", 600, State::Training, "10 mins", "10/01/2024 12:10:00", "1,114", "1,800 SP/hour", false},
        {"days left", 90061, State::Training, "1 days, 1 hours, 1 mins, 1 secs", "11/01/2024 13:01:01", nullptr,
         "1,800 SP/hour", true},
        {"ended", -90, State::Ended, "1 mins, 30 secs ago", "FINISHED TRAINING", nullptr, "", false},
        {"not training", std::nullopt, State::NotTraining, "", "", "250", "", false},
    };
    for (const auto &t : cases) {
        CaptionWorld w;
        // add() would take -90 as "not training", so an ended case is added with 0 and gets its
        // real end just below.
        TCharacter &c = w.add(QStringLiteral("Ann"), t.secondsLeft ? std::max<qint64>(*t.secondsLeft, 0) : -2);
        if (t.secondsLeft)
            c.trainingEnd = TDateTime::now() + double(*t.secondsLeft) / kSecondsPerDay;
        else
            c.skills.PutSkill(QStringLiteral("Gunnery"), 250);
        // In the first case 600 s at 30 SP a minute leave 300 of the 1,414 SP of level 2 to earn,
        // so 1,114 are there now. 90061 s would need about 45,030 SP, which makes the live total
        // negative and therefore invalid.
        const TTrainingSummary s = BuildTrainingSummary(c);
        EXPECT_EQ(s.state, t.state) << t.name;
        EXPECT_EQ(s.left, QString::fromLatin1(t.left)) << t.name;
        EXPECT_EQ(s.complete, QString::fromLatin1(t.complete)) << t.name;
        EXPECT_EQ(s.pointsPerHour, QString::fromLatin1(t.perHour)) << t.name;
        EXPECT_EQ(s.invalidTotal, t.invalidTotal) << t.name;
        // A null skillpoints in the table means the case does not check that figure.
        if (t.skillpoints) {
            EXPECT_EQ(s.skillpoints, QString::fromLatin1(t.skillpoints)) << t.name;
        }
    }
}
