/*
 * Checks the skill table and the skill properties against one small character that the fixture
 * builds anew for each test. A list takes the character, a show-all flag and column names; Fill
 * then makes the rows that Sort, ClickHeader and TabSeparated work on, so it has to come first.
 * The later tests pass the same character to the SkillProperties functions and compare the rows,
 * grids and advice they return. Attributes of 10 give 10 + 10/2 = 15 points a minute, or 4 seconds
 * a point, which most expected times build on.
 */
#include "model/skilllist.h"

#include "model/baseskill.h"
#include "model/skillproperties.h"
#include "util/durations.h"
#include "util/stamps.h"

#include "characterworld.h"

namespace {

class SkillListTest : public ::testing::Test {
protected:
    SkillListTest()
    {
        c = world.character(QStringLiteral("Ann Arbor"), 90000001);
        c->baseAttributes = TAttributes{10, 10, 10, 10, 10};
        // The three skills stand for the cases the tests tell apart: finished at level 5, exactly
        // at level 3, and part way. Mechanics has 250 + 582 points, half of the 1164 between
        // levels 1 and 2, so it reads 50%.
        c->skills.PutSkill(QStringLiteral("Gunnery"), SkillPointsForLevel(5, 1));
        c->skills.PutSkill(QStringLiteral("Navigation"), SkillPointsForLevel(3, 1));
        c->skills.PutSkill(QStringLiteral("Mechanics"), SkillPointsForLevel(1, 1) + 582);
        c->SetSkillPriority(QStringLiteral("Mechanics"), QStringLiteral("2"));
        c->SetSkillPriority(QStringLiteral("Navigation"), QStringLiteral("3"));
    }

    QStringList column(const TSkillList &list, const QString &name) const
    {
        const qsizetype index = list.columns().indexOf(name);
        QStringList cells;
        for (const TSkillListRow &row : list.rows())
            cells << row.cells.value(index);
        return cells;
    }

    // Returns a reference into the list, so use it before the rows are filled or sorted again. A
    // missing skill is reported without ending the test, and the static empty row keeps the
    // reference valid.
    const TSkillListRow &row(const TSkillList &list, const QString &skill) const
    {
        for (const TSkillListRow &r : list.rows()) {
            if (r.base->name == skill)
                return r;
        }
        static const TSkillListRow none;
        ADD_FAILURE() << "no row " << skill.toStdString();
        return none;
    }

    static QStringList allColumns() { return TSkillList::ShownColumns([] {
        TColumnSettings columns = SkillListColumnDefaults();
        for (TColumnSetting &c : columns)
            c.shown = true;
        return columns;
    }()); }

    // Declared before c, so it is built first and destroyed last.
    CharacterWorld world;
    std::unique_ptr<TCharacter> c;
};

TEST_F(SkillListTest, cells_blanksForLevelsBeyondFive)
{
    TSkillList list(*c, false, allColumns());
    list.Fill();
    ASSERT_EQ(list.rows().size(), 3);
    const QStringList columns = list.columns();
    // Names have to match the column list exactly, because value() also gives an empty string for
    // an index of -1.
    const auto cell = [&](const QString &skill, const QString &col) {
        return row(list, skill).cells.value(columns.indexOf(col));
    };
    for (int n = 1; n <= 5; ++n) {
        const QString train = QStringLiteral("train to +%1").arg(n);
        const QString finished = QStringLiteral("finished +%1").arg(n);
        EXPECT_EQ(cell(QStringLiteral("Gunnery"), train), u"") << n;
        EXPECT_EQ(cell(QStringLiteral("Gunnery"), finished), u"") << n;
        // Navigation is at III, so +1 and +2 reach IV and V, while +3 would pass level 5 and stays
        // blank.
        EXPECT_EQ(cell(QStringLiteral("Navigation"), train).isEmpty(), n >= 3) << n;
        EXPECT_EQ(cell(QStringLiteral("Navigation"), finished).isEmpty(), n >= 3) << n;
    }
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("level")), u"III");
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("priority")), u"3");
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("pri attr.")), u"INT");
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("sec attr.")), u"PER");
    EXPECT_EQ(cell(QStringLiteral("Mechanics"), QStringLiteral("% done")), u"50%");
    // Exactly at a level there is no progress to show, so the cell is blank instead of 0%.
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("% done")), u"");
    EXPECT_EQ(cell(QStringLiteral("Gunnery"), QStringLiteral("% done")), u"100%");
    // 10+0 attributes, no learning: (10 + 10/2) points a minute, 900 an hour.
    EXPECT_EQ(cell(QStringLiteral("Gunnery"), QStringLiteral("SP/hour")), u"900");
    // Navigation III -> IV: 45255 - 8000 points at 15 a minute.
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("train to +1")),
              FormatDuration(0, (45255 - 8000) * 4));
    EXPECT_EQ(cell(QStringLiteral("Navigation"), QStringLiteral("finished +1")),
              AddSeconds(TDateTime::now(), (45255 - 8000) * 4).format(QStringLiteral("dd/mm/yyyy hh:nn:ss")));
}

