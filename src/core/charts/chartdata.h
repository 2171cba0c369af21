#pragma once

// What the four charts plot: series, titles and axis ranges, computed from the model. The windows
// and the export images only draw it. Date-time values are TDateTime days.

#include "model/skillmath.h"
#include "util/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TCharacter;
struct TSkill;

struct TChartPoint {
    double x = 0;
    double y = 0;
    QString label;       // category charts: the group's name
    bool null = false;   // reaches the axis without being drawn
};

struct TChartSeries {
    enum Kind { Line, StairStep, HorizontalBar, Pie };
    Kind kind = Line;
    QString title;
    int colour = -1;   // 0xRRGGBB; -1: the chart's own colour
    int index = 0;     // the ISK chart's series index
    QList<TChartPoint> points;
};

struct TChartData {
    QString title;
    QString footer;
    QString message;   // shown instead of the plot ("no skillpoint history available for %s")
    QString note;      // the growth chart's note panel
    QList<TChartSeries> series;
    bool legend = false;
    bool dateAxis = false;   // x holds TDateTime days
    bool marks = false;      // pie: label and percentage on each slice
    QString xFormat;         // date-time axis labels, in TDateTime::format letters
    QString yFormat;
    double xMin = 0, xMax = 0;
    double yMin = 0, yMax = 0;
    QStringList lines;   // the ISK window's "total:" and per-character lines

    bool hasPlot() const;
};

// A 24-bit colour with red in the low byte, as the charts' colour tables give them, to 0xRRGGBB.
int BgrToRgb(int bgr);
// The ISK chart's colour of a series index; -1 from index 17 on.
int IskSeriesColour(int index);

// One entry of a skill-point or ISK history. Lines whose time stamp does not read are left out.
struct THistoryEntry {
    TDateTime time;
    qint64 value = 0;
};
// `bad` is the value of an entry whose value is no number (-1 for skill points, 0 for ISK).
QList<THistoryEntry> ReadHistory(const QStringList &lines, qint64 bad);

// Category chart.
TChartData CategoryChart(const TCharacter &c, bool skillPoints, bool pie);

// Growth chart with the window's choices ...
inline const QStringList &GrowthIntervals()
{
    static const QStringList list{QStringLiteral("1 day"),    QStringLiteral("2 days"),  QStringLiteral("5 days"),
                                  QStringLiteral("10 days"),  QStringLiteral("15 days"), QStringLiteral("30 days"),
                                  QStringLiteral("60 days"),  QStringLiteral("90 days"), QStringLiteral("180 days"),
                                  QStringLiteral("365 days"), QStringLiteral("all")};
    return list;
}
inline const QStringList &GrowthAverages()
{
    static const QStringList list{QStringLiteral("no average"), QStringLiteral("2 hours"),  QStringLiteral("5 hours"),
                                  QStringLiteral("12 hours"),   QStringLiteral("24 hours"), QStringLiteral("5 days"),
                                  QStringLiteral("15 days"),    QStringLiteral("30 days ")};
    return list;
}
TChartData GrowthChart(const TCharacter &c, const QString &interval, const QString &average);
// ... or for a number of days > 0 without an average (the exports).
TChartData GrowthChart(const TCharacter &c, int days);

// ISK chart over the checked characters; `indices` are their positions in the character list + 1.
inline const QStringList &IskPeriods()
{
    static const QStringList list{QStringLiteral("1 day"),    QStringLiteral("7 days"),   QStringLiteral("31 days"),
                                  QStringLiteral("100 days"), QStringLiteral("200 days"), QStringLiteral("365 days"),
                                  QStringLiteral("all")};
    return list;
}
TChartData IskChart(const QList<const TCharacter *> &checked, const QList<int> &indices, const QString &period,
                    bool drawTotal);
// The single-character form; 0 days counts as 7.
TChartData IskChart(const TCharacter &c, int days);
// "%s - %s isk" of a character in the wallet window's list.
QString IskListLine(const TCharacter &c);

// `IskAt` over a history: the value at `t`, -1 without an entry at or before it.
qint64 IskAt(const QList<THistoryEntry> &history, TDateTime t);

// What-if chart.
struct TWhatIfOptions {
    int fromLevel = -1;      // -1: the skill's level
    int toLevel = -1;        // -1: level + 1
    int primaryExtra = -1;   // -1: nothing chosen
    int secondaryExtra = -1;
    bool showAllPrimary = false;
    bool showAllSecondary = false;
    bool showNormal = true;
    bool includeLearningTime = true;
};
struct TWhatIfChart {
    TChartData chart;
    int primaryLeft = 5;   // levels of the learning skill still to train
    int secondaryLeft = 5;
    QString primaryWarning;   // "implant required (+%d)", or empty
    QString secondaryWarning;
};
// The basic learning skill of an attribute ("analytical mind" ...), and its advanced one ("logic" ...).
QString BasicLearningSkill(TAttribute attribute);
QString AdvancedLearningSkill(TAttribute attribute);
TWhatIfChart WhatIfChart(const TCharacter &c, const QString &skillName, const TWhatIfOptions &options);
