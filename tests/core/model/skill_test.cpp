/*
 * Checks the training arithmetic of TSkill: points per level, speed, time left, live points,
 * percent done and the texts made from them. Small helpers build the inputs, and tables of cases
 * are looped over with a message that identifies the failing row. Expected values rest on rank 1
 * totals of 250, 1414, 8000, 45255 and 256000 for levels 1 to 5, scaled by rank before rounding,
 * and on a speed of primary plus half of secondary points a minute.
 */
#include "model/baseskill.h"
#include "model/skill.h"

#include <gtest/gtest.h>

namespace {

// Primary intelligence, secondary memory throughout.
TBaseSkill base(int rank, TAttribute secondary = kMemory)
{
    TBaseSkill b;
    b.name = QStringLiteral("Science");
    b.rank = static_cast<quint16>(rank);
    b.primaryAttribute = kIntelligence;
    b.secondaryAttribute = secondary;
    return b;
}

// These are effective values, with learning already counted in.
TAttributes attrs(int primary, int secondary)
{
    return {.intelligence = primary, .memory = secondary};
}

// Keeps the address of b, so the base has to outlive the returned skill: pass a named local, not a
// temporary. A level of -1 means that no step is set.
TSkill skill(const TBaseSkill &b, qint64 points, int from = -1, int to = -1)
{
    TSkill s;
    s.baseSkill = &b;
    s.skillPoints = points;
    s.fromLevel = from;
    s.toLevel = to;
    return s;
}

} // namespace

TEST(Skill, newAndAssign_copyOnlyTheStep)
{
    const TBaseSkill b = base(2);
    const TSkill fresh;
    EXPECT_EQ(fresh.baseSkill, nullptr);
    EXPECT_EQ(fresh.skillPoints, 0);
    EXPECT_EQ(fresh.fromLevel, -1);
    EXPECT_EQ(fresh.toLevel, -1);
    EXPECT_EQ(fresh.Level(), -1);
    EXPECT_EQ(fresh.BaseName(), QStringLiteral("Unassigned Base!"));

    TSkill from = skill(b, 3000, 1, 3);
    from.notes = QStringLiteral("book");
    // Any non-null address serves as owner, since the test only compares the pointer. Owner and
    // notes are set on the target first, to show that Assign leaves them alone.
    auto *owner = reinterpret_cast<TCharacter *>(&from);
    TSkill to;
    to.owner = owner;
    to.notes = QStringLiteral("mine");
    to.Assign(from);
    EXPECT_EQ(to.baseSkill, &b);
    EXPECT_EQ(to.skillPoints, 3000);
    EXPECT_EQ(to.fromLevel, 1);
    EXPECT_EQ(to.toLevel, 3);
    EXPECT_EQ(to.owner, owner);
    EXPECT_EQ(to.notes, QStringLiteral("mine"));
    EXPECT_EQ(to.BaseName(), QStringLiteral("Science"));
}

TEST(Skill, pointsForLevel_minusOneIsCurrentLevel)
{
    const TBaseSkill b = base(2);
    const TSkill s = skill(b, 3000); // level 2 at rank 2 (2828)
    EXPECT_EQ(s.Level(), 2);
    EXPECT_EQ(s.PointsForLevel(), 2828);
    EXPECT_EQ(s.PointsForLevel(-1), 2828);
    EXPECT_EQ(s.PointsForLevel(4), 90510);
    EXPECT_EQ(s.PointsForLevel(0), 0);
    EXPECT_EQ(TSkill().PointsForLevel(3), 0);
}

