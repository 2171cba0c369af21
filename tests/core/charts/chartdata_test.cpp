/*
 * Checks the data behind the category, growth, ISK and what-if charts without drawing anything.
 * Each test builds a character with chosen skills and history lines, calls one chart function and
 * compares the series, axes, colours and texts of the result. All times are reckoned from one
 * fixed noon, in days, so the expected points can be worked out by hand. A series may contain null
 * points, which are not drawn; drawn() removes them where only the visible points count.
 */
#include "charts/chartdata.h"

#include "model/character.h"
#include "util/stamps.h"

#include "../model/characterworld.h"

namespace {

// The month is fixed at March 2008, so tests name only the day and the time.
TDateTime at(int day, int hour, int minute = 0)
{
    return TDateTime::fromDateAndTime(QDate(2008, 3, day), QTime(hour, minute));
}

// Builds one history line in stored form: the stamp, an equals sign and the value in decimal
// digits.
QString entry(TDateTime t, qint64 value)
{
    return FormatStamp(t) + u'=' + QString::number(value);
}

// Keeps the order of the visible points and drops the null ones.
QList<TChartPoint> drawn(const TChartSeries &s)
{
    QList<TChartPoint> points;
    for (const TChartPoint &p : s.points) {
        if (!p.null)
            points.append(p);
    }
    return points;
}

class ChartDataTest : public ::testing::Test {
protected:
    // Noon of 3 March 2008; skills worth 1000 points in total.
    std::unique_ptr<TCharacter> character(const QString &name = QStringLiteral("Ann Arbor"))
    {
        auto c = world.character(name, 90000001);
        c->baseAttributes = TAttributes{10, 10, 10, 10, 10};
        c->skills.PutSkill(QStringLiteral("Gunnery"), 500);
        c->skills.PutSkill(QStringLiteral("Navigation"), 500);
        // Differs on purpose from the live sum of 500 + 500, so a title that shows both totals
        // reveals which is which.
        c->totalSkillPoints = 900;
        return c;
    }
    // Has to be the same moment the charts take as now: the growth test expects it as xMax and as
    // the time of the live point.
    const TDateTime noon = at(3, 12);
    CharacterWorld world;
};

TEST_F(ChartDataTest, categoryChart_groupsSortedAndAddedLastToFirst)
{
    auto c = character();
    // This skill belongs to the Gunnery category, so that bar becomes 500 + 8000 = 8500, while
    // Mechanics opens the Armor category with 250.
    c->skills.PutSkill(QStringLiteral("Small Hybrid Turret"), 8000);
    c->skills.PutSkill(QStringLiteral("Mechanics"), 250);
    const TChartData sp = CategoryChart(*c, true, false);
    ASSERT_EQ(sp.series.size(), 1);
    const TChartSeries &bars = sp.series[0];
    EXPECT_EQ(bars.kind, TChartSeries::HorizontalBar);
    EXPECT_EQ(bars.colour, 0x000080);
    QStringList labels;
    for (const TChartPoint &p : bars.points)
        labels << p.label + u'=' + QString::number(qint64(p.y));
    // Sorted by name the groups are Armor, Gunnery, Navigation; the points hold them in reverse.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Navigation=500"), QStringLiteral("Gunnery=8500"),
                                   QStringLiteral("Armor=250")}));
    // The axis leaves a tenth of headroom above the longest bar: 8500 gives 9350.
    EXPECT_DOUBLE_EQ(sp.yMax, 1.1 * 8500);
    EXPECT_EQ(sp.title, u"number of skillpoints per category for Ann Arbor, at 03/03/2008 12:00");
    EXPECT_TRUE(sp.legend);

    // The second argument chooses between points and number of skills, the third between bars and
    // pie. Gunnery now counts its two skills, so the axis ends at 2.2. This title carries no time.
    const TChartData count = CategoryChart(*c, false, true);
    EXPECT_EQ(count.series[0].kind, TChartSeries::Pie);
    EXPECT_EQ(count.series[0].points[1].label, u"Gunnery");
    EXPECT_EQ(count.series[0].points[1].y, 2);
    EXPECT_DOUBLE_EQ(count.yMax, 1.1 * 2);
    EXPECT_EQ(count.title, u"number of skills per category for Ann Arbor");
    EXPECT_TRUE(count.marks);
    EXPECT_FALSE(count.legend);
}