TEST_F(SkillListTest, allSkills_untrainedRowsFromZeroPoints)
{
    // With true, each skill in the database gets a row. An untrained row has a null skill, so take
    // its name from base.
    TSkillList list(*c, true, allColumns());
    list.Fill();
    EXPECT_EQ(list.rows().size(), world.database().count());
    EXPECT_EQ(list.Title(), u"Ann Arbor's skills (showing all skills)");
    const TSkillListRow &untrained = row(list, QStringLiteral("Drone Navigation"));   // rank 1
    EXPECT_EQ(untrained.skill, nullptr);
    const QStringList columns = list.columns();
    EXPECT_EQ(untrained.cells[columns.indexOf(QStringLiteral("train to +1"))], FormatDuration(0, 250 * 4));
    EXPECT_EQ(untrained.cells[columns.indexOf(QStringLiteral("level"))], u"");
    EXPECT_EQ(untrained.cells[columns.indexOf(QStringLiteral("skillpoints"))], u"");
}

// Passing true does not mean smallest first in each column: priority 3 comes before 2, and 100%
// before 50%.
TEST_F(SkillListTest, sorting_byEveryRule)
{
    c->skillNotes.SetScript(QStringLiteral("Navigation"), QStringLiteral("warp\r\nfaster"));
    TSkillList list(*c, true, allColumns());
    list.Fill();
    const auto firstNames = [&](int n) {
        QStringList names;
        for (qsizetype i = 0; i < n && i < list.rows().size(); ++i)
            names << list.rows()[i].base->name;
        return names;
    };
    const auto lastName = [&] { return list.rows().last().base->name; };

    list.Sort(QStringLiteral("skillpoints"), true);
    EXPECT_EQ(firstNames(3), (QStringList{QStringLiteral("Mechanics"), QStringLiteral("Navigation"),
                                          QStringLiteral("Gunnery")}));
    EXPECT_EQ(list.rows()[3].skill, nullptr);   // untrained (blank) cells last

    list.Sort(QStringLiteral("priority"), true);
    EXPECT_EQ(firstNames(2), (QStringList{QStringLiteral("Navigation"), QStringLiteral("Mechanics")}));
    list.Sort(QStringLiteral("priority"), false);
    EXPECT_EQ(lastName(), u"Navigation");

    list.Sort(QStringLiteral("level"), true);
    EXPECT_EQ(firstNames(3), (QStringList{QStringLiteral("Mechanics"), QStringLiteral("Navigation"),
                                          QStringLiteral("Gunnery")}));
    EXPECT_EQ(list.rows()[3].skill, nullptr);   // untrained ones by name after the trained
    EXPECT_LT(list.rows()[3].base->name.toLower(), list.rows()[4].base->name.toLower());

    list.Sort(QStringLiteral("notes"), true);
    EXPECT_EQ(firstNames(1), QStringList{QStringLiteral("Navigation")});
    // Each line break in the note becomes one space, which keeps the cell on a single line.
    EXPECT_EQ(list.rows()[0].cells[list.columns().indexOf(QStringLiteral("notes"))], u"warp faster ");   // the stored section ends in a line break

    list.Sort(QStringLiteral("% done"), true);
    EXPECT_EQ(firstNames(2), (QStringList{QStringLiteral("Gunnery"), QStringLiteral("Mechanics")}));

    // Durations: level 5 (blank) sorts as the largest; the shortest untrained skills come first.
    list.Sort(QStringLiteral("train to +1"), true);
    EXPECT_EQ(lastName(), u"Gunnery");
    list.Sort(QStringLiteral("finished +3"), true);
    EXPECT_EQ(list.rows().last().cells[list.columns().indexOf(QStringLiteral("finished +3"))], u"");

    // Clicking the column already sorted by reverses it, which brings the blanks to the front.
    // Clicking another column starts ascending again.
    list.ClickHeader(QStringLiteral("finished +3"));
    EXPECT_FALSE(list.ascending());
    EXPECT_EQ(list.rows().first().cells[list.columns().indexOf(QStringLiteral("finished +3"))], u"");
    list.ClickHeader(QStringLiteral("rank"));
    EXPECT_TRUE(list.ascending());
    EXPECT_EQ(list.sortColumn(), u"rank");
    for (qsizetype i = 1; i < list.rows().size(); ++i)
        ASSERT_LE(list.rows()[i - 1].base->rank, list.rows()[i].base->rank);
}

