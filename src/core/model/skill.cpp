/*
 * Computes levels, training times, live points and progress for one skill from its points, its
 * rank and the character's attributes. Times and rates go through doubleSpeed, which yields twice
 * the points per minute, or nothing when training is impossible; the numeric methods then return
 * -1. SecondsToTrain turns points into time, and LivePoints goes the other way, back from a known
 * end. The percentages compare points with those of the step's levels.
 */
#include "skill.h"

#include "baseskill.h"
#include "util/durations.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// 2 * primary + secondary, each undone from its truncation and multiplied again as a real: twice
// the skill points trained per minute. None when either attribute is 0 or less.
std::optional<double> doubleSpeed(const TBaseSkill *base, const TAttributes &attributes, int learningLevel)
{
    if (!base)
        return std::nullopt;
    const qint32 primary = attributes.member(base->primaryAttribute);
    const qint32 secondary = attributes.member(base->secondaryAttribute);
    if (primary <= 0 || secondary <= 0)
        return std::nullopt;
    const double m = LearningMultiplier(learningLevel);
    const double p = AttributeBeforeLearning(primary, learningLevel) * m;
    const double s = AttributeBeforeLearning(secondary, learningLevel) * m;
    return 2.0 * p + s;
}

// Ties to even (the default rounding mode).
double roundEven(double value)
{
    return std::nearbyint(value);
}

// A whole double as 64 bits; absurd attributes or times must not make the cast undefined.
qint64 whole(double value)
{
    // 9.0e18 lies just under 2^63 (about 9.22e18), so both bounds fit in 64 bits.
    return static_cast<qint64>(std::clamp(value, -9.0e18, 9.0e18));
}

// 100 - remaining / span * 100, the share of a step done, rounded.
double percentOf(qint64 remaining, qint64 span)
{
    // With 250 points remaining of a span of 1000 this gives 75. Callers pass the span from the
    // current level, not from the start of the step.
    return roundEven(100.0 - double(remaining) / double(span) * 100.0);
}

} // namespace

void TSkill::Assign(const TSkill &other)
{
    baseSkill = other.baseSkill;
    skillPoints = other.skillPoints;
    fromLevel = other.fromLevel;
    toLevel = other.toLevel;
}

int TSkill::Level() const
{
    return LevelForSkillPoints(baseSkill, skillPoints);
}

qint64 TSkill::PointsForLevel(int level) const
{
    if (!baseSkill)
        return 0;
    return SkillPointsForLevel(level == -1 ? Level() : level, baseSkill->rank);
}

bool TSkill::CanTrainWith(const TAttributes &attributes) const
{
    return doubleSpeed(baseSkill, attributes, 0).has_value();
}

qint64 TSkill::SecondsToTrain(qint64 fromPoints, int level, const TAttributes &attributes,
                              int learningLevel) const
{
    const std::optional<double> speed = doubleSpeed(baseSkill, attributes, learningLevel);
    if (!speed)
        return -1;
    const qint64 points = SkillPointsForLevel(level, baseSkill->rank) - fromPoints;
    // The speed is doubled, hence the 2.0. At a doubled speed of 60 (30 points a minute), 900
    // points take 2 * 900 / 60 * 60 = 1800 seconds.
    return whole(std::trunc(2.0 * double(points) / *speed * 60.0));
}

qint64 TSkill::SecondsToLevel(int level, const TAttributes &attributes, int learningLevel) const
{
    return SecondsToTrain(skillPoints, level, attributes, learningLevel);
}

QString TSkill::TimeToLevelText(int style, int level, const TAttributes &attributes, int learningLevel) const
{
    const int current = Level();
    // Tested before the target, so TimeToNextLevelText may ask for level 6 of a finished skill and
    // still get this answer.
    if (current == 5)
        return QStringLiteral("skill done");
    if (level > 5)
        level = 5;
    else if (current >= level)
        return QStringLiteral("already there");
    const qint64 seconds = SecondsToLevel(level, attributes, learningLevel);
    // Covers the -1 of an unknown speed as well as a remainder that truncates to 0 seconds.
    if (seconds <= 0)
        return QStringLiteral("Unknown");
    return FormatDuration(style, seconds);
}

