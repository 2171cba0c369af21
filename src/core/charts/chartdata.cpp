/*
 * Computes the contents of charts (series, axis limits, titles) from a character's skills and
 * histories, without drawing anything. The skillpoint and ISK charts turn stored text lines into
 * timed entries with ReadHistory(), add points for the start of the period and for the present,
 * and sort by time. Times are doubles counted in days, so six hours are 0.25. Both ISK charts
 * share iskSeries() and iskAxes(); the first collects the highest value in `maximum`, so the
 * second must run after the last series. The what-if chart instead puts skill levels on x and
 * finish dates on y.
 */
#include "charts/chartdata.h"

#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "util/stamps.h"
#include "util/strings.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Colour constants here hold blue in the high byte and red in the low one; they pass through
// BgrToRgb() before use.
constexpr int kNavy = 0x800000;
constexpr int kGrey = 0x808080;
// Position 14 of the table in IskSeriesColour() is 0x000000, so the total is drawn in black.
constexpr int kTotalIndex = 14;

TChartPoint point(double x, double y, const QString &label = QString())
{
    TChartPoint p;
    p.x = x;
    p.y = y;
    p.label = label;
    return p;
}

// Holds a place on the x axis without a value. The y of 0 is only filler, and hasPlot() does not
// count such a point.
TChartPoint nullPoint(double x)
{
    TChartPoint p = point(x, 0);
    p.null = true;
    return p;
}

TDateTime now()
{
    return TDateTime::now();
}

// Halves to even, as the averages and interpolations round.
qint64 roundEven(double v)
{
    // nearbyint follows the current rounding mode, by default to the nearest even number: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(v));
}

// "###,###,###,###,##0".
QString groupedWithZero(qint64 value)
{
    return value == 0 ? QStringLiteral("0") : FormatIskTotal(value);
}

// The number before the first blank of a choice; 0 when there is none.
double leadingNumber(const QString &choice)
{
    return choice.section(u' ', 0, 0).toDouble();
}

void sortByTime(QList<TChartPoint> &points)
{
    // Stable, so points with the same time keep the order in which they were appended; a null
    // point added first stays ahead of the value at the same x.
    std::stable_sort(points.begin(), points.end(), [](const TChartPoint &a, const TChartPoint &b) { return a.x < b.x; });
}

