/*
 * Checks the property table of a character: how single rows are stored, how numbers are written,
 * and which rows a character's state produces. Fill builds the rows from the character and the
 * configuration, and Tick then supplies the values that move with the clock. A change to the
 * character shows only after another Fill, so the tests alternate between editing the character
 * and filling the same table again.
 */
#include "characterproperties.h"
#include "model/character.h"

#include "../core/model/characterworld.h"

#include <gtest/gtest.h>

namespace {
// world is declared before c because it creates the character; c is therefore also destroyed
// first.
class CharacterPropertiesTest : public ::testing::Test {
protected:
    CharacterPropertiesTest()
    {
        c->baseAttributes = TAttributes{7, 7, 7, 7, 7};
        c->lastUpdate = TDateTime::fromDateAndTime(QDate(2008, 3, 3), QTime(11, 0));
    }
    QString value(const QString &property) const
    {
        const TPropertyRow *row = p.Find(property);
        return row ? row->value : QStringLiteral("<none>");
    }

    CharacterWorld world;
    std::unique_ptr<TCharacter> c = world.character(QStringLiteral("Ann Vale"), 4711);
    TCharacterProperties p;
};
} // namespace

TEST(CharacterProperties, setRowReplacesValueAndInformationOnlyOnChange)
{
    TCharacterProperties p;
    p.SetRow(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("first"));
    p.SetRow(QStringLiteral("b"), QStringLiteral("2"));
    // The value is unchanged, so the call does nothing and "first" survives. The later change to
    // "9" passes no information, and that clears the old text.
    p.SetRow(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("ignored: same value"));
    EXPECT_EQ(p.rows().at(0).information, QStringLiteral("first"));
    p.SetRow(QStringLiteral("a"), QStringLiteral("9"));
    EXPECT_EQ(p.rows().at(0).value, QStringLiteral("9"));
    EXPECT_TRUE(p.rows().at(0).information.isEmpty());
    EXPECT_EQ(p.rows().size(), 2);
    // Columns are separated by tabs and rows by a line break, with none after the last row. "a"
    // keeps its first place although it was set again after "b".
    EXPECT_EQ(p.Text(), QStringLiteral("a\t9\t\nb\t2\t"));
}

TEST(CharacterProperties, groupedNumberFormat)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {250000, "250,000"}, {1234567.5, "1,234,567.5"},
                 {0.125, "0.13"}, {-1234, "-1,234"}, {123456789012.0, "123,456,789,012"}, {-0.001, "0"}};
    // At most two decimals are written, without padding zeros: 1234567.5 keeps one and 0.125
    // rounds up to 0.13. -0.001 rounds to zero and must lose its minus sign.
    for (const auto &c : cases)
        EXPECT_EQ(FormatGroupedNumber(c.value), QLatin1String(c.text)) << c.value;
}