// Both skills fall into one category, so there is one bar of 256000 + 1000 = 257000. A character
// without skills gives no plot and an axis maximum of 0, not an error.
TEST_F(ChartDataTest, categoryChart_oneCategoryOrNoSkills)
{
    auto c = world.character(QStringLiteral("Solo"), 1);
    c->skills.PutSkill(QStringLiteral("Gunnery"), 256000);
    c->skills.PutSkill(QStringLiteral("Small Hybrid Turret"), 1000);
    const TChartData one = CategoryChart(*c, true, false);
    ASSERT_EQ(one.series[0].points.size(), 1);
    EXPECT_DOUBLE_EQ(one.yMax, 1.1 * 257000);

    auto empty = world.character(QStringLiteral("Nobody"), 2);
    const TChartData none = CategoryChart(*empty, true, false);
    EXPECT_FALSE(none.hasPlot());
    EXPECT_EQ(none.yMax, 0);
}

TEST_F(ChartDataTest, growthChart_emptyHistoryShowsTheMessageOnly)
{
    auto c = character();
    // Neither line has a readable stamp, so the history counts as empty although the list is not.
    // The title is still built, with the stored total and the live one.
    c->spHistory = {QStringLiteral("garbage"), QStringLiteral("2008x=5")};
    const TChartData d = GrowthChart(*c, QStringLiteral("5 days"), QStringLiteral("no average"));
    EXPECT_EQ(d.message, u"no skillpoint history available for Ann Arbor");
    EXPECT_TRUE(d.series.isEmpty());
    EXPECT_EQ(d.title, u"skillpoint growth for Ann Arbor, current is 900 (live: 1,000)");
}

TEST_F(ChartDataTest, growthChart_intervalStartAndInterpolation)
{
    // One history with its interval, and the left edge and visible points it should give.
    struct Case {
        const char *name;
        QStringList history;
        QString interval;
        double xMin;
        QList<QPair<double, double>> points;   // drawn points, time order
    };
    const TDateTime start = noon - 5;
    // A point is interpolated at the start of the interval when there are values on both sides of
    // it and no entry right on it. In the second row the value climbs from 0 ten days ago to the
    // live 1000, so five days ago it is 500. In the last row the single readable entry lies after
    // the start, so there is nothing to interpolate from. The live total closes each series at
    // noon.
    const QList<Case> cases{
        {"all starts at the earliest entry without an interpolated point",
         {entry(at(1, 12), 200), entry(at(2, 12), 400)},
         QStringLiteral("all"),
         at(1, 12).value(),
         {{at(1, 12).value(), 200}, {at(2, 12).value(), 400}, {noon.value(), 1000}}},
        {"one entry before the start interpolates towards the live total",
         {entry(noon - 10, 0)},
         QStringLiteral("5 days"),
         start.value(),
         {{noon.value() - 10, 0}, {start.value(), 500}, {noon.value(), 1000}}},
        {"entries on both sides interpolate between them, out of file order",
         {entry(noon - 1, 700), entry(noon - 9, 100), entry(noon - 7, 300)},
         QStringLiteral("5 days"),
         start.value(),
         // 300 + round(400 * 2/6)
         {{noon.value() - 9, 100}, {noon.value() - 7, 300}, {start.value(), 433}, {noon.value() - 1, 700},
          {noon.value(), 1000}}},
        {"an entry exactly at the start is neither side",
         {entry(start, 400), entry(noon - 1, 800)},
         QStringLiteral("5 days"),
         start.value(),
         {{start.value(), 400}, {noon.value() - 1, 800}, {noon.value(), 1000}}},
        {"unreadable values are left out",
         {entry(noon - 2, 300), QStringLiteral("20080302120000=abc")},
         QStringLiteral("5 days"),
         start.value(),
         {{noon.value() - 2, 300}, {noon.value(), 1000}}},
    };
    for (const Case &k : cases) {
        auto c = character();
        c->spHistory = k.history;
        const TChartData d = GrowthChart(*c, k.interval, QStringLiteral("no average"));
        ASSERT_EQ(d.series.size(), 1) << k.name;
        QList<QPair<double, double>> got;
        for (const TChartPoint &p : drawn(d.series[0]))
            got.append({p.x, p.y});
        // Stops the test on a different length, which keeps the indexing below within both lists.
        ASSERT_EQ(got.size(), k.points.size()) << k.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            // Times are sums of fractional days and need a tolerance; the values are whole points
            // and have to match exactly.
            EXPECT_NEAR(got[i].first, k.points[i].first, 1e-6) << k.name << " point " << i;
            EXPECT_EQ(got[i].second, k.points[i].second) << k.name << " point " << i;
        }
        // The left edge is the start of the interval even where the series holds older entries,
        // which then lie to the left of the visible range.
        EXPECT_NEAR(d.xMin, k.xMin, 1e-9) << k.name;
        EXPECT_DOUBLE_EQ(d.xMax, noon.value()) << k.name;
    }
}

