/*
 * Computes the geometry of the planner strip: pixel positions for the time axis, the schedule
 * boxes and the queue bars of each character. Build fixes the scale first, then lays out axis,
 * schedule and rows in that order, since all three use the scale and the rows start lower when
 * there is a schedule row. The results stay in members until the next Build, and BarAt and
 * CursorText answer mouse positions from them.
 */
#include "plannerlayout.h"

#include "agendalist.h"
#include "model/character.h"
#include "util/durations.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
// Converting a double outside the range of int is undefined, so far-off dates are limited first; a
// billion still leaves room for adding small offsets.
int clampPixel(double x)
{
    return int(std::clamp(std::round(x), -1.0e9, 1.0e9));
}
} // namespace

// A queue of 2.4 days gives 2 + 1 = 3, one of 2.5 days gives 3 + 1 = 4, and an empty one gives 1.
int TPlannerLayout::FitDays(qint64 longestSeconds)
{
    return int(std::llround(double(longestSeconds) / kSecondsPerDay)) + 1;
}

QString TPlannerLayout::DaysText(int days)
{
    return days < 2 ? QStringLiteral("%1 day").arg(days) : QStringLiteral("%1 days").arg(days);
}

// TDateTime differences are in days, hence the factor. Moments before now land left of kLeft;
// nothing is cut to the strip here.
int TPlannerLayout::x(TDateTime t) const
{
    return clampPixel(kLeft + (t - m_options.now) * kSecondsPerDay / m_secondsPerPixel);
}

void TPlannerLayout::Build(const Options &options, const QList<TCharacter *> &characters)
{
    m_options = options;
    if (m_options.days <= 0)
        m_options.days = 5;
    // A strip narrower than its margins still gets an axis one pixel wide.
    const int axisWidth = std::max(1, m_options.width - kLeft - kRightMargin);
    // With a width of 860 and 5 days the axis has 720 pixels, each worth 600 seconds, so a day
    // takes 144 pixels.
    m_secondsPerPixel = m_options.days * kSecondsPerDay / axisWidth;
    buildAxis();
    buildSchedule();
    buildRows(characters);
}

void TPlannerLayout::buildAxis()
{
    m_ticks.clear();
    m_midnights.clear();
    const int days = m_options.days;
    const double dayWidth = kSecondsPerDay / m_secondsPerPixel;
    // Keeps labels at least about 100 pixels apart: days 24 pixels wide give 4.17, so every 5th is
    // labelled. The small subtraction stops a rounding error from lifting an exact quotient to the
    // next number.
    m_labelEvery = std::max(1, int(std::ceil(100.0 / dayWidth - 1e-9)));
    // With an interval as long as the strip, at most the tick at the very end could carry a label,
    // so there are none.
    const bool labels = m_labelEvery < days;
    // Hour ticks closer than three pixels would only blacken the axis.
    const bool hours = 3600.0 / m_secondsPerPixel >= 3.0;
    // Ticks count full hours from now, not clock hours, and the last one falls on the right end of
    // the axis. The 64-bit counter keeps days * 24 from overflowing.
    for (qint64 h = 1; h <= qint64(days) * 24; ++h) {
        const bool day = h % 24 == 0;
        if (!day && !hours)
            continue;
        TPlannerTick tick;
        tick.x = clampPixel(kLeft + double(h) * 3600.0 / m_secondsPerPixel);
        tick.day = day;
        tick.dayNumber = day ? int(h / 24) : 0;
        tick.labelled = day && labels && tick.dayNumber % m_labelEvery == 0;
        m_ticks.push_back(tick);
    }
    const TDateTime until = m_options.now + days;
    // Starts at the next whole day, so a "now" exactly at midnight yields no mark at the left
    // edge; one exactly at the end is left out too.
    for (TDateTime midnight(std::floor(m_options.now.value()) + 1); midnight < until; midnight = midnight + 1)
        m_midnights.push_back(x(midnight));
}

