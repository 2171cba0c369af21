/*
 * Converts between skill levels and skill points, and between attribute codes or levels and their
 * texts. The point thresholds have one source, SkillPointsForLevel, and LevelForSkillPoints finds
 * a level by walking those same thresholds, so a change to the formula moves both together. Only
 * the factor table is kept between calls. Unknown input yields a marker value instead of an error.
 */
#include "skillmath.h"

#include "baseskill.h"

#include <array>
#include <cmath>

qint64 SkillPointsForLevel(int level, int rank)
{
    if (level <= 0)
        return 0;
    // Each rank's value comes from the formula, never from rounding the rank-1 value first. The
    // factors of the usual levels are worked out once: this runs for every skill of every sheet.
    static const std::array<double, 6> factors = [] {
        // Entry 0 stays 0.0 and is not read, since levels of 0 or below have already returned.
        std::array<double, 6> f{};
        for (int l = 1; l < int(f.size()); ++l)
            f[l] = std::pow(2.0, 2.5 * (l - 1));
        return f;
    }();
    const double factor = level < int(factors.size()) ? factors[level] : std::pow(2.0, 2.5 * (level - 1));
    // Rank goes in before rounding: level 2 has the factor 5.657, so rank 3 gives 4242.64 and thus
    // 4243, while three times the rounded 1414 would be 4242.
    return static_cast<qint64>(std::nearbyint(factor * 250.0 * rank));
}

int LevelForSkillPoints(const TBaseSkill *skill, qint64 points)
{
    if (!skill)
        return -1;
    // The first threshold not reached decides, so meeting one exactly counts: at rank 1, 1414
    // points are level 2 and 1413 are level 1. Negative points give 0.
    for (int level = 1; level <= 5; ++level) {
        if (points < SkillPointsForLevel(level, skill->rank))
            return level - 1;
    }
    return 5;
}

TAttribute AttributeFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"intelligence")
        return kIntelligence;
    if (n == u"perception")
        return kPerception;
    if (n == u"willpower")
        return kWillpower;
    if (n == u"memory")
        return kMemory;
    if (n == u"charisma")
        return kCharisma;
    return kUnknownAttribute;
}

QString AttributeName(TAttribute attribute)
{
    switch (attribute) {
    case kIntelligence: return QStringLiteral("intelligence");
    case kPerception: return QStringLiteral("perception");
    case kWillpower: return QStringLiteral("willpower");
    case kMemory: return QStringLiteral("memory");
    case kCharisma: return QStringLiteral("charisma");
    default: return QStringLiteral("unknown");
    }
}

QString AttributeShortName(TAttribute attribute)
{
    switch (attribute) {
    case kIntelligence: return QStringLiteral("INT");
    case kPerception: return QStringLiteral("PER");
    case kWillpower: return QStringLiteral("WIL");
    case kMemory: return QStringLiteral("MEM");
    case kCharisma: return QStringLiteral("CHA");
    default: return QStringLiteral("???");
    }
}

QString LevelToRoman(int level)
{
    switch (level) {
    case 0: return QStringLiteral("-");
    case 1: return QStringLiteral("I");
    case 2: return QStringLiteral("II");
    case 3: return QStringLiteral("III");
    case 4: return QStringLiteral("IV");
    case 5: return QStringLiteral("V");
    default: return QStringLiteral("?");
    }
}

int RomanToLevel(const QString &text)
{
    static constexpr const char16_t *kRoman[] = {u"-", u"I", u"II", u"III", u"IV", u"V"};
    static constexpr const char16_t *kDigit[] = {u"0", u"1", u"2", u"3", u"4", u"5"};
    // Both forms are accepted, so "IV" and "4" give 4; spaces are not trimmed.
    for (int level = 0; level <= 5; ++level) {
        if (text == QStringView(kRoman[level]) || text == QStringView(kDigit[level]))
            return level;
    }
    return 255;
}
