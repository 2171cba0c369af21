/*
 * Exercises a set of trained skills and the skill now in training against a small database built
 * by the fixture. train() files a fixed mix of points, from which the level, bonus and total
 * checks take their numbers. TrainingTest adds a pinned clock and a training state for Gunnery, so
 * time left, live points and completion come out as exact figures. The state points into the skill
 * set, and the clock must be set before the call that reads it.
 */
#include "model/baseskillset.h"
#include "model/skillset.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

QDateTime local(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

class SkillSetTest : public ::testing::Test {
protected:
    SkillSetTest()
    {
        for (const char *name : {"Learning", "Analytical Mind", "Logic", "Iron Will", "Focus", "Instant Recall",
                                 "Eidetic Memory", "Spatial Awareness", "Clarity", "Empathy", "Presence"})
            add(name, "Learning", kMemory, kIntelligence);
        add("Gunnery", "Gunnery", kPerception, kWillpower);
        add("Small Hybrid Turret", "Gunnery", kPerception, kWillpower);
        add("Navigation", "Spaceship Command", kIntelligence, kPerception);
    }

    void add(const char *name, const char *category, TAttribute primary, TAttribute secondary)
    {
        // PutSkill accepts only names found in this database, so a skill must be added here before
        // a test can file it.
        auto b = std::make_unique<TBaseSkill>();
        b->name = QString::fromLatin1(name);
        b->category = QString::fromLatin1(category);
        b->rank = 1;
        b->primaryAttribute = primary;
        b->secondaryAttribute = secondary;
        database.Append(std::move(b));
    }

    // Learning 3, intelligence skills 2 + 4, willpower 1, memory 5 + 1; two gunnery skills.
    void train()
    {
        const struct {
            const char *name;
            qint64 points;
        } trained[] = {
            {"learning", 8000},      {"analytical mind", 1414}, {"logic", 45255},   {"iron will", 250},
            {"instant recall", 256000}, {"eidetic memory", 300},  {"gunnery", 2000}, {"small hybrid turret", 0},
        };
        // ASSERT_NE returns from train() alone, so after a failure the calling test carries on
        // with fewer skills.
        for (const auto &t : trained)
            ASSERT_NE(skills.PutSkill(QString::fromLatin1(t.name), t.points), nullptr) << t.name;
    }

    // Declared before skills, which is given its address: members are destroyed in reverse order,
    // so the database outlives the set.
    TBaseSkillSet database;
    // The owner is this test object's address, not a real TCharacter; it serves for comparing
    // pointers and must not be dereferenced.
    TSkillSet skills{&database, reinterpret_cast<TCharacter *>(this)};
};

// Gunnery at 2000 points (level 2) training to 3 at 1800 points per hour, ending 13:00 local.
class TrainingTest : public SkillSetTest {
protected:
    TrainingTest()
    {
        // 2000 points lie between level 2 (1414) and level 3 (8000), so the step from 2 to 3 is
        // under way and ends at 8000 points.
        gunnery = skills.PutSkill(QStringLiteral("Gunnery"), 2000);
        gunnery->fromLevel = 2;
        gunnery->toLevel = 3;
        training.trainingSkill = gunnery;
        training.trainingToLevel = 3;
        training.trainingEnd = TDateTime::fromLocal(local(2024, 3, 10, 13));
    }

    // One hour before trainingEnd, so 1800 points are still to come and the live count is 8000 -
    // 1800 = 6200.
    PinnedClock clock{local(2024, 3, 10, 12)};
    TSkill *gunnery = nullptr;
    TTrainingState training;
    // Gunnery trains on perception, with willpower counting half: 24 + 12 / 2 = 30 points a
    // minute, 1800 an hour.
    const TAttributes speed1800{.willpower = 12, .perception = 24};
};

} // namespace