TEST(Skill, secondsToTrain_truncatesWholeSeconds)
{
    const struct {
        int rank;
        qint64 from;
        int level, primary, secondary, learning;
        qint64 seconds;
    } cases[] = {
        {1, 0, 1, 20, 10, 0, 600},
        {3, 0, 2, 22, 16, 5, 8415},       // 22 and 16 are 20 and 15 before learning
        {1, 1414, 5, 17, 9, 2, 683146},
        {2, 5000, 3, 19, 11, 3, 26495},
        {1, 0, 1, 33, 22, 5, 340},          // 30 and 20 before learning
        {1, 0, 1, 43, 27, 4, 264},          // 40 and 25
        {1, 8000, 3, 20, 10, 0, 0},
        {1, 50000, 3, 20, 10, 0, -100800}, // beyond the level: negative
        {65535, 0, 5, 3, 3, 0, 223692800000LL},
        {1, 0, 1, 0, 10, 0, -1},
        {1, 0, 1, 20, -3, 0, -1},
    };
    for (const auto &c : cases) {
        const TBaseSkill b = base(c.rank);
        // The skill stores 0 points in each row, so the start can only come from the c.from
        // argument.
        EXPECT_EQ(skill(b, 0).SecondsToTrain(c.from, c.level, attrs(c.primary, c.secondary), c.learning), c.seconds)
            << "rank " << c.rank << " from " << c.from << " to " << c.level;
    }
    const TBaseSkill unknown = base(1, kUnknownAttribute);
    EXPECT_EQ(skill(unknown, 0).SecondsToTrain(0, 1, {20, 20, 20, 20, 20}, 0), -1);
    EXPECT_EQ(TSkill().SecondsToTrain(0, 1, {20, 20, 20, 20, 20}, 0), -1);

    const TBaseSkill b = base(1);
    // SecondsToLevel starts from the stored points, so this matches the third row above.
    EXPECT_EQ(skill(b, 1414).SecondsToLevel(5, attrs(17, 9), 2), 683146);
}

// The hourly speed is rounded to nearest, not cut: 17 and 9 at learning 2 give (17 + 9/2) * 1.04 *
// 60 = 1341.6, hence 1342. A zero in either attribute makes it -1.
TEST(Skill, pointsPerHour_roundsTheSpeed)
{
    const struct {
        int primary, secondary, learning;
        qint64 perHour;
    } cases[] = {
        {20, 10, 0, 1500}, {22, 16, 5, 1815}, {17, 9, 2, 1342}, {19, 11, 3, 1495},
        {33, 22, 5, 2640}, {43, 27, 4, 3402}, // 30/20 and 40/25 before learning
        {0, 10, 0, -1},    {10, 0, 0, -1},
    };
    const TBaseSkill b = base(1);
    for (const auto &c : cases)
        EXPECT_EQ(skill(b, 0).PointsPerHour(attrs(c.primary, c.secondary), c.learning), c.perHour) << c.primary;
}

// Live points are the target level's total minus what the remaining seconds will still earn. In
// the first row that is 8000 - 1800 = 6200, whatever is stored; stored points matter only when the
// level is -1.
TEST(Skill, livePoints_countBackFromTheTargetLevel)
{
    const struct {
        int rank;
        qint64 stored;
        int learning, primary, secondary;
        qint64 remaining;
        int level;
        qint64 points;
    } cases[] = {
        {1, 2000, 0, 24, 12, 3600, 3, 6200},   // 1800 points per hour, one hour to go
        {1, 2000, 0, 24, 12, -600, 3, 8300},   // the end has passed: beyond the level
        {1, 2000, 0, 24, 12, 30000, 3, -7000}, // far end: before the step's start, even below 0
        {1, 0, 0, 20, 10, 6, 1, 248},          // 2.5 points left rounds to even
        {1, 0, 0, 20, 10, 18, 1, 242},         // 7.5 likewise
        {2, 0, 5, 22, 16, 7200, 4, 86880},
        {1, 2000, 0, 24, 12, 0, -1, 1414},     // -1: the stored level
        {1, 2000, 0, 0, 12, 60, 3, -1},
    };
    for (const auto &c : cases) {
        const TBaseSkill b = base(c.rank);
        EXPECT_EQ(skill(b, c.stored).LivePoints(c.learning, attrs(c.primary, c.secondary), c.remaining, c.level),
                  c.points)
            << c.remaining << "s to L" << c.level;
    }
}