// A null start means the whole history. The window of the moving average is in days, and 0 leaves
// the average series out.
TChartData growthChart(const TCharacter &c, TDateTime start, double window)
{
    TChartData d;
    d.note = QStringLiteral(
        "please note: because of the XML data feed not supplying an updated skillpoint total during training, changes "
        "will only be visible when a skill training pauses or ends. to counter this, the last (current) value is "
        "calculated dynamically, which will result in an incorrect slope between the first two datapoints");
    const qint64 live = c.TotalSkillPoints();
    d.title = QStringLiteral("skillpoint growth for %1, current is %2 (live: %3)")
                  .arg(c.name, FormatIskTotal(c.totalSkillPoints), FormatIskTotal(live));
    // An unreadable value becomes -1 and is skipped as negative further down, while a genuine 0 is
    // kept.
    const QList<THistoryEntry> history = ReadHistory(c.spHistory, -1);
    if (history.isEmpty()) {
        d.message = QStringLiteral("no skillpoint history available for %1").arg(c.name);
        return d;
    }
    const TDateTime t0 = now();
    d.dateAxis = true;
    TChartSeries points;
    points.kind = TChartSeries::Line;
    points.title = QStringLiteral("skillpoints");
    TChartSeries average;
    average.kind = TChartSeries::Line;
    average.title = QStringLiteral("average");

    // Valid entries by time with running sums: each average is two binary searches, so long
    // histories stay linear-logarithmic.
    QList<THistoryEntry> valid;
    for (const THistoryEntry &e : history) {
        if (e.value >= 0)
            valid.append(e);
    }
    std::stable_sort(valid.begin(), valid.end(), [](const THistoryEntry &a, const THistoryEntry &b) { return a.time < b.time; });
    // sums[i] is the total of the first i values, so a range is one subtraction. Values 10, 20, 40
    // give 0, 10, 30, 70, and the last two add up to 70 - 10 = 60.
    std::vector<qint64> sums(size_t(valid.size()) + 1, 0);
    for (qsizetype i = 0; i < valid.size(); ++i)
        sums[size_t(i) + 1] = sums[size_t(i)] + valid[i].value;
    // Two comparators are needed because lower_bound passes the entry first and upper_bound passes
    // the searched time first.
    const auto byTime = [](const THistoryEntry &e, TDateTime t) { return e.time < t; };
    const auto timeBefore = [](TDateTime t, const THistoryEntry &e) { return t < e.time; };

    TDateTime earliest = t0;
    qint64 minimum = std::numeric_limits<qint64>::max();
    qint64 maximum = std::numeric_limits<qint64>::min();
    for (qsizetype i = 0; i < history.size(); ++i) {
        const THistoryEntry &e = history[i];
        earliest = std::min(earliest, e.time);
        // Marks the left edge when the last stored entry lies after the start. It is appended
        // before the interpolated start value, so the stable sort leaves it in front of that one.
        if (i == history.size() - 1 && !start.isNull() && start < e.time)
            points.points.append(nullPoint(start.value()));
        if (e.value < 0)
            continue;
        points.points.append(point(e.time.value(), double(e.value)));
        minimum = std::min(minimum, e.value);
        maximum = std::max(maximum, e.value);
        if (window > 0) {
            // The window looks back from the entry and includes both ends. With a window of 1 day
            // and entries 100 at day 1, 200 at day 2 and 300 at day 2.5, the average at day 2.5
            // covers days 1.5 to 2.5: (200 + 300) / 2 = 250.
            const auto first = std::lower_bound(valid.cbegin(), valid.cend(), e.time - window, byTime);
            const auto last = std::upper_bound(valid.cbegin(), valid.cend(), e.time, timeBefore);
            const qsizetype n = last - first;
            if (n > 0) {
                const qint64 sum = sums[size_t(last - valid.cbegin())] - sums[size_t(first - valid.cbegin())];
                const qint64 avg = roundEven(double(sum) / double(n));
                average.points.append(point(e.time.value(), double(avg)));
                minimum = std::min(minimum, avg);
                maximum = std::max(maximum, avg);
            }
        }
    }

    // The value at the start is interpolated between the last valid entry before it and the first
    // one after it, or the live total at the present when none follows. With 1000 two days before
    // the start and 1300 one day after, it is 1000 + 300 * 2/3 = 1200. Without an earlier entry
    // there is nothing to interpolate from, and the point is left out.
    if (!start.isNull()) {
        const auto after = std::upper_bound(valid.cbegin(), valid.cend(), start, timeBefore);
        const auto before = std::lower_bound(valid.cbegin(), valid.cend(), start, byTime);
        if (before != valid.cbegin()) {
            const THistoryEntry &b = *(before - 1);
            const THistoryEntry *a = after != valid.cend() ? &*after : nullptr;
            const double endValue = a ? double(a->value) : double(live);
            const double span = (a ? a->time : t0) - b.time;
            if (span > 0) {
                const qint64 v = b.value + roundEven((endValue - double(b.value)) * ((start - b.time) / span));
                points.points.append(point(start.value(), double(v)));
            }
        }
    }
    points.points.append(point(t0.value(), double(live)));
    maximum = std::max(maximum, live);
    // Without a valid entry the starting value is still in place. Using the live total gives both
    // limits the same value, which leads to the flat case below.
    if (minimum == std::numeric_limits<qint64>::max())
        minimum = live;

    sortByTime(points.points);
    d.series.append(points);
    if (window > 0) {
        sortByTime(average.points);
        d.series.append(average);
    }
    d.xMin = (start.isNull() ? earliest : start).value();
    d.xMax = t0.value();
    // A flat line would leave the axis without height, so it gets 5% of the value on either side:
    // 1000 gives 950 to 1050. Otherwise the margin is 5% of the range: 1000 to 2000 gives 950 to
    // 2050.
    const double r = double(maximum) - double(minimum);
    if (r < 1) {
        d.yMin = 0.95 * double(maximum);
        d.yMax = 1.05 * double(maximum);
    } else {
        d.yMin = double(minimum) - 0.05 * r;
        d.yMax = double(maximum) + 0.05 * r;
    }
    d.xFormat = QStringLiteral("dd/mm/yy");
    return d;
}