TEST_F(CharacterPropertiesTest, plainCharacterRows)
{
    p.Fill(*c, world.cfg);
    EXPECT_EQ(value(QStringLiteral("intelligence")), QStringLiteral("07 (07 + 0)"));
    EXPECT_TRUE(p.Find(QStringLiteral("intelligence"))->information.isEmpty());
    EXPECT_EQ(value(QStringLiteral("learning")), QStringLiteral("0"));
    EXPECT_EQ(p.Find(QStringLiteral("learning"))->information, QStringLiteral("factor is 1.00"));
    EXPECT_EQ(value(QStringLiteral("account")), QStringLiteral("unknown"));
    EXPECT_EQ(value(QStringLiteral("clone")), QStringLiteral("please set clone info"));
    EXPECT_EQ(p.Find(QStringLiteral("clone"))->style, TPropertyStyle::CloneMissing);
    EXPECT_EQ(value(QStringLiteral("currently training")), QStringLiteral("no skill in training"));
    EXPECT_EQ(value(QStringLiteral("training left")), QStringLiteral("-"));
    EXPECT_EQ(value(QStringLiteral("last XML update")), QStringLiteral("03/03/2008 11:00:00"));
    EXPECT_EQ(value(QStringLiteral("origin")), QStringLiteral("from file"));
    // No cache time in the sheet: unknown; one of 15 minutes: counted from the last update.
    EXPECT_EQ(value(QStringLiteral("skill cache expiration")), QStringLiteral("unknown"));
    // 900000 ms are 15 minutes. With lastUpdate reset to the zero date, 30/12/1899, the expiration
    // becomes 00:15 on that day, while the update row itself says "never".
    c->trainingCacheTime = 900000;
    c->namedByDownloadedList = true;
    c->clone = 900000;
    c->totalSkillPoints = 1000000;
    c->implants.memory = 3;
    c->lastUpdate = TDateTime();
    p.Fill(*c, world.cfg);
    EXPECT_EQ(value(QStringLiteral("training cache expiration")), QStringLiteral("30/12/1899 00:15:00"));
    EXPECT_EQ(value(QStringLiteral("last XML update")), QStringLiteral("never"));
    EXPECT_EQ(value(QStringLiteral("origin")), QStringLiteral("live data"));
    EXPECT_EQ(value(QStringLiteral("clone")), QStringLiteral("900,000"));
    // The clone covers 900,000 points and the character has 1,000,000, hence the style for a clone
    // that is too small.
    EXPECT_EQ(p.Find(QStringLiteral("clone"))->style, TPropertyStyle::CloneTooSmall);
    // The total comes first, then base, skill bonus and implant: 7 + 0 + 3 = 10. Without an
    // implant the third term is left out, as in the intelligence row above.
    EXPECT_EQ(value(QStringLiteral("memory")), QStringLiteral("10 (07 + 0 + 3)"));
}

TEST_F(CharacterPropertiesTest, trainingRowsAndTheInvalidTotalWarning)
{
    TSkill *gunnery = c->skills.PutSkill(QStringLiteral("Gunnery"), 1000);
    gunnery->fromLevel = 1;
    gunnery->toLevel = 2;
    c->trainingSkill = gunnery;
    c->trainingToLevel = 2;
    c->trainingEnd = TDateTime::now() + 1.0 / 24;
    p.Fill(*c, world.cfg);
    EXPECT_EQ(value(QStringLiteral("currently training")), QStringLiteral("Gunnery"));
    // At 7 in every attribute Gunnery earns 10.5 SP a minute, 630 in the hour left. 1,414 for
    // level 2 less 630 stays positive, so there is no warning.
    EXPECT_FALSE(p.Find(QStringLiteral("warning")));
    // Fill leaves the time rows at "-"; they get their values from Tick.
    EXPECT_EQ(value(QStringLiteral("training complete")), QStringLiteral("-"));
    p.Tick(*c);
    EXPECT_EQ(value(QStringLiteral("training left")), QStringLiteral("1 hours"));
    EXPECT_EQ(value(QStringLiteral("training complete")), QStringLiteral("03/03/2008 13:00:00"));

    // An end years away makes the live points negative: the clock or zone is wrong.
    c->trainingEnd = TDateTime::now() + 3650;
    p.Fill(*c, world.cfg);
    // This has to be an ASSERT: the search loop below has no end check and would run past the last
    // row if there were no warning.
    ASSERT_TRUE(p.Find(QStringLiteral("warning")));
    EXPECT_EQ(p.Find(QStringLiteral("warning"))->style, TPropertyStyle::Warning);
    EXPECT_EQ(p.Find(QStringLiteral("warning"))->information, QStringLiteral("reason: invalid skillpoint total calculated"));
    qsizetype warning = 0;
    while (p.rows().at(warning).property != QStringLiteral("warning"))
        ++warning;
    // The table was filled before without a warning, so the new row has to land directly below the
    // skill it concerns and not at the end.
    EXPECT_EQ(p.rows().at(warning - 1).property, QStringLiteral("currently training"));
}
