/*
 * Tests a skill training queue on a small database of nine rank 1 skills, with a fake owner and a
 * pinned clock. Steps come in as lines of the form number#Name=from-to; the queue adds helper
 * steps for requirements that are not met and drops steps already reached. Tests then edit the
 * queue, time it, store it or display it. Most of them compare the result with the one-line text
 * made by steps(), which shows order, levels and helper marks together. Owner and queue live
 * through a whole test, so loops over cases clear them first.
 */
#include "model/baseskillset.h"
#include "model/queue.h"
#include "model/queuehealth.h"
#include "model/queueowner.h"
#include "model/skillset.h"
#include "storage/inifile.h"
#include "util/errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>

#include "fakeowner.h"
#include "testsupport.h"

namespace {

QDateTime local(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Rank-1 skills; Alpha needs Beta 2, which needs Gamma 3, which needs Delta 1.
class QueueTest : public ::testing::Test {
protected:
    // A skill has to be added after the one it requires, since add() looks the requirement up at
    // once. Hence the chain starts with Delta and ends with Alpha.
    QueueTest()
    {
        add("Learning", kMemory, kIntelligence);
        add("Iron Will", kWillpower, kCharisma);
        add("Logic", kIntelligence, kMemory);
        add("Command", kWillpower, kCharisma);
        add("Delta", kIntelligence, kMemory);
        add("Epsilon", kIntelligence, kMemory);
        add("Gamma", kIntelligence, kMemory, "delta=1");
        add("Beta", kIntelligence, kMemory, "gamma=3");
        add("Alpha", kIntelligence, kMemory, "beta=2");
    }

    void add(const char *name, TAttribute primary, TAttribute secondary, const char *requirement = nullptr)
    {
        auto b = std::make_unique<TBaseSkill>();
        b->name = QString::fromLatin1(name);
        b->rank = 1;
        b->primaryAttribute = primary;
        b->secondaryAttribute = secondary;
        if (requirement) {
            const QString text = QString::fromLatin1(requirement);
            // The requirement keeps its text, with the level behind the equals sign, and a pointer
            // to the skill. The names here are in lower case while the skills are not, so the
            // lookup must ignore case.
            b->requirements.append({text, database.FindSkill(text.section(u'=', 0, 0))});
        }
        database.Append(std::move(b));
    }

    // Puts the skill at exactly the points of the level, for rank 1, so no part of the next level
    // is done yet.
    TSkill *train(const char *name, int level)
    {
        return owner.skills.PutSkill(QString::fromLatin1(name), SkillPointsForLevel(level, 1));
    }

    // Logic trained to 2 and now in training towards `toLevel`.
    TSkill *trainLogicTowards(int toLevel)
    {
        // Sets neither the end of the training nor the queue's training step. A test that needs
        // times sets trainingEnd, and one that wants the step in the queue calls SetTrainingStep.
        TSkill *training = train("Logic", 2);
        training->fromLevel = 2;
        training->toLevel = toLevel;
        owner.training.trainingSkill = training;
        return training;
    }

    // "Name from-to" per step; "h" marks a helper, "+" a step with helpers.
    QString steps() const
    {
        QStringList out;
        for (qsizetype i = 0; i < queue.count(); ++i) {
            const TQueueItem *s = queue.at(i);
            // The helper mark wins over the plus sign. In the chain for Alpha, Gamma shows as a
            // helper although Delta is there for it; promoted to a step of its own, it shows the
            // plus.
            out << QStringLiteral("%1 %2-%3%4")
                       .arg(queue.nameAt(i))
                       .arg(s->skill->fromLevel)
                       .arg(s->skill->toLevel)
                       .arg(s->helper ? QStringLiteral("h") : s->hasHelpers ? QStringLiteral("+") : QString());
        }
        return out.join(QStringLiteral(", "));
    }

    // Adds to the steps already there and does not replace them; a test that wants a fresh queue
    // empties it first.
    void load(const char *lines) { queue.parseQueue(QString::fromLatin1(lines)); }

    // The order is needed: the owner is built on the database, and the queue takes the address of
    // both.
    PinnedClock clock{local(2024, 3, 10, 12)};
    TBaseSkillSet database;
    FakeOwner owner{database};
    TQueue queue{&database, &owner};
};

} // namespace

TEST_F(QueueTest, rebuild_insertsHelpersAndDropsReachedSteps)
{
    // In the fourth row Beta is queued by the user, so it serves as Alpha's requirement without
    // becoming a helper, and Delta and Gamma belong to it. In the fifth the second step starts
    // where the first ends, turning 1-4 into 2-4. In the last row Logic starts at the trained 2,
    // its target 9 is cut to 5, and the second Logic step goes because 2 is already reached.
    const struct {
        const char *trained; // "Name=level;..."
        const char *lines;
        const char *expected;
    } cases[] = {
        {"", "1#Alpha=0-1", "Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"Gamma=1", "1#Alpha=0-1", "Delta 0-1h, Gamma 1-3h, Beta 0-2h, Alpha 0-1+"},
        {"Delta=1;Gamma=3", "1#Alpha=0-1", "Beta 0-2h, Alpha 0-1+"},
        {"", "1#Beta=0-2\n2#Alpha=0-1", "Delta 0-1h, Gamma 0-3h, Beta 0-2+, Alpha 0-1"},
        {"", "1#Command=0-2\n2#Command=1-4", "Command 0-2, Command 2-4"},
        {"Command=3", "1#Command=0-2\n2#Logic=0-1", "Logic 0-1"},
        {"Logic=2", "1#Logic=0-9\n5#logic=$1-2", "Logic 2-5"},
    };
    for (const auto &c : cases) {
        owner.skills.Clear();
        queue.EmptyQueue(true);
        for (const QString &t : QString::fromLatin1(c.trained).split(u';', Qt::SkipEmptyParts))
            owner.skills.PutSkill(t.section(u'=', 0, 0), SkillPointsForLevel(t.section(u'=', 1).toInt(), 1));
        // Loading is enough to get the helpers in place; no separate rebuild is called.
        load(c.lines);
        EXPECT_EQ(steps(), QString::fromLatin1(c.expected)) << c.lines;
    }
}

TEST_F(QueueTest, tidy_dropsHelpersThatAreNoLongerNeeded)
{
    load("1#Alpha=0-1\n2#Command=0-1");
    // The queue is not told about skills trained after loading, so the two helpers stay until
    // TidyQueue runs.
    train("Delta", 1);
    train("Gamma", 3);
    queue.TidyQueue();
    EXPECT_EQ(steps(), QStringLiteral("Beta 0-2h, Alpha 0-1+, Command 0-1"));
    train("Command", 1);
    // Step 1 is Alpha. Removing it leaves its helper Beta without a purpose, and Command has been
    // trained in the meantime, so the queue ends up empty.
    queue.RemoveStep(1);
    EXPECT_EQ(steps(), QString());
}

TEST_F(QueueTest, requirementLevelThatIsNoNumber_raisesAndKeepsTheSteps)
{
    // The level of this requirement is a letter. The first load does not involve Delta and passes;
    // the second one meets it while working out the helpers.
    database.FindSkill(QStringLiteral("Delta"))->requirements.append({QStringLiteral("logic=x"),
                                                                       database.FindSkill(QStringLiteral("Logic"))});
    load("1#Command=0-1");
    EXPECT_THROW(load("1#Delta=0-1"), SkwError);
    // The error comes after the new step went in, and neither step may be lost by it. Only the
    // start and the presence of Delta are checked, so the state in between is left open.
    EXPECT_TRUE(steps().startsWith(QStringLiteral("Command 0-1, "))) << steps().toStdString();
    EXPECT_TRUE(steps().contains(QStringLiteral("Delta 0-1"))) << steps().toStdString();
}

TEST_F(QueueTest, requirementRing_endsTheRecursion)
{
    TBaseSkill *delta = database.FindSkill(QStringLiteral("Delta"));
    // Closes the circle: Alpha needs Beta, Beta needs Gamma, Gamma needs Delta, and Delta now
    // needs Alpha.
    delta->requirements.append({QStringLiteral("alpha=1"), database.FindSkill(QStringLiteral("Alpha"))});
    load("1#Alpha=0-1");
    // The ring is cut where it closes: Alpha itself comes in as Delta's helper.
    EXPECT_EQ(steps(), QStringLiteral("Alpha 0-1h, Delta 0-1h, Gamma 0-3h, Beta 0-2h"));
}

TEST_F(QueueTest, stepSeconds_projectAttributeSkillsQueuedEarlier)
{
    // Command: willpower primary, charisma secondary, 250 points to level 1; 10/10 attributes.
    const struct {
        // The time is twice the points over twice the primary plus the secondary attribute, in
        // minutes. Three levels of Iron Will make willpower 13, so 500 / (26 + 10) * 60 gives
        // 833.3, cut to 833. With Learning 2 on top both attributes grow by 4 percent, to 13.52
        // and 10.4, and 500 / 37.44 * 60 gives 801.
        const char *before;
        qint64 seconds;
    } cases[] = {
        {"", 1000},                              // 500 / 30 * 60
        {"1#Iron Will=0-3\n", 833},              // willpower 13: 500 / 36 * 60
        {"1#Learning=0-2\n", 961},               // 10.4 each: 500 / 31.2 * 60
        {"1#Iron Will=0-3\n2#Learning=0-2\n", 801}, // 13.52 and 10.4
    };
    for (const auto &c : cases) {
        queue.EmptyQueue(true);
        queue.parseQueue(QString::fromLatin1(c.before) + QStringLiteral("9#Command=0-1"));
        ASSERT_GT(queue.count(), 0);
        // The steps that raise attributes are in front, so Command is the last one whatever was
        // loaded before it.
        const TQueueItem *command = queue.at(queue.count() - 1);
        EXPECT_EQ(command->StepSeconds(), c.seconds) << c.before;
    }
    // A step that is in no queue has no earlier steps to project from, and -1 says so both ways.
    const TQueueItem stranger(std::make_unique<TSkill>(), &owner);
    EXPECT_EQ(queue.StepSeconds(&stranger), -1);
    EXPECT_EQ(stranger.StepSeconds(), -1);
}

TEST_F(QueueTest, allStepSeconds_equalsStepSecondsForEveryStep)
{
    train("Learning", 1);
    TSkill *training = trainLogicTowards(4);
    owner.training.trainingEnd = TDateTime::fromLocal(local(2024, 3, 10, 13));
    queue.SetTrainingStep(training);

    // The seed is fixed, so a failing sequence comes back on the next run.
    std::mt19937 random(20240310);
    const QStringList names{QStringLiteral("Learning"), QStringLiteral("Iron Will"), QStringLiteral("Logic"),
                            QStringLiteral("Command"),  QStringLiteral("Delta"),     QStringLiteral("Alpha")};
    std::uniform_int_distribution<int> level(-1, 5);
    for (int i = 0; i < 200; ++i) {
        // The levels are written into the steps directly and no rebuild follows. That leaves
        // ranges which normal loading would correct, such as -1 or a start above the target, and
        // both calculations have to treat them alike.
        TQueueItem *step = queue.AddByName(names[int(random() % names.size())], 0, true);
        step->skill->skillPoints = SkillPointsForLevel(int(random() % 4), 1);
        step->skill->fromLevel = level(random);
        step->skill->toLevel = level(random);
    }
    // The whole list is worked out in one call, the single times one by one. Comparing them guards
    // against the two ways drifting apart.
    const std::vector<qint64> seconds = queue.AllStepSeconds();
    ASSERT_EQ(qsizetype(seconds.size()), queue.count());
    for (qsizetype i = 0; i < queue.count(); ++i)
        ASSERT_EQ(seconds[size_t(i)], queue.StepSeconds(queue.at(i))) << i;
}

TEST_F(QueueTest, queueWindowText_rowsAndTotal)
{
    // An empty queue still has its total line, with no time in it.
    EXPECT_EQ(queue.QueueWindowText(), QStringLiteral("total: \n"));

    TSkill *training = trainLogicTowards(3);
    owner.training.trainingEnd = TDateTime::fromLocal(local(2024, 3, 10, 13));
    queue.SetTrainingStep(training);
    load("2#Command=0-1\n3#Iron Will=0-1");
    // Rows follow on from each other: the training ends at 13:00, Command needs 1000 seconds and
    // ends at 13:16:40, and Iron Will starts there and ends at 13:33:20. The total of 1h 33m 20s
    // is counted from the pinned noon.
    EXPECT_EQ(queue.QueueWindowText(),
              QStringLiteral("Logic\tIII\t0\t1h\tfrom 2 to 3\tSunday 10 Mar, 13:00:00\n"
                             "Command\tI\t0\t16m 40s\tfrom 0 to 1\tSunday 10 Mar, 13:16:40\n"
                             "Iron Will\tI\t0\t16m 40s\tfrom 0 to 1\tSunday 10 Mar, 13:33:20\n"
                             "total: 1h 33m 20s\n"));

    // An hour past the end of the training. With willpower at 0, Command and Iron Will have no
    // valid time either, so the total is left blank rather than given in part.
    clock.set(local(2024, 3, 10, 14));
    owner.base.willpower = 0;
    const TQueueDisplay display = queue.QueueRows();
    ASSERT_EQ(display.rows.size(), 3u);
    EXPECT_EQ(display.rows[0].time, QStringLiteral("training finished"));
    EXPECT_EQ(display.rows[0].note, QStringLiteral("for 1h"));
    EXPECT_EQ(display.rows[1].time, QStringLiteral("unknown"));
    EXPECT_EQ(display.rows[1].note, QStringLiteral("invalid attribute values"));
    EXPECT_EQ(display.totalLine, QStringLiteral("total: "));
}

TEST_F(QueueTest, refreshTrainingRow_takesLiveValues)
{
    TSkill *training = trainLogicTowards(3);
    owner.training.trainingEnd = TDateTime::fromLocal(local(2024, 3, 10, 13));
    queue.SetTrainingStep(training);
    load("2#Command=0-1");
    TQueueDisplay display = queue.QueueRows();
    // The rows were built at noon. Only the clock moves on, and the refresh has to bring the
    // existing display up to date.
    clock.set(local(2024, 3, 10, 12, 30));
    queue.RefreshTrainingRow(display);
    EXPECT_EQ(display.rows[0].time, QStringLiteral("30m"));
    // The expected value comes from the skill itself with the 1800 seconds that are left, so this
    // checks what is passed on, not the percentage formula.
    EXPECT_EQ(display.rows[0].percentage, QString::number(training->LivePercentDone(0, owner.GetAttributes(), 1800)));
    // 30 minutes of training plus the 16m 40s of Command.
    EXPECT_EQ(display.totalLine, QStringLiteral("total: 46m 40s"));
    clock.set(local(2024, 3, 10, 13, 1));
    queue.RefreshTrainingRow(display);
    EXPECT_EQ(display.rows[0].percentage, QStringLiteral("100"));
    // A minute past its end the training adds nothing to the total and takes nothing from the time
    // of Command.
    EXPECT_EQ(display.totalLine, QStringLiteral("total: 16m 40s"));
}

TEST_F(QueueTest, trainingStep_borrowsTheSkillAndSurvivesEmptyQueue)
{
    TSkill *training = trainLogicTowards(3);
    load("1#Command=0-1");
    queue.SetTrainingStep(training);
    // Setting the same skill twice must not give two steps. It goes to the front, ahead of
    // Command, which was loaded first.
    queue.SetTrainingStep(training);
    EXPECT_EQ(steps(), QStringLiteral("Logic 2-3, Command 0-1"));
    // The pointer itself is compared: the step shares the owner's skill, so live changes to it
    // show in the queue.
    EXPECT_EQ(queue.at(0)->skill, training);

    // The argument decides about the training step: false keeps it, true removes it as well.
    queue.EmptyQueue(false);
    EXPECT_EQ(steps(), QStringLiteral("Logic 2-3"));
    queue.EmptyQueue(true);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(owner.skills.FindSkill(QStringLiteral("logic")), training); // not freed

    queue.SetTrainingStep(training);
    // The owner has stopped training, and the queue is then told that there is no training skill.
    // The step stays, but on a skill of its own with the same target, so it no longer depends on
    // the owner's.
    owner.training.trainingSkill = nullptr;
    queue.SetTrainingStep(nullptr);
    EXPECT_NE(queue.at(0)->skill, training);
    EXPECT_EQ(queue.at(0)->skill->toLevel, 3);
}

TEST_F(QueueTest, edits_mainPathsAndRefusals)
{
    using Edit = std::function<TQueueEditResult(TQueue &)>;
    // The positions used in the cases refer to this list: 0 is Command, 1 is Logic, 2 to 4 are the
    // helpers Delta, Gamma and Beta, and 5 is Alpha, which they belong to.
    const QString start = QStringLiteral("Command 0-2, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+");
    // Helpers move and vanish with the step they serve, so moving Logic down or Alpha up gives the
    // same list. Dropping a skill without a level, given as -1, adds one level to the highest
    // level trained or queued: Command is queued to 2 and becomes 2-3, Learning is trained to 1
    // and becomes 1-2. Delta is in the queue as a helper to 1, so dropping it in front gives 0-2,
    // and its helper step is then no longer needed.
    const struct {
        const char *name;
        Edit edit;
        bool done;
        // An empty text with done false is a refusal without an explanation; the comparison below
        // is exact, so such a case must stay silent.
        const char *message;
        const char *expected; // nullptr: unchanged
    } cases[] = {
        {"move up at the top", [](TQueue &q) { return q.MoveUp(0); }, false, "", nullptr},
        {"move down past helpers", [](TQueue &q) { return q.MoveDown(1); }, true, "",
         "Command 0-2, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+, Logic 2-5"},
        {"move up past helpers", [](TQueue &q) { return q.MoveUp(5); }, true, "",
         "Command 0-2, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+, Logic 2-5"},
        {"move down at the bottom", [](TQueue &q) { return q.MoveDown(5); }, false, "", nullptr},
        {"drag to empty space", [](TQueue &q) { return q.MoveStep(0, -1); }, true, "",
         "Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+, Command 0-2"},
        {"drag onto a step", [](TQueue &q) { return q.MoveStep(5, 0); }, true, "",
         "Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+, Command 0-2, Logic 2-5"},
        {"drag a helper", [](TQueue &q) { return q.MoveStep(3, 0); }, false, "", nullptr},
        {"move a helper", [](TQueue &q) { return q.MoveUp(2); }, false, "", nullptr},
        {"increase", [](TQueue &q) { return q.IncreaseLevel(0); }, true, "",
         "Command 0-3, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"increase past 5", [](TQueue &q) { return q.IncreaseLevel(1); }, false, "", nullptr},
        {"increase a helper", [](TQueue &q) { return q.IncreaseLevel(3); }, false, "", nullptr},
        {"decrease", [](TQueue &q) { return q.DecreaseLevel(0); }, true, "",
         "Command 0-1, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"decrease to 0", [](TQueue &q) { return q.DecreaseLevel(5); }, false, "", nullptr},
        {"decrease a helper", [](TQueue &q) { return q.DecreaseLevel(4); }, false, "", nullptr},
        {"delete takes its helpers along", [](TQueue &q) { return q.DeleteStep(5); }, true, "",
         "Command 0-2, Logic 2-5"},
        {"delete a helper", [](TQueue &q) { return q.DeleteStep(2); }, false,
         "unable to manually remove requirement skills", nullptr},
        {"promote", [](TQueue &q) { return q.PromoteHelper(3); }, true, "",
         "Command 0-2, Logic 2-5, Delta 0-1h, Gamma 0-3+, Beta 0-2h, Alpha 0-1+"},
        {"promote a step", [](TQueue &q) { return q.PromoteHelper(0); }, false, "", nullptr},
        {"split", [](TQueue &q) { return q.SplitStep(1); }, true, "",
         "Command 0-2, Logic 2-3, Logic 3-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"split a helper", [](TQueue &q) { return q.SplitStep(2); }, false, "", nullptr},
        {"drop a skill at 5", [](TQueue &q) { return q.DropSkill(QStringLiteral("iron will"), -1, -1); }, false,
         "Ann already has Iron Will trained to level 5", nullptr},
        {"drop a skill queued to 5", [](TQueue &q) { return q.DropSkill(QStringLiteral("Logic"), 4, 0); }, false,
         "this skill is already queued to level 5", nullptr},
        {"drop a queued skill", [](TQueue &q) { return q.DropSkill(QStringLiteral("Command"), -1, -1); }, true, "",
         "Command 0-2, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+, Command 2-3"},
        {"drop with a level", [](TQueue &q) { return q.DropSkill(QStringLiteral("Learning"), 3, 1); }, true, "",
         "Command 0-2, Learning 1-3, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"drop a trained skill", [](TQueue &q) { return q.DropSkill(QStringLiteral("Learning"), -1, 0); }, true, "",
         "Learning 1-2, Command 0-2, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"drop a helper's skill", [](TQueue &q) { return q.DropSkill(QStringLiteral("Delta"), -1, 0); }, true, "",
         "Delta 0-2, Command 0-2, Logic 2-5, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"drop a new skill", [](TQueue &q) { return q.DropSkill(QStringLiteral("Epsilon"), -1, 0); }, true, "",
         "Epsilon 0-1, Command 0-2, Logic 2-5, Delta 0-1h, Gamma 0-3h, Beta 0-2h, Alpha 0-1+"},
        {"drop an unknown skill", [](TQueue &q) { return q.DropSkill(QStringLiteral("Frob"), -1, 0); }, false, "",
         nullptr},
        {"set a helper as training", [](TQueue &q) { return q.SetAsTrainingSkill(2); }, false, "", nullptr},
    };
    for (const auto &c : cases) {
        // Logic at 2 gives its step the start level, Iron Will at 5 is the skill that cannot be
        // dropped, and Learning at 1 is trained but not queued.
        owner.skills.Clear();
        train("Logic", 2);
        train("Iron Will", 5);
        train("Learning", 1);
        queue.EmptyQueue(true);
        load("1#Command=0-2\n2#Logic=2-5\n3#Alpha=0-1");
        // Checked first, because the positions in the cases would point at other steps if the list
        // were different.
        ASSERT_EQ(steps(), start);
        const TQueueEditResult result = c.edit(queue);
        EXPECT_EQ(result.done, c.done) << c.name;
        EXPECT_EQ(result.message, QString::fromLatin1(c.message)) << c.name;
        // A refused edit has to leave the whole list as it was, not just the step it was aimed at.
        EXPECT_EQ(steps(), c.expected ? QString::fromLatin1(c.expected) : start) << c.name;
    }
}

TEST_F(QueueTest, splitStep_halvesTheRange)
{
    // A range of several levels is cut in the middle, rounded down: 2-5 becomes 2-3 and 3-5. A
    // range of one level has no middle, so 2-3 stays and the next level 3-4 is added behind it.
    // For 4-5 there is no next level, and the step is left alone with a message.
    const struct {
        int from, to;
        const char *expected;
    } cases[] = {
        {2, 3, "Command 2-3, Command 3-4"},
        {2, 5, "Command 2-3, Command 3-5"},
        {3, 4, "Command 3-4, Command 4-5"},
        {4, 5, "Command 4-5"},
    };
    for (const auto &c : cases) {
        owner.skills.Clear();
        queue.EmptyQueue(true);
        train("Command", c.from);
        queue.AddToQueue(QStringLiteral("Command"), c.to, -1);
        queue.RebuildQueue();
        const TQueueEditResult result = queue.SplitStep(0);
        EXPECT_EQ(steps(), QString::fromLatin1(c.expected)) << c.from << c.to;
        EXPECT_EQ(result.message, c.from == 4 ? QStringLiteral("unable to split skill") : QString());
    }
}

TEST_F(QueueTest, trainingHandOver_goesToTheOwner)
{
    load("1#Command=0-2");
    // The queue does not start or stop a training itself; it passes the request on to its owner,
    // which here only records it.
    EXPECT_TRUE(queue.SetAsTrainingSkill(0).done);
    EXPECT_EQ(owner.started, QStringLiteral("Command"));
    queue.ClearTrainingSkill();
    EXPECT_EQ(owner.cleared, 1);
}

TEST_F(QueueTest, splitDroppedText_readsTheLevelWord)
{
    // The last word is cut off only if it was read as a level. Otherwise the name stays whole and
    // the level is -1, the value DropSkill takes for no level given.
    const struct {
        const char *text;
        const char *name;
        int level;
    } cases[] = {{"Logic IV", "Logic", 4}, {"Logic", "Logic", -1}, {"Frob X", "Frob X", -1}, {"Iron Will", "Iron Will", -1}};
    for (const auto &c : cases) {
        QString name;
        // Starts at 0, so the expected -1 has to be written by the call.
        int level = 0;
        queue.SplitDroppedText(QString::fromLatin1(c.text), &name, &level);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        EXPECT_EQ(level, c.level) << c.text;
    }
}

TEST_F(QueueTest, styles_followStateBooksAndSchedule)
{
    train("Command", 1);
    load("1#Command=1-2\n2#Alpha=0-1\n3#Logic=0-1");
    // Logic is not trained but its book is there, which is what keeps it from being marked as
    // lacking a book below.
    owner.books.PutSkill(QStringLiteral("Logic"), 0);
    // Delta, Gamma, Beta (helpers), Alpha, Logic
    const auto stylesOf = [this](const TQueueStyleOptions &o) {
        QStringList out;
        for (const TQueueRow &row : queue.QueueRows(o).rows)
            out << row.style;
        return out.join(u' ');
    };
    EXPECT_EQ(stylesOf({}), QStringLiteral("normal helper helper helper hashelper normal"));
    // With the first option on, a missing book outranks the helper styles. Command needs no book
    // because it is trained.
    EXPECT_EQ(stylesOf({true, {}}), QStringLiteral("normal nobook nobook nobook nobook normal"));
    // Two hours, as a part of a day. Command takes about 4656 seconds and Delta 1000, so Gamma
    // starts before this limit and is still blocked: the time handed to the predicate is the end
    // of a step.
    const TDateTime late = TDateTime::now() + 2.0 / 24;
    EXPECT_EQ(stylesOf({false, [late](TDateTime t) { return t > late; }}),
              QStringLiteral("normal helper blocked blocked blocked blocked"));
}

TEST_F(QueueTest, queueText_numbersStepsCountingHelpers)
{
    load("1#Command=0-1\n2#Gamma=0-1\n3#Logic=0-2");
    // Helpers are not written but still take a number. Delta would be 2, so Gamma gets 3 and Logic
    // 4.
    EXPECT_EQ(queue.QueueText(), QStringLiteral("#:SKILLQUEUE\n1#Command=0-1\n3#Gamma=0-1\n4#Logic=0-2\n"));
}

TEST_F(QueueTest, qfFiles_roundTripAndHostileFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.qf"));
    load("1#Command=0-1\n2#Alpha=0-1\n3#Logic=0-2");
    const QString text = queue.QueueText();
    queue.ExportToFile(path);
    EXPECT_EQ(readFileBytes(path), text.toUtf8());
    // Emptied before the import, so the text compared below can only come from the file.
    queue.EmptyQueue(true);
    EXPECT_EQ(queue.ImportFromFile(path), TQueue::kImported);
    EXPECT_EQ(queue.QueueText(), text);

    // The header has to be the whole first line, so a blank behind it makes the file a foreign one
    // and nothing is loaded. Behind a valid header a bad line is passed over and the next one
    // still counts. A start level that is no number reads as 0, as in Command=x-1, and a huge
    // target is cut to 5.
    const struct {
        const char *name;
        // The binary case gives its length of 27 because the data begins with a NUL, at which a
        // plain string would end.
        QByteArray bytes;
        int result;
        const char *steps;
    } cases[] = {
        {"empty", "", 602, ""},
        {"header with a blank", "#:SKILLQUEUE \n1#Logic=0-1\n", 602, ""},
        {"other header", "#:SKILLLIST\n1#Logic=0-1\n", 602, ""},
        {"binary", QByteArray("\x00\xff\xfe#:SKILLQUEUE\n1#Logic=0-1", 27), 602, ""},
        {"missing dash", "#:SKILLQUEUE\n1#Logic=01\n2#Command=0-1\n", 0, "Command 0-1"},
        {"unknown skill", "#:SKILLQUEUE\n1#Frob=0-1\n2#Command=0-1\n", 0, "Command 0-1"},
        {"CR LF and no numbers", "#:SKILLQUEUE\r\nLogic=a-b\r\n2#Command=x-1\r\n", 0, "Command 0-1"},
        {"header only", "#:SKILLQUEUE", 0, ""},
        {"huge level", "#:SKILLQUEUE\n1#Logic=0-2147483647\n", 0, "Logic 0-5"},
    };
    for (const auto &c : cases) {
        queue.EmptyQueue(true);
        writeFileBytes(path, c.bytes);
        EXPECT_EQ(queue.ImportFromFile(path), c.result) << c.name;
        EXPECT_EQ(steps(), QString::fromLatin1(c.steps)) << c.name;
    }
    // A missing file has a result of its own, apart from that of a file with unsuitable contents.
    EXPECT_EQ(queue.ImportFromFile(dir.filePath(QStringLiteral("missing.qf"))), TQueue::kFileNotFound);
}

TEST_F(QueueTest, settingsSection_keepsPositionGapsAndClearsChanged)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("settings.dat")));
    const QString section = TQueue::SectionName(QStringLiteral("Ann"));
    // Left over from an earlier save; it must be gone afterwards, so saving replaces the section
    // rather than adding to it.
    ini.WriteString(section, QStringLiteral("7#Stale"), QStringLiteral("0-1"));
    load("1#Gamma=0-1\n2#Command=0-2");
    EXPECT_TRUE(queue.changed);
    queue.SaveTo(ini, section);
    EXPECT_FALSE(queue.changed);
    // A key is the number and the name, its value the range. The numbers start at 2 because the
    // helper Delta takes position 1 without being stored.
    EXPECT_EQ(ini.ReadSectionValues(section), (QStringList{QStringLiteral("2#Gamma=0-1"), QStringLiteral("3#Command=0-2")}));

    TQueue loaded(&database, &owner);
    loaded.LoadFrom(ini, section);
    // Equal texts include equal numbers, so the second queue must have put the helper back in when
    // it loaded.
    EXPECT_EQ(loaded.QueueText(), queue.QueueText());
}

TEST_F(QueueTest, health_endsAfterTheTrainingAndEveryQueuedStep)
{
    TQueueHealth health = QueueHealthOf(queue, false);
    EXPECT_EQ(health.state, TQueueHealth::State::Empty);
    EXPECT_EQ(health.stateWord(), QStringLiteral("empty"));
    EXPECT_EQ(health.summary(), QString());

    load("1#Command=0-2\n2#Epsilon=0-1");
    const std::vector<qint64> steps = queue.AllStepSeconds();
    ASSERT_EQ(steps.size(), 2u);
    // Epsilon needs 1000 seconds for its first level, as Command does with the same 10/10
    // attributes, which leaves 5656 for Command up to level 2.
    EXPECT_EQ(steps[0] + steps[1], 6656);
    health = QueueHealthOf(queue, false);
    EXPECT_EQ(health.state, TQueueHealth::State::NotTraining);
    EXPECT_EQ(health.stepsLeft, 2);
    EXPECT_EQ(health.secondsLeft, 6656);
    // 6656 seconds are 1h 50m 56s, added to the pinned noon. The summary below drops the seconds
    // instead of rounding up.
    EXPECT_EQ(health.end.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")), QStringLiteral("10/03/2024 13:50:56"));
    EXPECT_EQ(health.summary(), QStringLiteral("not training, queue ends Sun 10 Mar 13:50 (1h 50m, 2 steps)"));

    // A skill in training leads the queue; it is not counted among the steps left.
    TSkill *logic = trainLogicTowards(3);
    // The second argument of QueueHealthOf says whether a training is running; its end is read
    // from the owner, here ten minutes from now.
    owner.training.trainingEnd = TDateTime::now() + 600.0 / kSecondsPerDay;
    queue.SetTrainingStep(logic);
    health = QueueHealthOf(queue, true);
    EXPECT_EQ(health.state, TQueueHealth::State::Training);
    EXPECT_EQ(health.stepsLeft, 2);
    // The expected time is summed from the step times, which include the training step. A negative
    // time means that a step has none and counts as 0.
    qint64 total = 0;
    for (const qint64 s : queue.AllStepSeconds())
        total += std::max<qint64>(0, s);
    EXPECT_EQ(health.secondsLeft, total);
    EXPECT_GT(total, 6656);

    // Attributes that give no step time leave the end unknown, never negative.
    owner.base = TAttributes{0, 0, 0, 0, 0};
    health = QueueHealthOf(queue, false);
    EXPECT_FALSE(health.known);
    EXPECT_EQ(health.secondsLeft, 0);
    EXPECT_EQ(health.summary(), QStringLiteral("not training, queue end unknown (2 steps)"));
}