TEST_F(SkillListTest, tabSeparated_headerThenRows)
{
    TSkillList list(*c, false, {QStringLiteral("skill name"), QStringLiteral("level"), QStringLiteral("notes")});
    list.Fill();
    // Sorting by name fixes the row order that the exact text below depends on.
    list.Sort(QStringLiteral("skill name"), true);
    // A blank notes cell still keeps the tab before it, so the rows have as many fields as the
    // header.
    EXPECT_EQ(list.TabSeparated(), u"skill name\tlevel\tnotes\r\n"
                                   u"Gunnery\tV\t\r\n"
                                   u"Mechanics\tI\t\r\n"
                                   u"Navigation\tIII\t\r\n");
    auto empty = world.character(QStringLiteral("Nobody"), 2);
    TSkillList none(*empty, false, {QStringLiteral("skill name")});
    none.Fill();
    EXPECT_EQ(none.TabSeparated(), u"skill name\r\n");
}

TEST_F(SkillListTest, columns_shownOnceAndChooserMovesChosenToTheFront)
{
    TColumnSettings columns = SkillListColumnDefaults();
    // One added entry has an unknown name, the other repeats level in a different case. The
    // unknown name is kept, while the repeat is dropped and level stays at its earlier place.
    columns.prepend({QStringLiteral("bogus"), true, -5});
    columns.append({QStringLiteral("Level"), true, 50});
    EXPECT_EQ(TSkillList::ShownColumns(columns),
              (QStringList{QStringLiteral("bogus"), QStringLiteral("skill name"), QStringLiteral("level"),
                           QStringLiteral("skillpoints"), QStringLiteral("train to +1"),
                           QStringLiteral("train to +2")}));
    // Changes columns in place: the chosen ones move to the front in the given order and the rest
    // are hidden.
    TSkillList::ApplyColumnChoice(columns, {QStringLiteral("rank"), QStringLiteral("skill name")});
    EXPECT_EQ(TSkillList::ShownColumns(columns), (QStringList{QStringLiteral("rank"), QStringLiteral("skill name")}));
    EXPECT_EQ(columns[0].width, 50);
    // An unknown column gives empty cells, never a crash.
    TSkillList list(*c, false, {QStringLiteral("bogus"), QStringLiteral("skill name")});
    list.Fill();
    list.Sort(QStringLiteral("bogus"), true);
    EXPECT_EQ(list.rows().first().cells.first(), u"");
    // The blank first cell is exported as one space, whereas blank notes at the end of a line in
    // the tabSeparated test stay empty.
    EXPECT_TRUE(list.TabSeparated().contains(u"\r\n \tGunnery\r\n"));
}

class SkillPropertiesTest : public SkillListTest {};

TEST_F(SkillPropertiesTest, characterRows)
{
    const TSkill *gunnery = c->skills.FindSkill(QStringLiteral("Gunnery"));
    const auto rows = SkillProperties::CharacterRows(*gunnery->baseSkill, gunnery, *c, false);
    EXPECT_EQ(rows.value(0), (SkillProperties::Row{QStringLiteral("level"), QStringLiteral("V")}));
    EXPECT_EQ(rows.value(1), (SkillProperties::Row{QStringLiteral("skillpoints"), QStringLiteral("256000/256000")}));
    EXPECT_EQ(rows.last().first, u"SP/hour");

    const TBaseSkill *drones = world.database().FindSkill(QStringLiteral("Drone Navigation"));
    // The book has to be added before the rows are made, or the skillbook row could not say yes.
    c->AddBook(QStringLiteral("Drone Navigation"));
    // A null skill stands for one the character has not trained, so the base is passed separately.
    const auto lacking = SkillProperties::CharacterRows(*drones, nullptr, *c, false);
    EXPECT_EQ(lacking.value(0).second, u"not trained");
    EXPECT_EQ(lacking.value(1).first, u"time to train");
    EXPECT_EQ(lacking.value(2), (SkillProperties::Row{QStringLiteral("skillbook"), QStringLiteral("yes")}));

    const auto base = SkillProperties::BaseRows(*drones, c.get());
    EXPECT_EQ(base.value(0).second, u"Drone Navigation");
    EXPECT_EQ(base.last().first, u"priority");
}

