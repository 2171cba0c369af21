/*
 * Pins the exact wording and spacing of two display texts, the skill point table and the skill
 * database history, so a change in column width or line order fails here.
 */
#include "model/baseskillset.h"
#include "model/skilltexts.h"

#include <gtest/gtest.h>

TEST(SkillTexts, skillpointTable_alignsAndGroupsThousands)
{
    const QStringList lines = SkillpointTableText(QStringLiteral(",")).split(u'\n');
    // A title, an empty line, the column heads and twelve ranks; rank r is at index r + 2.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("table of skillpoints per level, for ranks 1-12"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("              L1       L2       L3        L4          L5"));
    EXPECT_EQ(lines[3], QStringLiteral("rank  1:    250    1,414    8,000    45,255     256,000"));
    EXPECT_EQ(lines[5], QStringLiteral("rank  3:    750    4,243   24,000   135,765     768,000"));
    EXPECT_EQ(lines[14], QStringLiteral("rank 12:  3,000   16,971   96,000   543,058   3,072,000"));
    EXPECT_EQ(SkillpointTableText(QStringLiteral(".")).split(u'\n')[14],
              QStringLiteral("rank 12:  3.000   16.971   96.000   543.058   3.072.000"));
}

TEST(SkillTexts, history_versionBlankLineThenComments)
{
    TBaseSkillSet set;
    set.version = 21003;
    set.history = QStringList({"one", "two"});
    // The line between version and comments holds a single space, not nothing.
    EXPECT_EQ(SkillsHistoryText(set), QStringLiteral("current skill database version: 21003\n \none\ntwo"));
}
