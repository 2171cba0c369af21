/*
 * Checks the skill arithmetic against values written out by hand: points needed per level and
 * rank, the level that a number of points reaches, Roman numerals for levels, and attribute names
 * and codes. Each test walks a table of inputs and expected results. The cost table and the level
 * boundaries must agree, since 1414 is both the rank 1 cost of level 2 and the first value that
 * counts as level 2.
 */
#include "model/baseskill.h"
#include "model/skillmath.h"

#include <gtest/gtest.h>

TEST(SkillMath, skillPointsForLevel_matchesTableForEveryRank)
{
    // Each rank's row from the formula: rank 3 level 2 is 4243, not 3 * 1414.
    const qint64 table[12][5] = {
        {250, 1414, 8000, 45255, 256000},      {500, 2828, 16000, 90510, 512000},
        {750, 4243, 24000, 135765, 768000},    {1000, 5657, 32000, 181019, 1024000},
        {1250, 7071, 40000, 226274, 1280000},  {1500, 8485, 48000, 271529, 1536000},
        {1750, 9899, 56000, 316784, 1792000},  {2000, 11314, 64000, 362039, 2048000},
        {2250, 12728, 72000, 407294, 2304000}, {2500, 14142, 80000, 452548, 2560000},
        {2750, 15556, 88000, 497803, 2816000}, {3000, 16971, 96000, 543058, 3072000},
    };
    for (int rank = 1; rank <= 12; ++rank) {
        // Level 0 and below cost nothing, whatever the rank.
        EXPECT_EQ(SkillPointsForLevel(0, rank), 0);
        EXPECT_EQ(SkillPointsForLevel(-1, rank), 0);
        for (int level = 1; level <= 5; ++level)
            EXPECT_EQ(SkillPointsForLevel(level, rank), table[rank - 1][level - 1]) << "rank " << rank << " L" << level;
    }
    // A rank the XML could not read (65535) must not overflow.
    EXPECT_EQ(SkillPointsForLevel(5, 65535), 256000LL * 65535);
}

// A level counts from exactly its own cost: 1413 points at rank 1 are level 1, 1414 are level 2.
// Points past level 5 stay at 5, negative points give 0, and a null skill gives -1, which keeps it
// apart from an untrained one.
TEST(SkillMath, levelForSkillPoints_boundaries)
{
    TBaseSkill rank1;
    rank1.rank = 1;
    TBaseSkill rank3;
    rank3.rank = 3;
    const struct {
        const TBaseSkill *skill;
        qint64 points;
        int level;
    } cases[] = {
        {&rank1, 0, 0},      {&rank1, 249, 0},     {&rank1, 250, 1},     {&rank1, 1413, 1},
        {&rank1, 1414, 2},   {&rank1, 255999, 4},  {&rank1, 256000, 5},  {&rank1, 999999, 5},
        {&rank3, 4242, 1},   {&rank3, 4243, 2},    {&rank1, -5, 0},      {nullptr, 1000, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LevelForSkillPoints(c.skill, c.points), c.level) << c.points;
}

TEST(SkillMath, romanNumerals_bothWays)
{
    const char *roman[] = {"-", "I", "II", "III", "IV", "V"};
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(LevelToRoman(level), QString::fromLatin1(roman[level]));
        EXPECT_EQ(RomanToLevel(QString::fromLatin1(roman[level])), level);
        EXPECT_EQ(RomanToLevel(QString::number(level)), level);
    }
    for (int level : {-1, 6, 255})
        EXPECT_EQ(LevelToRoman(level), QStringLiteral("?"));
    // Parsing is exact: lower case, a leading space, the empty text and numbers past 5 give 255.
    for (const char *text : {"iv", "v", "VI", "", " I", "6", "IIII"})
        EXPECT_EQ(RomanToLevel(QString::fromLatin1(text)), 255) << text;
}

TEST(SkillMath, attributes_namesAndCodes)
{
    const struct {
        TAttribute code;
        const char *name;
        const char *shortName;
    } cases[] = {
        {kIntelligence, "intelligence", "INT"}, {kPerception, "perception", "PER"},
        {kWillpower, "willpower", "WIL"},       {kMemory, "memory", "MEM"},
        {kCharisma, "charisma", "CHA"},         {kUnknownAttribute, "unknown", "???"},
        {9, "unknown", "???"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AttributeName(c.code), QString::fromLatin1(c.name));
        EXPECT_EQ(AttributeShortName(c.code), QString::fromLatin1(c.shortName));
        // Only known codes read back: 9 also prints as "unknown", which parses to
        // kUnknownAttribute, not to 9. The padding and upper case show that parsing trims and
        // ignores case.
        if (c.code < kUnknownAttribute) {
            EXPECT_EQ(AttributeFromName(QStringLiteral("  ") + QString::fromLatin1(c.name).toUpper() + u'\t'), c.code);
        }
    }
    for (const char *text : {"", "unknown", "int", "memory2"})
        EXPECT_EQ(AttributeFromName(QString::fromLatin1(text)), kUnknownAttribute) << text;
}