void TPlannerLayout::buildSchedule()
{
    m_boxes.clear();
    const TAgendaList *agenda = m_options.agenda;
    // The row is reserved as soon as the agenda has an entry, even if no occurrence falls within
    // the strip.
    m_scheduleRow = agenda && !agenda->isEmpty();
    if (!m_scheduleRow)
        return;
    const TDateTime now = m_options.now;
    const TDateTime until = now + m_options.days;
    const int top = kRowsTop;
    for (qsizetype i = 0; i < agenda->count(); ++i) {
        const TAgendaItem &item = *agenda->at(i);
        for (const TAgendaOccurrence &o : item.occurrencesBetween(now, until)) {
            // A box that started in the past is cut at "now".
            const int left = o.start < now ? kLeft : x(o.start);
            const int right = std::max(left, x(o.end));
            // QRect includes both corner points, so a box is kRowHeight - 1 pixels high and one
            // pixel stays free below it.
            m_boxes.push_back({QRect(QPoint(left, top), QPoint(right, top + kRowHeight - 2)), item.description,
                               item.color});
        }
    }
}

void TPlannerLayout::buildRows(const QList<TCharacter *> &characters)
{
    m_rows.clear();
    m_longest = 0;
    int top = kRowsTop + (m_scheduleRow ? kRowHeight : 0);
    const double daysPerSecond = 1.0 / kSecondsPerDay;
    for (TCharacter *c : characters) {
        if (!c || (m_options.hideEmptyQueues && c->queue.isEmpty()))
            continue;
        TPlannerRow row;
        row.character = c;
        row.top = top;
        // Must yield one duration per step, as the loop below reads it with the step's index.
        const std::vector<qint64> seconds =
            c->queue.LayoutBars(m_options.width, m_options.days, top, top + kRowHeight - 2);
        row.bars.reserve(seconds.size());
        qint64 sum = 0;
        for (qsizetype i = 0; i < c->queue.count(); ++i) {
            TQueueItem *step = c->queue.at(i);
            const qint64 s = seconds[size_t(i)];
            // The running sum is the finish of this step in seconds from now; a negative duration
            // counts as nothing.
            sum += std::max<qint64>(0, s);
            TPlannerBar bar;
            bar.step = step;
            bar.label = c->queue.nameAt(i);
            bar.rect = QRect(QPoint(step->barRect.left, step->barRect.top),
                             QPoint(step->barRect.right, step->barRect.bottom));
            // The helper colour wins over the current one, and each other step of the skill in
            // training gets the current colour, whatever its level.
            bar.color = step->helper                        ? m_options.colours.helper
                        : step->skill == c->trainingSkill ? m_options.colours.current
                                                          : m_options.colours.skill;
            // Marks show only on bars that are drawn: a long queue runs far past the strip's end.
            if (m_options.testBlocked && s > 0 && m_options.agenda && bar.rect.left() <= axisRight())
                bar.blocked = m_options.agenda->isBlocked(m_options.now + double(sum) * daysPerSecond);
            row.bars.push_back(std::move(bar));
        }
        row.totalSeconds = sum;
        m_longest = std::max(m_longest, sum);
        m_rows.push_back(std::move(row));
        // Moves down only for rows that were added, so skipped characters leave no gap.
        top += kRowHeight;
    }
}

// The pointers lead into m_rows and are invalid after the next Build. On a miss `rowOut` is not
// written.
const TPlannerBar *TPlannerLayout::BarAt(QPoint p, const TPlannerRow **rowOut) const
{
    for (const TPlannerRow &row : m_rows) {
        if (p.y() < row.top || p.y() >= row.top + kRowHeight)
            continue;
        for (const TPlannerBar &bar : row.bars) {
            // The right edge is excluded, so a pixel shared by two neighbouring bars belongs to
            // the later one; bars one pixel wide or less cannot be hit.
            if (bar.rect.width() > 1 && p.x() >= bar.rect.left() && p.x() < bar.rect.right()) {
                if (rowOut)
                    *rowOut = &row;
                return &bar;
            }
        }
    }
    return nullptr;
}

QString TPlannerLayout::CursorText(int px) const
{
    if (!OnAxis(px))
        return {};
    const qint64 seconds = std::llround((px - kLeft) * m_secondsPerPixel);
    const TDateTime moment = m_options.now + double(seconds) / kSecondsPerDay;
    // The C locale keeps day and month names English whatever the system language.
    const QString when = QLocale::c().toString(moment.toLocal(), QStringLiteral("ddd d MMM hh:mm"));
    return QStringLiteral("%1 (%2)").arg(FormatDuration(0, seconds), when);
}