TEST_F(ChartDataTest, growthChart_movingAverageInclusiveAndHalvesToEven)
{
    // The values are picked so that two averages end in .5, once above an even number and once
    // above an odd one, which tells rounding to even from rounding up.
    auto c = character();
    // 24 hours: each entry averages with the one a day before (both ends included).
    c->spHistory = {entry(noon - 3, 100), entry(noon - 2, 101), entry(noon - 1, 102), entry(noon - 0.5, 104)};
    const TChartData d = GrowthChart(*c, QStringLiteral("all"), QStringLiteral("24 hours"));
    // The second series is the average. It has one point per history entry and none for the live
    // total at noon.
    ASSERT_EQ(d.series.size(), 2);
    QList<double> averages;
    for (const TChartPoint &p : d.series[1].points)
        averages << p.y;
    // 100; (100+101)/2=100.5 -> 100; (101+102)/2=101.5 -> 102; (102+104)/2 = 103.
    EXPECT_EQ(averages, (QList<double>{100, 100, 102, 103}));

    // The overload with a number of days draws no average and starts that many days before now.
    const TChartData days = GrowthChart(*c, 3);
    EXPECT_EQ(days.series.size(), 1);
    EXPECT_NEAR(days.xMin, noon.value() - 3, 1e-9);
}

TEST_F(ChartDataTest, growthChart_valueAxis)
{
    auto flat = character();
    // Without skills the live total is 0 too, so every value of the chart is 0.
    flat->skills.Clear();
    flat->spHistory = {entry(noon - 1, 0)};
    const TChartData zero = GrowthChart(*flat, 5);
    EXPECT_EQ(zero.yMin, 0);   // r < 1: 0.95 and 1.05 of the maximum
    EXPECT_EQ(zero.yMax, 0);

    auto c = character();
    c->spHistory = {entry(noon - 2, 0)};
    const TChartData d = GrowthChart(*c, 5);
    // The values run from 0 to the live 1000, and a twentieth of that range, 50, is added at both
    // ends.
    EXPECT_DOUBLE_EQ(d.yMin, -50);
    EXPECT_DOUBLE_EQ(d.yMax, 1050);
    EXPECT_FALSE(d.legend);
}

// Ten thousand entries, 0.03 days apart, make the window slide far along the history. The values
// rise by 1 per entry, so an average is the middle of the first and last value it covers: 1000 +
// 9916 = 10916 at the end.
TEST_F(ChartDataTest, growthChart_longHistoryStaysWithinTheWindow)
{
    auto c = character();
    QStringList history;
    for (int i = 0; i < 10000; ++i)
        history << entry(noon - 300 + i * 0.03, 1000 + i);
    c->spHistory = history;
    const TChartData d = GrowthChart(*c, QStringLiteral("all"), QStringLiteral("5 days"));
    ASSERT_EQ(d.series.size(), 2);
    EXPECT_EQ(d.series[1].points.size(), 10000);
    // 5 days = 166.7 entries apart: the last average covers entries 9833..9999.
    EXPECT_EQ(d.series[1].points.last().y, 1000 + (9833 + 9999) / 2);
}