// A step that begins below the stored level is measured from the stored level's total. For 2000
// points on 1 -> 3 that is (2000 - 1414) / (8000 - 1414) = 8.9%, shown as 9.
TEST(Skill, percentDone_fromStoredPoints)
{
    const struct {
        int rank;
        qint64 points;
        int from, to, percent;
    } cases[] = {
        {1, 256000, -1, -1, 100},
        {1, 256000, 2, 3, 100},
        {1, 1414, -1, -1, 0},        // exactly at the level
        {1, 4710, -1, -1, 50},
        {1, 255000, -1, -1, 99},     // rounds to 100 below level 5
        {4, 985, -1, -1, 98},        // 98.5 rounds to even
        {1, 2000, 1, 3, 9},          // over the whole step 2 -> 3
        {1, 5000, 0, 4, 8},          // measured from the stored level, not from 0
        {1, 100, 2, 3, 0},           // the step starts above the stored level
        {1, 50000, 2, 3, TSkill::kTargetBelowLevel},
        {1, 8000, 2, 3, 99},         // the target reached: 100, held at 99 below level 4
        {2, 2828, 2, 3, 0},
    };
    for (const auto &c : cases) {
        const TBaseSkill b = base(c.rank);
        EXPECT_EQ(skill(b, c.points, c.from, c.to).PercentDone(), c.percent)
            << c.points << " " << c.from << "->" << c.to;
    }
    EXPECT_EQ(TSkill().PercentDone(), 0);
}

// Works on live points: with an hour left, (6200 - 1414) / (8000 - 1414) = 72.7%, shown as 73.
// With 60 s left, 99.5% would round to 100 but is held at 99 until the level's points are reached.
TEST(Skill, livePercentDone_fromLivePoints)
{
    const struct {
        qint64 stored;
        int from, to;
        int primary;
        qint64 remaining;
        int percent;
    } cases[] = {
        {2000, 2, 3, 24, 3600, 73},
        {2000, -1, 3, 24, 3600, 73},   // no step: towards the next level
        {2000, 2, 4, 24, 3600, 96},    // live points past level 3 on the way to 4
        {2000, 2, 3, 24, 0, 100},      // exactly at the next level
        {2000, 2, 3, 24, 60, 99},
        {2000, 2, 3, 24, -600, 100},
        {2000, 2, 3, 24, 30000, 0},
        {100, 2, 3, 24, 60, 0},
        {2000, 2, 3, 0, 60, 0},        // unknown speed
        {8000, 2, 3, 24, 3600, 100},   // target not above the stored level
    };
    const TBaseSkill b = base(1);
    for (const auto &c : cases) {
        EXPECT_EQ(skill(b, c.stored, c.from, c.to).LivePercentDone(0, attrs(c.primary, 12), c.remaining), c.percent)
            << c.stored << " " << c.from << "->" << c.to << " in " << c.remaining;
    }
}

TEST(Skill, timeToLevelText_doneThereUnknownOrDuration)
{
    const TBaseSkill b = base(1);
    const struct {
        qint64 points;
        int style, level, primary;
        const char *text;
    } cases[] = {
        {0, 0, 1, 20, "10m"},
        {0, 1, 1, 20, "10 mins"},
        {45255, 0, 7, 20, "5d 20h 29m 47s"}, // above 5 means 5; 505787.99.. s truncated
        {256000, 0, 5, 20, "skill done"},
        {1414, 0, 2, 20, "already there"},
        {1414, 0, 1, 20, "already there"},
        {0, 0, 1, 0, "Unknown"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(skill(b, c.points).TimeToLevelText(c.style, c.level, attrs(c.primary, 10), 0),
                  QString::fromLatin1(c.text))
            << c.points << " L" << c.level;
    }
    // The target is one above the stored level: 0 points aim at level 1, and 250 / 25 is 10
    // minutes.
    EXPECT_EQ(skill(b, 0).TimeToNextLevelText(0, attrs(20, 10), 0), QStringLiteral("10m"));
    EXPECT_EQ(skill(b, 256000).TimeToNextLevelText(0, attrs(20, 10), 0), QStringLiteral("skill done"));
    EXPECT_EQ(TSkill().TimeToNextLevelText(0, attrs(20, 10), 0), QStringLiteral("Unknown"));
}
