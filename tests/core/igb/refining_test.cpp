/*
 * Checks the refining calculation and its number helpers directly, without pages or a server. An
 * input holds an ore from FindOre, an amount, standing, equipment and a skill lookup; Calculate
 * turns it into rates, units, values and ready HTML lines. The expected figures depend on whole
 * batches and on cutting fractions at each stage.
 */
#include "igb/refining.h"

#include <gtest/gtest.h>

using namespace Refining;

namespace {
// Fields other than ore and amount keep their defaults, which the first test relies on for its
// rates.
TInput veldspar(qint64 amount)
{
    TInput in;
    in.ore = FindOre(QStringLiteral("Veldspar"));
    in.amount = amount;
    return in;
}
} // namespace

TEST(Refining, veldsparWithoutSkills_matchesTheWorkedExample)
{
    const TResult r = Calculate(veldspar(1000));
    EXPECT_DOUBLE_EQ(r.yield, 0.675);
    EXPECT_DOUBLE_EQ(r.kept, 0.95);
    // 1000 units are three batches of 333 with 1 left over. 3 * 1000 * 0.675 * 0.95 = 1923.75 is
    // cut to 1923, and the value is taken from those whole units: 1923 * 1.5 = 2884.5, cut to
    // 2884.
    EXPECT_EQ(r.units[0], 1923);
    EXPECT_EQ(r.values[0], 2884);
    EXPECT_EQ(r.unrefined, 1);
    ASSERT_EQ(r.lines.size(), 3);
    EXPECT_EQ(r.lines[0], QStringLiteral("1,923 tritanium: 2,884 isk<br>"));
    EXPECT_EQ(r.lines[1], QStringLiteral("<br><b>total: 2,884 isk</b><br>"));
    EXPECT_EQ(r.lines[2], QStringLiteral("<br>unrefined veldspar: 1"));
}

TEST(Refining, taxAndYieldLimits)
{
    // Standing is in thousandths. Tax starts at 5% and changes by 0.75% per point: -5 gives 0.05 +
    // 0.0375 = 0.0875, so 0.9125 is kept, while 6.67 brings it to zero, where it stays.
    struct Case {
        qint32 standing;
        qint32 equipment;
        int skills; // level of all three refining skills
        double kept;
        double yield;
    } const cases[] = {
        {0, 30000, 0, 0.95, 0.675},
        {6670, 30000, 0, 1.0, 0.675},   // 6.67 and up: no tax
        {10000, 30000, 0, 1.0, 0.675},
        {-5000, 30000, 0, 1.0 - (0.05 + 5 * 0.0075), 0.675},
        {0, 50000, 5, 0.95, 1.0},      // capped
    };
    for (const Case &c : cases) {
        TInput in = veldspar(333);
        in.standing = c.standing;
        in.equipment = c.equipment;
        // Skills are asked for by lower-case name; a name outside these three answers 0, so a
        // misspelt lookup would show in the capped case.
        in.skillLevel = [&c](const QString &skill) {
            const bool known = skill == QLatin1String("refining") || skill == QLatin1String("refinery efficiency") ||
                               skill == QLatin1String("veldspar processing");
            return known ? c.skills : 0;
        };
        const TResult r = Calculate(in);
        EXPECT_NEAR(r.kept, c.kept, 1e-12) << c.standing;
        EXPECT_NEAR(r.yield, c.yield, 1e-12) << c.equipment;
    }
}

TEST(Refining, everyMineralOfAnOre_andNothingForLessThanABatch)
{
    TInput in;
    in.ore = FindOre(QStringLiteral("dark ochre"));
    in.amount = 800; // two batches
    const TResult r = Calculate(in);
    // 500 nocxium per batch * 0.675 * 2 * 0.95
    EXPECT_EQ(r.units[4], 641);
    EXPECT_EQ(r.values[4], 641 * 256);
    EXPECT_EQ(r.lines.size(), 4); // tritanium, nocxium, zydrine, total
    EXPECT_EQ(r.unrefined, 0);

    // One unit short of a batch of 400 yields nothing, so neither mineral lines nor a total
    // appear, only the remainder.
    in.amount = 399;
    const TResult small = Calculate(in);
    EXPECT_EQ(small.total, 0);
    EXPECT_EQ(small.lines, QStringList{QStringLiteral("<br>unrefined dark ochre: 399")});
    EXPECT_EQ(FindOre(QStringLiteral("unobtainium")), nullptr);
}

TEST(Refining, decimalsWithEitherMark)
{
    // One decimal mark of either kind is allowed, with spaces only around the number. Grouping,
    // exponents and words give no value rather than a partly read one.
    struct Case {
        const char *text;
        std::optional<double> value;
    } const cases[] = {
        {"1.5", 1.5}, {"1,5", 1.5}, {"  17000 ", 17000.0}, {",5", 0.5}, {"-2.25", -2.25}, {"3.", 3.0},
        {"1.000,5", std::nullopt}, {"1,5.", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
        {"1e5", std::nullopt}, {"inf", std::nullopt}, {".", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseDecimal(QString::fromLatin1(c.text)), c.value) << c.text;
    // Rounding is to two places and trailing zeros are dropped, so 30 has no decimal point.
    EXPECT_EQ(FormatUpToTwoDecimals(37.5), QStringLiteral("37.5"));
    EXPECT_EQ(FormatUpToTwoDecimals(6.667), QStringLiteral("6.67"));
    EXPECT_EQ(FormatUpToTwoDecimals(30), QStringLiteral("30"));
    EXPECT_EQ(FormatUpToTwoDecimals(0), QStringLiteral("0"));
    EXPECT_EQ(FormatWhole(1234567890), QStringLiteral("1,234,567,890"));
    EXPECT_EQ(FormatWhole(0), QStringLiteral("0"));
}