QString TSkill::TimeToNextLevelText(int style, const TAttributes &attributes, int learningLevel) const
{
    return TimeToLevelText(style, Level() + 1, attributes, learningLevel);
}

qint64 TSkill::LivePoints(int learningLevel, const TAttributes &attributes, qint64 secondsRemaining,
                          int level) const
{
    const std::optional<double> speed = doubleSpeed(baseSkill, attributes, learningLevel);
    if (!speed)
        return -1;
    // Points still to come, taken off the level's total. At a doubled speed of 60, 600 seconds
    // remaining means 60 * 10 / 2 = 300 points short of the level.
    const double remaining = roundEven(*speed * (double(secondsRemaining) / 60.0) / 2.0);
    return PointsForLevel(level) - whole(remaining);
}

int TSkill::PercentDone() const
{
    if (!baseSkill)
        return 0;
    const int level = Level();
    if (level == 5)
        return 100;
    // The skill has not reached the start of this step, as when a step from 3 to 4 waits behind
    // one that still trains 2 to 3.
    if (level < fromLevel)
        return 0;
    const qint64 atLevel = PointsForLevel(level);
    const qint64 atNext = PointsForLevel(level + 1);
    double result;
    // Without a step, progress runs from the current level to the next. Level 5 has returned
    // already, so level + 1 is at most 5.
    if (fromLevel == -1 || toLevel == -1) {
        result = percentOf(atNext - skillPoints, atNext - atLevel);
    } else {
        const qint64 atTarget = PointsForLevel(toLevel);
        if (atTarget - atLevel <= 0)
            result = level == toLevel ? 100 : kTargetBelowLevel;
        else
            result = percentOf(atTarget - skillPoints, atTarget - atLevel);
    }
    // Must leave before the clamp below, which would turn the marker into 0.
    if (result == kTargetBelowLevel)
        return kTargetBelowLevel;
    // Never 100 before the next level is reached, even when it rounds there.
    if (result == 100 && skillPoints < atNext)
        return 99;
    return static_cast<int>(std::clamp(result, 0.0, 100.0));
}

int TSkill::LivePercentDone(int learningLevel, const TAttributes &attributes, qint64 secondsRemaining) const
{
    if (!baseSkill)
        return 0;
    const int level = Level();
    // secondsRemaining has to be the time until toLevel, because the live points are counted back
    // from there. The level, in contrast, comes from the stored points.
    const qint64 live = LivePoints(learningLevel, attributes, secondsRemaining, toLevel);
    const qint64 atNext = PointsForLevel(level + 1);
    if (live == atNext)
        return 100;
    if (level < fromLevel)
        return 0;
    const qint64 atTarget = PointsForLevel(fromLevel == -1 ? level + 1 : toLevel);
    const qint64 span = atTarget - PointsForLevel(level);
    // A target not above the stored level has been reached already.
    if (span <= 0)
        return 100;
    double result = percentOf(atTarget - live, span);
    if (result == 100 && live < atNext)
        result = 99;
    return static_cast<int>(std::clamp(result, 0.0, 100.0));
}

qint64 TSkill::PointsPerHour(const TAttributes &attributes, int learningLevel) const
{
    const std::optional<double> speed = doubleSpeed(baseSkill, attributes, learningLevel);
    if (!speed)
        return -1;
    // Sixty minutes at half the doubled speed: a doubled speed of 60 gives 1800 points an hour.
    return whole(roundEven(*speed * 30.0));
}

QString TSkill::BaseName() const
{
    return baseSkill ? baseSkill->name : QStringLiteral("Unassigned Base!");
}