TEST_F(SkillPropertiesTest, whatIfGrid_headersCellsAndLearningSkillBlanks)
{
    const TSkill *navigation = c->skills.FindSkill(QStringLiteral("Navigation"));
    const auto grid = SkillProperties::WhatIfGrid(*c, *navigation, SkillProperties::GridMode::Percentage);
    // Row 0 and column 0 hold headings, so index k means a bonus of k - 1. Columns raise the
    // primary attribute and rows the secondary; bonuses 0 to 11 plus the heading make 13.
    ASSERT_EQ(grid.size(), 13);
    for (const QStringList &row : grid)
        ASSERT_EQ(row.size(), 13);
    EXPECT_EQ(grid[0][0], u" 3->4");
    EXPECT_EQ(grid[0][1], u"int+0");
    EXPECT_EQ(grid[0][12], u"int+11");
    EXPECT_EQ(grid[12][0], u"per+11");
    const qint64 d = (45255 - 8000) * 4;
    EXPECT_EQ(grid[1][1], FormatDuration(0, d));
    // int 20, per 10: 20 + 5 = 25 points a minute against 15 now.
    EXPECT_EQ(grid[1][11], QStringLiteral("-%1%").arg(qRound(100.0 - 15.0 / 25.0 * 100.0)));
    const auto actual = SkillProperties::WhatIfGrid(*c, *navigation, SkillProperties::GridMode::ActualTime);
    // The saving is shown with a minus sign: 37255 points take 149020 s now and 89412 s at 25 a
    // minute, which is 59608 s less.
    EXPECT_EQ(actual[1][11], u'-' + FormatDuration(2, d - (45255 - 8000) * 60 / 25));

    // Gunnery is at level 5, so there is no next level to compare and no grid.
    EXPECT_TRUE(SkillProperties::WhatIfGrid(*c, *c->skills.FindSkill(QStringLiteral("Gunnery")),
                                            SkillProperties::GridMode::Percentage)
                    .isEmpty());

    TSkill mind;
    mind.baseSkill = world.database().FindSkill(QStringLiteral("Analytical Mind"));   // int/mem
    const auto blanks = SkillProperties::WhatIfGrid(*c, mind, SkillProperties::GridMode::Percentage);
    // For this skill the checked cells with raised intelligence are blank, but memory alone still
    // gives a figure: [1][2] is int+1 with mem+0, and [2][1] is int+0 with mem+1.
    EXPECT_EQ(blanks[1][2], u" - ");
    EXPECT_EQ(blanks[12][12], u" - ");
    EXPECT_NE(blanks[2][1], u" - ");
}

TEST_F(SkillPropertiesTest, trainingAdvice)
{
    // Level 4 leaves one more intelligence point to gain from this skill.
    c->skills.PutSkill(QStringLiteral("Analytical Mind"), SkillPointsForLevel(4, 1));
    const TBaseSkill &navigation = *world.database().FindSkill(QStringLiteral("Navigation"));   // int/per
    // The last two arguments are the points wanted for primary and secondary. Here 3 is made of
    // one more level of analytical mind and two of logic.
    EXPECT_EQ(SkillProperties::TrainingAdvice(*c, navigation, 3, 0),
              QStringList{QStringLiteral("analytical mind to level 5, logic to level 2")});
    // 11 is 1 + 5 + 5: the two skills are used up before the implant is suggested. The secondary
    // attribute gets a line of its own.
    EXPECT_EQ(SkillProperties::TrainingAdvice(*c, navigation, 11, 2),
              (QStringList{QStringLiteral("analytical mind to level 5, logic to level 5, INT implant +5"),
                           QStringLiteral("spatial awareness to level 2")}));
    EXPECT_TRUE(SkillProperties::TrainingAdvice(*c, navigation, 0, 0).isEmpty());
}

TEST_F(SkillPropertiesTest, requirementTreeAndDependents)
{
    const TBaseSkill &turret = *world.database().FindSkill(QStringLiteral("Small Hybrid Turret"));
    const auto tree = SkillProperties::RequirementTree(turret);
    // Top nodes are groups such as primary, with the required skills and levels beneath them. A
    // skill without requirements gives an empty tree.
    ASSERT_FALSE(tree.isEmpty());
    EXPECT_EQ(tree[0].text, u"primary");
    EXPECT_EQ(tree[0].children.value(0).text, u"Gunnery I");

    const TBaseSkill &gunnery = *world.database().FindSkill(QStringLiteral("Gunnery"));
    EXPECT_TRUE(SkillProperties::RequirementTree(gunnery).isEmpty());
    const auto dependents = SkillProperties::Dependents(world.database(), gunnery, c.get());
    // Without this, an empty result would pass the loop below unnoticed.
    ASSERT_FALSE(dependents.isEmpty());
    for (const auto &d : dependents)
        EXPECT_FALSE(d.aboveCharacter) << d.skill.toStdString();   // Gunnery V meets them all
    const TBaseSkill &navigation = *world.database().FindSkill(QStringLiteral("Navigation"));
    // Navigation is at III, so a dependent that needs IV or V is beyond the character. One such
    // flagged entry is enough.
    bool anyRed = false;
    for (const auto &d : SkillProperties::Dependents(world.database(), navigation, c.get()))
        anyRed = anyRed || (d.aboveCharacter && d.level > 3);
    EXPECT_TRUE(anyRed);
}

} // namespace