// The value in force is that of the last entry at or before the time asked for: noon - 1.5 still
// gives the 10 of noon - 2. Before the first entry, or with no history, the result is -1, which
// keeps "unknown" apart from a balance of 0.
TEST_F(ChartDataTest, iskAt_walksTheHistoryInOrder)
{
    const QList<THistoryEntry> h{{noon - 2, 10}, {noon - 1, 20}, {noon, 30}};
    const QList<QPair<TDateTime, qint64>> cases{
        {noon - 3, -1}, {noon - 2, 10}, {noon - 1.5, 10}, {noon - 1, 20}, {noon, 30}, {noon + 1, 30}};
    for (const auto &[t, v] : cases)
        EXPECT_EQ(IskAt(h, t), v) << t.value();
    EXPECT_EQ(IskAt({}, noon), -1);
}

TEST_F(ChartDataTest, iskChart_seriesTotalAndAxes)
{
    auto a = character(QStringLiteral("Ann"));
    auto b = character(QStringLiteral("Bob"));
    a->isk = 1500;
    b->isk = 0;
    a->iskHistory = {entry(noon - 3, 1000), entry(noon - 1, 1500)};
    b->iskHistory = {entry(noon - 2, 800)};
    // The numbers after the characters are their colour indexes, one for each in the same order;
    // the last argument asks for the total.
    const TChartData d = IskChart({a.get(), b.get()}, {1, 2}, QStringLiteral("7 days"), true);
    ASSERT_EQ(d.series.size(), 3);
    EXPECT_EQ(d.series[0].colour, 0xFF0000);
    EXPECT_EQ(d.series[1].colour, 0x0000FF);
    EXPECT_EQ(d.series[2].title, u"total");
    EXPECT_EQ(d.series[2].index, 14);
    EXPECT_EQ(d.series[2].colour, 0x000000);
    EXPECT_EQ(d.series[0].kind, TChartSeries::StairStep);
    QList<double> totals;
    for (const TChartPoint &p : drawn(d.series[2]))
        totals << p.y;
    // At noon-3 only Ann has a value; then 1000+800, 1500+800, and the last again at now.
    EXPECT_EQ(totals, (QList<double>{1000, 1800, 2300, 2300}));
    // Nobody has a value before noon - 3, so the total opens with a point that is not drawn.
    EXPECT_TRUE(d.series[2].points.first().null);
    // Whole-number division: 2300 / 8 is 287, so the axis ends at 2587.
    EXPECT_EQ(d.yMax, 2300 + 2300 / 8);
    EXPECT_EQ(d.xFormat, u"d/mm/yy");
    EXPECT_NEAR(d.xMin, noon.value() - 7, 1e-9);
    // The text line adds up the current balances, 1500 + 0, and not the last history values, which
    // would give 2300.
    EXPECT_EQ(d.lines, QStringList{QStringLiteral("total: 1,500 isk")});
    // A balance of 0 is left blank here, which explains the two blanks in a row.
    EXPECT_EQ(IskListLine(*b), u"Bob -  isk");

    // The start inside the history gets the value in force there.
    const TChartData day = IskChart({a.get()}, {3}, QStringLiteral("1 day"), false);
    ASSERT_EQ(day.series.size(), 1);
    EXPECT_EQ(day.xFormat, u"hh:nn");
    EXPECT_EQ(day.series[0].colour, 0x008000);
    // Looks for a visible point exactly one day before noon that carries Ann's 1500.
    bool atStart = false;
    for (const TChartPoint &p : drawn(day.series[0]))
        atStart = atStart || (std::abs(p.x - (noon.value() - 1)) < 1e-9 && p.y == 1500);
    EXPECT_TRUE(atStart);

    // With "all" the axis begins at the earliest entry of all the characters, here Ann's at noon -
    // 3.
    const TChartData all = IskChart({a.get(), b.get()}, {1, 2}, QStringLiteral("all"), false);
    EXPECT_NEAR(all.xMin, noon.value() - 3, 1e-9);
}

// A highest value of 0 would give an axis without height, so it ends at 1000 instead. The entry
// with the unreadable value adds nothing.
TEST_F(ChartDataTest, iskChart_nothingAboveZeroGivesTheDefaultAxis)
{
    auto a = character(QStringLiteral("Ann"));
    a->iskHistory = {entry(noon - 1, 0), QStringLiteral("20080302000000=lots")};
    const TChartData d = IskChart(*a, 0);
    EXPECT_EQ(d.yMax, 1000);
    EXPECT_EQ(d.title, u"Ann's ISK over the last 7 days (currently 0 isk)");
    auto empty = character(QStringLiteral("Empty"));
    // Index 17 has no colour and gives -1. Without history "all" has no span, so both ends of the
    // time axis coincide.
    const TChartData none = IskChart({empty.get()}, {17}, QStringLiteral("all"), true);
    EXPECT_EQ(none.series[0].colour, -1);
    EXPECT_EQ(none.xMin, none.xMax);
    EXPECT_FALSE(none.hasPlot());
}