// Step 3 of the ISK chart for one history; widens `maximum` with every value.
TChartSeries iskSeries(const QList<THistoryEntry> &history, TDateTime start, TDateTime t0, qint64 &maximum)
{
    TChartSeries s;
    s.kind = TChartSeries::StairStep;
    s.points.append(nullPoint(start.value()));
    for (const THistoryEntry &e : history) {
        s.points.append(point(e.time.value(), double(e.value)));
        maximum = std::max(maximum, e.value);
    }
    // Carries the last known balance forward to the present, so the final step reaches the right
    // edge.
    if (!history.isEmpty())
        s.points.append(point(t0.value(), double(history.last().value)));
    // -1 means the history begins after the start. The series then has no value at the left edge,
    // only the null point, and begins at its first entry.
    const qint64 atStart = IskAt(history, start);
    if (atStart >= 0)
        s.points.append(point(start.value(), double(atStart)));
    sortByTime(s.points);
    return s;
}

void iskAxes(TChartData &d, TDateTime start, TDateTime t0, qint64 maximum)
{
    d.dateAxis = true;
    d.xMin = start.value();
    d.xMax = t0.value();
    // Periods longer than two days are labelled with dates, shorter ones with the time of day.
    d.xFormat = t0 - start > 2 ? QStringLiteral("d/mm/yy") : QStringLiteral("hh:nn");
    // One eighth of headroom: a maximum of 800 puts the top at 900. With a maximum of 0 the axis
    // runs to 1000 so that it keeps some height.
    const qint64 top = maximum + maximum / 8;
    d.yMin = 0;
    d.yMax = top > 0 ? double(top) : 1000;
}

// Seconds for the character to train a learning skill from what it has to `level`; 0 for a level
// of 0 or above 5, or a skill the database lacks.
qint64 learningSeconds(const TCharacter &c, const QString &skillName, int level)
{
    if (level <= 0 || level > 5)
        return 0;
    qint64 seconds = 0;
    // A skill the character has is timed from its own points. One known only to the database is
    // timed from 0 points through a temporary skill.
    if (const TSkill *s = c.skills.FindSkill(skillName)) {
        seconds = c.SecondsToTrainSkill(*s, level);
    } else if (c.database()) {
        if (const TBaseSkill *base = c.database()->FindSkill(skillName)) {
            TSkill fresh;
            fresh.baseSkill = base;
            seconds = fresh.SecondsToTrain(0, level, c.GetAttributes(), c.LearningLevel());
        }
    }
    // Negative results, among them the -1 for a time that cannot be computed, count as no time, so
    // they cannot shorten the sum they are added to.
    return std::max<qint64>(0, seconds);
}

void setAttribute(TAttributes &attributes, TAttribute code, qint32 value)
{
    if (qint32 *p = attributes.memberPtr(code))
        *p = value;
}

} // namespace

// A message takes the place of the plot, whatever the series hold. Otherwise one point with a
// value is enough, and series made only of null points do not count.
bool TChartData::hasPlot() const
{
    if (!message.isEmpty())
        return false;
    return std::any_of(series.cbegin(), series.cend(), [](const TChartSeries &s) {
        return std::any_of(s.points.cbegin(), s.points.cend(), [](const TChartPoint &p) { return !p.null; });
    });
}

