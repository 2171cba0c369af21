#pragma once

#include "util/datetime.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class TAgendaList;
class TCharacter;
class TQueueItem;

// Fill colours of the character rows (section `planner`), red in the low byte.
struct TPlannerColours {
    qint32 current = 16768443;
    qint32 helper = 8421631;
    qint32 skill = 9549311;
};

struct TPlannerTick {
    int x = 0;
    bool day = false;     // the taller tick at every 24 hours
    int dayNumber = 0;    // for day ticks: days from now
    bool labelled = false;
};

// One occurrence of a schedule entry in the schedule row.
struct TPlannerBox {
    QRect rect;
    QString label;
    qint32 color = 0;
};

// One queue step in a character row.
struct TPlannerBar {
    TQueueItem *step = nullptr;
    QString label;
    QRect rect;
    qint32 color = 0;
    // Its finish time falls inside a blocking schedule entry; tested only for bars that start on the
    // strip.
    bool blocked = false;
};

struct TPlannerRow {
    TCharacter *character = nullptr;
    int top = 0;
    std::vector<TPlannerBar> bars;
    qint64 totalSeconds = 0;
};

// Everything the planner strip draws, computed without a screen: the time axis, the schedule row and
// one row per character with its queue's bars and their blocked marks. The strip paints it and
// hit-tests with it.
class TPlannerLayout {
public:
    static constexpr int kLeft = 120;        // "now"
    static constexpr int kRightMargin = 20;
    static constexpr int kRowHeight = 18;
    static constexpr int kRowsTop = 34;      // below the axis
    static constexpr int kBaseHeight = 60;

    struct Options {
        int width = 800;
        int days = 5;                        // 0 or less is taken as 5
        TDateTime now;
        const TAgendaList *agenda = nullptr;
        bool hideEmptyQueues = true;
        // Whether the bars' blocked marks are wanted (highlight or alert icons on).
        bool testBlocked = true;
        TPlannerColours colours;
    };

    void Build(const Options &options, const QList<TCharacter *> &characters);

    // The strip's height for that many character rows; it fills a larger visible area.
    static int HeightFor(int characterRows) { return kBaseHeight + kRowHeight * characterRows; }
    // The days "<->" sets for the longest queue drawn, in seconds: that many days, rounded, plus one.
    static int FitDays(qint64 longestSeconds);
    // "%d day" below 2, else "%d days".
    static QString DaysText(int days);

    int width() const { return m_options.width; }
    int days() const { return m_options.days; }
    TDateTime now() const { return m_options.now; }
    double secondsPerPixel() const { return m_secondsPerPixel; }
    int axisRight() const { return m_options.width - kRightMargin; }
    int x(TDateTime t) const;
    // Day labels stand at every n-th day tick.
    int labelEvery() const { return m_labelEvery; }

    const std::vector<TPlannerTick> &ticks() const { return m_ticks; }
    const std::vector<int> &midnights() const { return m_midnights; }
    bool hasScheduleRow() const { return m_scheduleRow; }
    int scheduleTop() const { return kRowsTop; }
    const std::vector<TPlannerBox> &boxes() const { return m_boxes; }
    const std::vector<TPlannerRow> &rows() const { return m_rows; }
    int contentHeight() const { return HeightFor(int(m_rows.size())); }
    // The longest queue laid out, in seconds; 0 when no queue was drawn.
    qint64 longestQueue() const { return m_longest; }

    // The bar under a point, and its row; null when none.
    const TPlannerBar *BarAt(QPoint p, const TPlannerRow **row = nullptr) const;
    // Whether x lies on the time axis.
    bool OnAxis(int px) const { return px >= kLeft && px <= axisRight(); }
    // "%s (%s)": the time from now to x (short form) and that moment "ddd d mmm hh:nn"; empty off
    // the axis.
    QString CursorText(int px) const;

private:
    void buildAxis();
    void buildSchedule();
    void buildRows(const QList<TCharacter *> &characters);

    Options m_options;
    double m_secondsPerPixel = 1;
    int m_labelEvery = 1;
    std::vector<TPlannerTick> m_ticks;
    std::vector<int> m_midnights;
    bool m_scheduleRow = false;
    std::vector<TPlannerBox> m_boxes;
    std::vector<TPlannerRow> m_rows;
    qint64 m_longest = 0;
};
