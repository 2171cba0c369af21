/*
 * Checks attribute arithmetic in both directions and the text that explains it.
 * EffectiveAttributes sums base, bonus and implant, multiplies by 1 + learning/50 and drops the
 * fraction; AttributeBeforeLearning starts from that truncated value and recovers the sum. The
 * round-trip test feeds one into the other, so a change to the rounding of either function has to
 * be matched in its partner. AttributeBreakdownLines shows the same calculation but prints the
 * product before truncation.
 */
#include "model/attributes.h"

#include <gtest/gtest.h>

TEST(Attributes, member_selectsByCodeAndUnknownIsMinusOne)
{
    TAttributes a{.intelligence = 1, .willpower = 2, .perception = 3, .charisma = 4, .memory = 5};
    EXPECT_EQ(a.member(kIntelligence), 1);
    EXPECT_EQ(a.member(kPerception), 3);
    EXPECT_EQ(a.member(kWillpower), 2);
    EXPECT_EQ(a.member(kMemory), 5);
    EXPECT_EQ(a.member(kCharisma), 4);
    EXPECT_EQ(a.member(kUnknownAttribute), -1);
    EXPECT_EQ(a.member(200), -1);
    // An unknown code gives -1 by value but a null pointer by address, so callers must test the
    // pointer before writing through it.
    EXPECT_EQ(a.memberPtr(kUnknownAttribute), nullptr);
    *a.memberPtr(kCharisma) = 9;
    EXPECT_EQ(a.charisma, 9);
}

TEST(Attributes, beforeLearning_findsTheWholeValueThatTruncatesToIt)
{
    // At level 5 the factor is 1.1: 15 becomes 16.5 and truncates to 16, so 16 leads back to 15.
    // Totals 19 and 20 give 20 and 22, so nothing produces 21 and it is returned unchanged.
    const struct {
        int value, learning, expected;
    } cases[] = {
        {22, 5, 20}, {16, 5, 15}, {11, 5, 10}, {10, 0, 10}, {26, 2, 25}, {27, 2, 26}, {8, 1, 8}, {5, 4, 5},
        // Three or more lost to the multiplier: well-developed characters.
        {33, 5, 30}, {38, 5, 35}, {55, 5, 50}, {43, 4, 40}, {36, 3, 34},
        // No whole value gives these: left as they are.
        {21, 5, 21}, {32, 5, 32}, {0, 5, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttributeBeforeLearning(c.value, c.learning), c.expected) << c.value << " LE" << c.learning;
}

TEST(Attributes, beforeLearning_undoesEveryEffectiveAttribute)
{
    for (int learning = 0; learning <= 5; ++learning) {
        for (int total = 0; total <= 120; ++total) {
            // The multiplier is at least 1, so neighbouring totals never truncate to the same
            // value. That is why exactly one total can be expected back.
            const qint32 effective = EffectiveAttributes({.perception = total}, {}, {}, learning).perception;
            EXPECT_EQ(AttributeBeforeLearning(effective, learning), total) << total << " LE" << learning;
        }
    }
}

TEST(Attributes, effective_sumsThenMultipliesThenTruncates)
{
    // For the fourth level 4 row, 20 + 4 + 3 = 27 and 27 * 1.08 = 29.16, which truncates to 29.
    // The last row adds three maximal 32-bit values, so the sum must not wrap before the result is
    // capped.
    const struct {
        int base, bonus, implant, learning, expected;
    } cases[] = {
        {10, 0, 0, 5, 11},   // 10 * 1.1 is a hair above 11 in binary
        {7, 3, 4, 3, 14},    // 14.84
        {20, 4, 3, 4, 29},   // 29.16
        {9, 0, 0, 1, 9},     // 9.18
        {5, 0, 0, 5, 5},     // 5.5
        {2147483647, 2147483647, 2147483647, 5, 2147483647}, // hostile sheet: held at the top
    };
    for (const auto &c : cases) {
        const TAttributes e = EffectiveAttributes({.memory = c.base}, {.memory = c.bonus}, {.memory = c.implant},
                                                  c.learning);
        EXPECT_EQ(e.memory, c.expected) << c.base << "+" << c.bonus << "+" << c.implant << " LE" << c.learning;
        EXPECT_EQ(e.intelligence, 0);
    }
}

TEST(Attributes, breakdown_linesInWindowOrder)
{
    const TAttributes base{.intelligence = 7, .willpower = 10, .perception = 20, .charisma = 5, .memory = 9};
    const TAttributes bonus{.intelligence = 3, .perception = 4};
    const TAttributes implants{.intelligence = 4, .perception = 3};
    // The lines run INT, PER, CHA, WIL, MEM, which is not the order of the struct's fields.
    const QStringList lines = AttributeBreakdownLines(QStringLiteral("Ann"), base, bonus, implants, 3);
    const QStringList expected = {
        QStringLiteral("a breakdown of the attribute calculation for Ann"),
        QStringLiteral(" "),
        QStringLiteral("      BA   LS   IM        LE"),
        QStringLiteral("INT: (07 + 03 + 04) * (1+(3/50)) = 14 * 1.06 = 14.84"),
        QStringLiteral("PER: (20 + 04 + 03) * (1+(3/50)) = 27 * 1.06 = 28.62"),
        QStringLiteral("CHA: (05 + 00 + 00) * (1+(3/50)) = 05 * 1.06 = 5.3"),
        QStringLiteral("WIL: (10 + 00 + 00) * (1+(3/50)) = 10 * 1.06 = 10.6"),
        QStringLiteral("MEM: (09 + 00 + 00) * (1+(3/50)) = 09 * 1.06 = 9.54"),
        QString(),
        QStringLiteral("BA: base attribute value"),
        QStringLiteral("LS: attribute learning skill bonus"),
        QStringLiteral("IM: implant bonus"),
        QStringLiteral("LE: learning skill level"),
        QString(),
        QStringLiteral("please note: attribute values are displayed truncated in both EVE and this application, "
                       "but their 'real' values are used in calculations"),
    };
    EXPECT_EQ(lines, expected);

    // Whole numbers keep one decimal in the product and none in the factor.
    const QStringList plain = AttributeBreakdownLines(QStringLiteral("Bo"), base, {}, {}, 0);
    // Three heading lines come first, so index 6 is the fourth attribute line, WIL.
    EXPECT_EQ(plain[6], QStringLiteral("WIL: (10 + 00 + 00) * (1+(0/50)) = 10 * 1 = 10.0"));
    EXPECT_EQ(AttributeBreakdownLines(QStringLiteral("Bo"), base, {}, {}, 5)[6],
              QStringLiteral("WIL: (10 + 00 + 00) * (1+(5/50)) = 10 * 1.1 = 11.0"));
}