// Swaps the outer bytes and keeps the middle one: 0x800000 becomes 0x000080. Applying it twice
// gives the input back.
int BgrToRgb(int bgr)
{
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// The index counts from 1, and anything outside 1 to 16 gives -1 instead of a colour. Index 1
// reads 0x0000FF from the table and returns 0xFF0000, red.
int IskSeriesColour(int index)
{
    static constexpr int table[] = {0x0000FF, 0xFF0000, 0x008000, 0x00FFFF, 0x808080, 0x800080, 0x000080, 0x00FF00,
                                    0xFF00FF, 0xC0C0C0, 0x800000, 0x008080, 0xFFFF00, 0x000000, 0xC0C0C0, 0x808080};
    if (index < 1 || index > 16)
        return -1;
    return BgrToRgb(table[index - 1]);
}

// Keeps the order of the lines and does not sort. A line without a usable time is dropped, but one
// with an unreadable value stays and gets `bad`: the growth chart passes -1 to skip it, the ISK
// charts pass 0 to count it as an empty balance.
QList<THistoryEntry> ReadHistory(const QStringList &lines, qint64 bad)
{
    QList<THistoryEntry> entries;
    entries.reserve(lines.size());
    for (const QString &line : lines) {
        const TDateTime t = StampToDateQuiet(NameOf(line).trimmed());
        if (t.value() <= 0)
            continue;
        bool ok = false;
        const qint64 v = ValueOf(line).trimmed().toLongLong(&ok);
        entries.append(THistoryEntry{t, ok ? v : bad});
    }
    return entries;
}

TChartData CategoryChart(const TCharacter &c, bool skillPoints, bool pie)
{
    struct Group {
        qint64 count = 0;
        qint64 total = 0;
    };
    QMap<QString, Group> groups;   // exact names; the order comes below
    for (qsizetype i = 0; i < c.skills.count(); ++i) {
        const TSkill *s = c.skills.at(i);
        // A skill without its database entry has no category and is left out of both the counts
        // and the point totals.
        if (!s->baseSkill)
            continue;
        Group &g = groups[s->baseSkill->category];
        g.count += 1;
        g.total += s->skillPoints;
    }
    QStringList names = groups.keys();
    // The map keeps names that differ only in case as separate groups; this sort places them next
    // to each other.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    TChartData d;
    TChartSeries series;
    series.kind = pie ? TChartSeries::Pie : TChartSeries::HorizontalBar;
    series.title = skillPoints ? QStringLiteral("SP") : QStringLiteral("#");
    qint64 scale = 0;
    // The points are added from the last name to the first, so the series runs in reverse
    // alphabetical order. The same pass finds the largest value for the axis.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const Group &g = groups[*it];
        const qint64 value = skillPoints ? g.total : g.count;
        scale = std::max(scale, value);
        series.points.append(point(0, double(value), *it));
    }
    if (!pie)
        series.colour = BgrToRgb(kNavy);
    d.series.append(series);
    d.legend = !pie;
    d.marks = pie;
    d.yMin = 0;
    d.yMax = 1.1 * double(scale);
    d.title = skillPoints ? QStringLiteral("number of skillpoints per category for %1, at %2")
                                .arg(c.name, now().format(QStringLiteral("dd/mm/yyyy hh:nn")))
                          : QStringLiteral("number of skills per category for %1").arg(c.name);
    return d;
}

TChartData GrowthChart(const TCharacter &c, const QString &interval, const QString &average)
{
    // The choices are texts with a leading number: "12 hours" gives a window of 0.5 days and "3
    // days" gives 3. A text with neither word leaves the window at 0, which means no average.
    double window = 0;
    if (average.contains(QLatin1String("hours")))
        window = leadingNumber(average) / 24.0;
    else if (average.contains(QLatin1String("days")))
        window = leadingNumber(average);
    const double days = leadingNumber(interval);
    // "all" and a text without a positive leading number both give a null start, and with it the
    // whole history.
    const TDateTime start = interval == QLatin1String("all") || days <= 0 ? TDateTime() : now() - days;
    return growthChart(c, start, window);
}