TEST_F(ChartDataTest, whatIf_combinationsWarningsAndTheTrainingCopy)
{
    auto c = character();
    c->skills.PutSkill(QStringLiteral("Analytical Mind"), SkillPointsForLevel(4, 1));
    TSkill *gunnery = c->skills.FindSkill(QStringLiteral("Gunnery"));
    c->trainingSkill = gunnery;
    // Level 2 starts at 1414 points; at 15 points a minute each point takes 4 seconds, the factor
    // used for the end time.
    c->trainingToLevel = 2;
    // Ends when the 914 points to level 2 are trained at 15 a minute: the live points are the stored ones.
    c->trainingEnd = AddSeconds(noon, (1414 - 500) * 4);
    gunnery->toLevel = 2;
    // Kept to show that the calculation works on a copy: the character's own skill must hold the
    // same points afterwards.
    const qint64 before = gunnery->skillPoints;

    TWhatIfOptions defaults;
    const TWhatIfChart plain = WhatIfChart(*c, QStringLiteral("Gunnery"), defaults);
    QStringList titles;
    // Drops the last two words of a title, leaving the name of the combination.
    for (const TChartSeries &s : plain.chart.series)
        titles << s.title.section(u' ', 0, -3);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("normal"), QStringLiteral("pri+2 sec+2")}));
    EXPECT_EQ(plain.chart.series[0].colour, 0x808080);
    EXPECT_EQ(plain.primaryLeft, 5);   // Gunnery is perception/willpower: "spatial awareness"
    EXPECT_EQ(gunnery->skillPoints, before);

    // Showing all primaries gives one series for each of +0, +1 and +2, while the secondary stays
    // at the chosen +1 and the normal series is switched off.
    TWhatIfOptions all;
    all.showAllPrimary = true;
    all.secondaryExtra = 1;
    all.showNormal = false;
    all.fromLevel = 0;
    all.toLevel = 3;
    const TWhatIfChart many = WhatIfChart(*c, QStringLiteral("Gunnery"), all);
    titles.clear();
    for (const TChartSeries &s : many.chart.series)
        titles << s.title.section(u' ', 0, -3);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("pri+0 sec+1"), QStringLiteral("pri+1 sec+1"),
                                   QStringLiteral("pri+2 sec+1")}));
    // Level 1 is the current one (at now); later levels come later with fewer extra levels.
    const TChartSeries &first = many.chart.series[0];
    // Levels 1 to 3 give three points, with the level as x and the time it is reached as y.
    ASSERT_EQ(first.points.size(), 3);
    EXPECT_EQ(first.points[0].x, 1);
    EXPECT_DOUBLE_EQ(first.points[0].y, noon.value());
    EXPECT_GT(first.points[2].y, first.points[1].y);
}

// The default options ask for +2 on both attributes. Only 1 is left for the primary one here, so
// it gets a warning; asking for +1 fits and the warning goes. An unknown skill name gives a chart
// without series.
TEST_F(ChartDataTest, whatIf_implantWarnings)
{
    auto c = character();
    c->baseAttributes = TAttributes{10, 10, 10, 10, 10};
    c->skills.PutSkill(QStringLiteral("Analytical Mind"), SkillPointsForLevel(4, 1));
    TWhatIfOptions o;
    const TWhatIfChart chosenNothing = WhatIfChart(*c, QStringLiteral("Mechanics"), o);   // int/mem
    EXPECT_EQ(chosenNothing.primaryLeft, 1);
    EXPECT_EQ(chosenNothing.primaryWarning, u"implant required (+4)");
    EXPECT_EQ(chosenNothing.secondaryWarning, u"");
    o.primaryExtra = 1;
    EXPECT_EQ(WhatIfChart(*c, QStringLiteral("Mechanics"), o).primaryWarning, u"");
    EXPECT_TRUE(WhatIfChart(*c, QStringLiteral("No Such Skill"), o).chart.series.isEmpty());
}

} // namespace