TEST_F(SkillSetTest, putSkill_filesUnderDatabaseSpellingAndReusesUnlessForced)
{
    EXPECT_EQ(skills.PutSkill(QStringLiteral("Frobnication"), 5), nullptr);
    EXPECT_TRUE(skills.isEmpty());

    TSkill *first = skills.PutSkill(QStringLiteral("gunnery"), 250);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(skills.nameAt(0), QStringLiteral("Gunnery"));
    EXPECT_EQ(first->baseSkill, database.FindSkill(QStringLiteral("Gunnery")));
    EXPECT_EQ(first->owner, skills.owner);

    EXPECT_EQ(skills.PutSkill(QStringLiteral("GUNNERY"), 1414), first);
    EXPECT_EQ(first->skillPoints, 1414);
    EXPECT_EQ(skills.count(), 1);

    // The third argument forces a second entry under a name already filed. Lookups by name keep
    // returning the earlier one, whose points stay untouched.
    TSkill *second = skills.PutSkill(QStringLiteral("Gunnery"), 0, true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(skills.count(), 2);
    EXPECT_EQ(first->skillPoints, 1414);
    EXPECT_EQ(skills.FindSkill(QStringLiteral("  gUnNeRy\t")), first);
    EXPECT_EQ(skills.FindSkill(QStringLiteral("Navigation")), nullptr);
}

TEST_F(SkillSetTest, removeSkill_freesFirstOfNameAndKeepsLookupsRight)
{
    TSkill *first = skills.PutSkill(QStringLiteral("Gunnery"), 250);
    TSkill *nav = skills.PutSkill(QStringLiteral("Navigation"), 0);
    TSkill *second = skills.PutSkill(QStringLiteral("Gunnery"), 8000, true);
    EXPECT_EQ(skills.IndexOfSkill(second), 2);

    skills.RemoveSkill(QStringLiteral("frobnication"));
    EXPECT_EQ(skills.count(), 3);

    // The earlier Gunnery at index 0 goes, Navigation moves from 1 to 0, and the second Gunnery
    // becomes the one found by name. An index taken before a removal is therefore stale.
    skills.RemoveSkill(QStringLiteral("GUNNERY"));
    EXPECT_EQ(skills.count(), 2);
    EXPECT_EQ(skills.IndexOfSkill(first), -1);
    EXPECT_EQ(skills.IndexOfSkill(nav), 0);
    EXPECT_EQ(skills.FindSkill(QStringLiteral("gunnery")), second);
    EXPECT_EQ(skills.FindSkill(QStringLiteral("navigation")), nav);

    const TSkill stranger;
    EXPECT_EQ(skills.IndexOfSkill(&stranger), -1);
    EXPECT_EQ(skills.IndexOfSkill(nullptr), -1);
}

TEST_F(SkillSetTest, learningSkills_raiseAttributesBeforeTheMultiplier)
{
    EXPECT_EQ(skills.LearningLevel(), 0);
    train();
    EXPECT_EQ(skills.LearningLevel(), 3);
    const struct {
        TAttribute attribute;
        int bonus;
    } bonuses[] = {{kIntelligence, 6}, {kWillpower, 1}, {kMemory, 6}, {kPerception, 0}, {kCharisma, 0},
                   {kUnknownAttribute, 0}};
    // Intelligence gets 2 + 4 from Analytical Mind and Logic, memory 5 + 1 from Instant Recall and
    // Eidetic Memory. Learning itself adds to none of these bonuses; its level 3 appears below as
    // the factor 1.06.
    for (const auto &b : bonuses)
        EXPECT_EQ(skills.LearningSkillBonus(b.attribute), b.bonus) << int(b.attribute);

    const TAttributes base{7, 7, 7, 7, 7};
    const TAttributes implants{.intelligence = 3, .memory = 2};
    // (7 + bonus + implant) * 1.06, truncated: 16.96, 8.48, 7.42, 7.42, 15.9
    const TAttributes expected{.intelligence = 16, .willpower = 8, .perception = 7, .charisma = 7, .memory = 15};
    EXPECT_EQ(skills.GetAttributes(base, implants), expected);
}

TEST_F(SkillSetTest, levelQueries_absentSkillsCountAsDocumented)
{
    train();
    EXPECT_EQ(skills.SkillLevel(QStringLiteral("Logic")), 4);
    EXPECT_EQ(skills.SkillLevel(QStringLiteral("navigation")), -1);
    EXPECT_EQ(skills.SkillLevelOrZero(QStringLiteral("navigation")), 0);
    EXPECT_EQ(skills.SkillPointsOf(QStringLiteral(" LOGIC ")), 45255);
    EXPECT_EQ(skills.SkillPointsOf(QStringLiteral("navigation")), 0);

    // Zero points still make a skill known: Small Hybrid Turret passes at level 0, while
    // Navigation, which was not filed, fails even there although its current level also reads 0.
    const struct {
        const char *name;
        int level;
        bool has;
        int current;
    } cases[] = {
        {"logic", 4, true, 4}, {"logic", 5, false, 4}, {"small hybrid turret", 0, true, 0},
        {"navigation", 1, false, 0}, {"navigation", 0, false, 0},
    };
    for (const auto &c : cases) {
        // No case expects -99, so the check below proves that current is written even when the
        // answer is false.
        int current = -99;
        EXPECT_EQ(skills.HasSkillAtLevel(QString::fromLatin1(c.name), c.level, &current), c.has) << c.name;
        EXPECT_EQ(current, c.current) << c.name;
    }

    const int atLevel[] = {1, 2, 2, 1, 1, 1};
    for (int level = 0; level <= 5; ++level)
        EXPECT_EQ(skills.SkillCountAtLevel(level), atLevel[level]) << level;
}

TEST_F(SkillSetTest, totals_countTheTrainingSkillLive)
{
    train();
    const TSkill *gunnery = skills.FindSkill(QStringLiteral("gunnery"));
    const TSkill stranger;
    EXPECT_EQ(skills.TotalSkillPoints(nullptr, 0), 313219);
    // The live value replaces the stored one: 313219 - 2000 + 6200 = 317419. A skill outside the
    // set leaves the total as it was.
    EXPECT_EQ(skills.TotalSkillPoints(gunnery, 6200), 317419);
    EXPECT_EQ(skills.TotalSkillPoints(&stranger, 6200), 313219);

    EXPECT_EQ(skills.CategorySkillPoints(QStringLiteral(" GUNNERY "), nullptr, 0), 2000);
    EXPECT_EQ(skills.CategorySkillPoints(QStringLiteral("gunnery"), gunnery, 6200), 6200);
    EXPECT_EQ(skills.CategorySkillPoints(QStringLiteral("learning"), gunnery, 6200), 311219);
    EXPECT_EQ(skills.CategorySkillCount(QStringLiteral("Gunnery ")), 2);
    EXPECT_EQ(skills.CategorySkillCount(QStringLiteral("learning")), 6);
    EXPECT_EQ(skills.CategorySkillCount(QStringLiteral("spaceship command")), 0);
}

TEST_F(TrainingTest, secondsToTrainSkill_trainingSkillRunsToItsEnd)
{
    EXPECT_EQ(SecondsToTrainSkill(*gunnery, 3, speed1800, 0, training), 3600);
    // Level 3 at the end, then 8000 -> 45255 at 30 points a minute.
    EXPECT_EQ(SecondsToTrainSkill(*gunnery, 4, speed1800, 0, training), 3600 + 74510);
    // Time to the level in training comes from the end time alone, so an unknown speed matters
    // only once a later level is asked for, where the answer is -1.
    EXPECT_EQ(SecondsToTrainSkill(*gunnery, 3, {}, 0, training), 3600);
    EXPECT_EQ(SecondsToTrainSkill(*gunnery, 4, {}, 0, training), -1);

    // Past the end the result goes negative instead of stopping at zero: one hour and 30 seconds
    // late is -3630.
    clock.set(local(2024, 3, 10, 14, 0, 30));
    EXPECT_EQ(SecondsToTrainSkill(*gunnery, 3, speed1800, 0, training), -3630);
}

TEST_F(TrainingTest, secondsToTrainSkill_otherSkillsStartAtTheirStep)
{
    // The training skill is known by its address, so this copy is timed from points and speed
    // rather than from trainingEnd.
    TSkill copy;
    copy.Assign(*gunnery); // same points and step, but not the training object
    const struct {
        int from, to;
        qint64 seconds;
    } cases[] = {
        {-1, 3, 12000}, // own points, 2000 -> 8000 at 30 a minute
        {2, 3, 12000},  // the step starts at the stored level: still the own points
        {1, 3, 15499},  // from level 1's 250 points; 15499.99.. truncated
        {3, 4, 74510},  // from level 3's 8000 points
    };
    for (const auto &c : cases) {
        copy.fromLevel = c.from;
        EXPECT_EQ(SecondsToTrainSkill(copy, c.to, speed1800, 0, training), c.seconds) << c.from;
    }
}

TEST_F(TrainingTest, liveTrainingPoints_fromTheEndBackwards)
{
    EXPECT_EQ(LiveTrainingPoints(speed1800, 0, training), 6200);
    // Ten minutes past the end add 300 points at 30 a minute, so live points run on beyond level
    // 3's 8000.
    clock.set(local(2024, 3, 10, 13, 10));
    EXPECT_EQ(LiveTrainingPoints(speed1800, 0, training), 8300);
    EXPECT_EQ(LiveTrainingPoints({}, 0, training), -1);
    training.trainingSkill = nullptr;
    EXPECT_EQ(LiveTrainingPoints(speed1800, 0, training), 0);
}

TEST_F(TrainingTest, setTrainingEnd_futureEndStoresLivePoints)
{
    // GMT text; Amsterdam is an hour ahead in March and two in July.
    EXPECT_FALSE(SetTrainingEnd(QStringLiteral("10/03/2024 12:00:00"), 3, speed1800, 0, training));
    EXPECT_EQ(training.trainingEnd, TDateTime::fromLocal(local(2024, 3, 10, 13)));
    EXPECT_EQ(training.trainingEndText, QStringLiteral("10/03/2024 12:00:00"));
    EXPECT_EQ(training.trainingToLevel, 3);
    EXPECT_EQ(training.trainingSkill, gunnery);
    EXPECT_EQ(gunnery->skillPoints, 6200);
    EXPECT_EQ(gunnery->toLevel, 3);

    clock.set(local(2024, 7, 10, 12));
    // 10:30 GMT is 12:30 local in July, half an hour ahead of the clock, so 900 of the 8000 points
    // are outstanding.
    EXPECT_FALSE(SetTrainingEnd(QStringLiteral("10/07/2024 10:30:00"), 3, speed1800, 0, training));
    EXPECT_EQ(gunnery->skillPoints, 8000 - 900);

    // Unknown speed keeps the stored points rather than storing -1.
    EXPECT_FALSE(SetTrainingEnd(QStringLiteral("10/07/2024 11:00:00"), 3, {}, 0, training));
    EXPECT_EQ(gunnery->skillPoints, 8000 - 900);
}

TEST_F(TrainingTest, setTrainingEnd_pastOrUnreadableEndCompletesTheLevel)
{
    // 10:59:59 GMT is 11:59:59 local, one second before the clock. Text that cannot be read as a
    // date counts as finished too.
    const char *ends[] = {"10/03/2024 10:59:59", "xx/03/2024 10:00:00", ""};
    for (const char *end : ends) {
        // Completion clears the step and the training skill, so each round has to set them again.
        gunnery->skillPoints = 2000;
        gunnery->fromLevel = 2;
        gunnery->toLevel = 3;
        training.trainingSkill = gunnery;
        EXPECT_TRUE(SetTrainingEnd(QString::fromLatin1(end), 3, speed1800, 0, training)) << end;
        EXPECT_EQ(gunnery->skillPoints, 8000) << end;
        EXPECT_EQ(gunnery->fromLevel, -1);
        EXPECT_EQ(gunnery->toLevel, -1);
        EXPECT_EQ(training.trainingSkill, nullptr);
    }
    EXPECT_EQ(training.trainingEnd, TDateTime(-1));
}

TEST_F(TrainingTest, setTrainingEnd_impossibleDateThrowsAndNoSkillDoesNothing)
{
    // Unlike "xx", a well-formed but impossible date throws, and it does so before the state
    // changes. Passing level 4 would reveal a stray write to trainingToLevel, which stays 3.
    EXPECT_THROW(SetTrainingEnd(QStringLiteral("31/02/2024 10:00:00"), 4, speed1800, 0, training), EConvertError);
    EXPECT_EQ(gunnery->skillPoints, 2000);
    EXPECT_EQ(training.trainingToLevel, 3);
    EXPECT_EQ(training.trainingEndText, QString());

    training.trainingSkill = nullptr;
    EXPECT_FALSE(SetTrainingEnd(QStringLiteral("10/03/2024 12:00:00"), 4, speed1800, 0, training));
    EXPECT_EQ(training.trainingToLevel, 3);
    EXPECT_EQ(training.trainingEndText, QString());
}

TEST_F(TrainingTest, isTrainingNow_visibleWithSkillBeforeEnd)
{
    EXPECT_TRUE(IsTrainingNow(true, training));
    EXPECT_FALSE(IsTrainingNow(false, training));
    // The moment of the end itself no longer counts as training.
    clock.set(local(2024, 3, 10, 13));
    EXPECT_FALSE(IsTrainingNow(true, training));
    // Back before the end, so that the null skill alone makes the answer false.
    clock.set(local(2024, 3, 10, 12, 59, 59));
    training.trainingSkill = nullptr;
    EXPECT_FALSE(IsTrainingNow(true, training));
}