TChartData GrowthChart(const TCharacter &c, int days)
{
    return growthChart(c, days > 0 ? now() - days : TDateTime(), 0);
}

// Returns the balance in force at a time: the entry at that time or else the last one before it.
// The entries must be in ascending order, because the search stops at the first later one. With 10
// at day 1 and 20 at day 3, day 2 gives 10, day 3 gives 20 and day 0 gives -1.
qint64 IskAt(const QList<THistoryEntry> &history, TDateTime t)
{
    qint64 previous = -1;
    for (const THistoryEntry &e : history) {
        if (e.time == t)
            return e.value;
        if (e.time > t)
            return previous;
        previous = e.value;
    }
    return previous;
}

TChartData IskChart(const QList<const TCharacter *> &checked, const QList<int> &indices, const QString &period,
                    bool drawTotal)
{
    const TDateTime t0 = now();
    QList<QList<THistoryEntry>> histories;
    for (const TCharacter *c : checked)
        histories.append(ReadHistory(c->iskHistory, 0));
    TDateTime start;
    if (period == QLatin1String("all")) {
        // The start falls back to the present when no character has a history. Otherwise it is the
        // earliest of the first entries, which relies on each history being stored oldest first.
        start = t0;
        bool any = false;
        for (const auto &h : histories) {
            if (!h.isEmpty()) {
                start = any ? std::min(start, h.first().time) : h.first().time;
                any = true;
            }
        }
    } else {
        start = t0 - leadingNumber(period);
    }

    TChartData d;
    d.legend = true;
    qint64 maximum = 0;
    qint64 balance = 0;
    for (qsizetype i = 0; i < checked.size(); ++i) {
        TChartSeries s = iskSeries(histories[i], start, t0, maximum);
        s.title = checked[i]->name;
        // The index picks the colour. Where the caller gives none, the position counted from 1 is
        // used.
        s.index = i < indices.size() ? indices[i] : int(i) + 1;
        s.colour = IskSeriesColour(s.index);
        d.series.append(s);
        // The text line below the chart adds up the current balances, independent of the histories
        // and of whether a total series is drawn.
        balance += checked[i]->isk;
    }
    // Balances change at different times, so the total is worked out at each distinct time found
    // in the histories, with the balance each character had then. If A has 100 at day 1 and 150 at
    // day 3, and B has 50 at day 2, the totals are 100, 150 and 200.
    if (drawTotal) {
        QList<TDateTime> times;
        for (const auto &h : histories) {
            for (const THistoryEntry &e : h)
                times.append(e.time);
        }
        // unique() removes only neighbouring duplicates, so the times have to be sorted first.
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        QList<THistoryEntry> totals;
        totals.reserve(times.size());
        for (TDateTime t : times) {
            qint64 sum = 0;
            for (const auto &h : histories) {
                const qint64 v = IskAt(h, t);
                // A character whose history has not begun yet returns -1 and must not lower the
                // sum.
                if (v >= 0)
                    sum += v;
            }
            totals.append(THistoryEntry{t, sum});
        }
        TChartSeries s = iskSeries(totals, start, t0, maximum);
        s.title = QStringLiteral("total");
        s.index = kTotalIndex;
        s.colour = IskSeriesColour(kTotalIndex);
        d.series.append(s);
    }
    iskAxes(d, start, t0, maximum);
    d.lines.append(QStringLiteral("total: %1 isk").arg(groupedWithZero(balance)));
    return d;
}

TChartData IskChart(const TCharacter &c, int days)
{
    // 0 selects the default of one week; the title then names 7 days as well.
    if (days == 0)
        days = 7;
    const TDateTime t0 = now();
    const TDateTime start = t0 - days;
    TChartData d;
    d.legend = true;
    d.title = QStringLiteral("%1's ISK over the last %2 days (currently %3 isk)")
                  .arg(c.name)
                  .arg(days)
                  .arg(groupedWithZero(c.isk));
    qint64 maximum = 0;
    TChartSeries s = iskSeries(ReadHistory(c.iskHistory, 0), start, t0, maximum);
    s.title = c.name;
    s.index = 1;
    s.colour = IskSeriesColour(1);
    d.series.append(s);
    iskAxes(d, start, t0, maximum);
    return d;
}

QString IskListLine(const TCharacter &c)
{
    return QStringLiteral("%1 - %2 isk").arg(c.name, FormatIskTotal(c.isk));
}

QString BasicLearningSkill(TAttribute attribute)
{
    switch (attribute) {
    case kIntelligence: return QStringLiteral("analytical mind");
    case kPerception: return QStringLiteral("spatial awareness");
    case kWillpower: return QStringLiteral("iron will");
    case kMemory: return QStringLiteral("instant recall");
    case kCharisma: return QStringLiteral("empathy");
    default: return QString();
    }
}

QString AdvancedLearningSkill(TAttribute attribute)
{
    switch (attribute) {
    case kIntelligence: return QStringLiteral("logic");
    case kPerception: return QStringLiteral("clarity");
    case kWillpower: return QStringLiteral("focus");
    case kMemory: return QStringLiteral("eidetic memory");
    case kCharisma: return QStringLiteral("presence");
    default: return QString();
    }
}

// Draws one line for each chosen combination of i extra points in the primary and j in the
// secondary attribute. A skill the database lacks returns early, with a chart that has no series.
TWhatIfChart WhatIfChart(const TCharacter &c, const QString &skillName, const TWhatIfOptions &o)
{
    TWhatIfChart result;
    TChartData &d = result.chart;
    d.legend = true;
    d.dateAxis = false;
    d.yFormat = QStringLiteral("d mmm hh:nn");
    const TBaseSkill *base = c.database() ? c.database()->FindSkill(skillName) : nullptr;
    if (!base)
        return result;
    // A copy: the live skill, perhaps the one in training, is never changed.
    TSkill skill;
    skill.baseSkill = base;
    // The stored points of the skill in training lag behind until it pauses or ends, so the live
    // figure is used for it.
    if (const TSkill *own = c.skills.FindSkill(skillName))
        skill.skillPoints = own == c.trainingSkill ? c.LiveTrainingPoints() : own->skillPoints;
    const int current = skill.Level();
    const TAttribute pri = base->primaryAttribute;
    const TAttribute sec = base->secondaryAttribute;
    const int a = std::max(0, c.skills.SkillLevel(BasicLearningSkill(pri)));
    const int b = std::max(0, c.skills.SkillLevel(BasicLearningSkill(sec)));
    // A basic learning skill ends at level 5, so level 3 leaves 2 points to gain. Asking for 4
    // extra points then exceeds that by 2, and the warning names an implant of +2.
    result.primaryLeft = 5 - a;
    result.secondaryLeft = 5 - b;
    const int warnPri = (o.primaryExtra < 0 ? 5 : o.primaryExtra) - result.primaryLeft;
    const int warnSec = (o.secondaryExtra < 0 ? 5 : o.secondaryExtra) - result.secondaryLeft;
    if (warnPri > 0)
        result.primaryWarning = QStringLiteral("implant required (+%1)").arg(warnPri);
    if (warnSec > 0)
        result.secondaryWarning = QStringLiteral("implant required (+%1)").arg(warnSec);

    const int learning = c.LearningLevel();
    const TAttributes present = c.GetAttributes();
    // The learning bonus is taken out first, so that extra points are added to the bare attribute
    // and multiplied along with it. With a bare 20, 2 extra points and a multiplier of 1.1, the
    // result is 22 * 1.1 = 24.2, cut to 24.
    TAttributes before;
    for (TAttribute code = kIntelligence; code < kUnknownAttribute; ++code)
        setAttribute(before, code, AttributeBeforeLearning(present.member(code), learning));
    const double multiplier = LearningMultiplier(learning);
    // Negative options mean no choice was made: the lines cover 0 to 2 extra points, and the
    // levels run from the current one to the next, at most 5.
    const int maxI = o.primaryExtra < 0 ? 2 : o.primaryExtra;
    const int maxJ = o.secondaryExtra < 0 ? 2 : o.secondaryExtra;
    const int from = o.fromLevel < 0 ? current : o.fromLevel;
    const int to = o.toLevel < 0 ? std::min(current + 1, 5) : o.toLevel;
    const TDateTime t0 = now();
    double yMin = t0.value(), yMax = t0.value();
    for (int i = 0; i <= maxI; ++i) {
        for (int j = 0; j <= maxJ; ++j) {
            const bool normal = i == 0 && j == 0 && o.showNormal;
            // A combination is drawn when each side is at its maximum or has its show-all option
            // on. With both maxima at 2 and no options only 2/2 is drawn; showAllPrimary adds 0/2
            // and 1/2, and showNormal adds 0/0.
            if (!((i == maxI || o.showAllPrimary || normal) && (j == maxJ || o.showAllSecondary || normal)))
                continue;
            TAttributes attrs = before;
            setAttribute(attrs, pri, before.member(pri) + i);
            // Reads from attrs, not from before, so both additions count if the primary and
            // secondary attribute are the same.
            setAttribute(attrs, sec, attrs.member(sec) + j);
            for (TAttribute code = kIntelligence; code < kUnknownAttribute; ++code)
                setAttribute(attrs, code, qint32(std::trunc(double(attrs.member(code)) * multiplier)));
            // The time to raise the two basic learning skills by the drawn points comes before the
            // skill itself and shifts the whole line later. A target level above 5 adds nothing.
            qint64 extra = 0;
            if (o.includeLearningTime) {
                extra += learningSeconds(c, BasicLearningSkill(pri), a + i);
                extra += learningSeconds(c, BasicLearningSkill(sec), b + j);
            }
            TChartSeries s;
            s.kind = TChartSeries::Line;
            // Levels below the current one get no point. At current level 3, a range of 2 to 5
            // gives points at 3, 4 and 5, the first of them at the present time.
            for (int level = from; level <= to; ++level) {
                if (level == current) {
                    s.points.append(point(double(level), t0.value()));
                } else if (level > current) {
                    // Counted from the present points up to the level, not from the level before,
                    // so the points are finish dates and need no adding up.
                    const qint64 seconds = std::max<qint64>(
                        0, extra + skill.SecondsToTrain(skill.skillPoints, level, attrs, learning));
                    s.points.append(point(double(level), (t0 + SecondsToDate(seconds).value()).value()));
                }
            }
            if (i == 0 && j == 0) {
                s.title = QStringLiteral("normal");
                s.colour = kGrey;
            } else {
                s.title = QStringLiteral("pri+%1 sec+%2").arg(i).arg(j);
            }
            // The last point belongs to the highest level drawn, so its finish date goes into the
            // title. A range wholly below the current level leaves the series empty, and then
            // there is no date to add.
            if (!s.points.isEmpty()) {
                s.title += u' ' + TDateTime(s.points.last().y).format(QStringLiteral("dd/mm/yy hh:nn"));
                for (const TChartPoint &p : s.points)
                    yMax = std::max(yMax, p.y);
            }
            d.series.append(s);
        }
    }
    d.xMin = from;
    d.xMax = to;
    // Stays at the present time, because the times added to it are never negative.
    d.yMin = yMin;
    d.yMax = yMax;
    return result;
}
