#include "agendaitem.h"

#include "agendalist.h"

#include <cmath>

namespace {
// Whole seconds since 1899-12-30 00:00 local; the rules compare times of day to the second.
qint64 wholeSeconds(TDateTime t)
{
    return std::llround(t.value() * kSecondsPerDay);
}

qint64 dayOf(qint64 seconds)
{
    qint64 day = seconds / 86400;
    if (seconds % 86400 < 0)
        --day;
    return day;
}

qint64 timeOfDay(qint64 seconds)
{
    return seconds - dayOf(seconds) * 86400;
}

// Day 0 (1899-12-30) was a Saturday.
int isoWeekdayOfDay(qint64 day)
{
    return int(((day + 5) % 7 + 7) % 7) + 1;
}

bool isWorkday(TDateTime t)
{
    return IsoWeekday(t) <= 5;
}
} // namespace

int IsoWeekday(TDateTime t)
{
    return isoWeekdayOfDay(dayOf(wholeSeconds(t)));
}

TAgendaItem::TAgendaItem(TAgendaList *owner) : list(owner)
{
    const double today = std::floor(TDateTime::now().value());
    start = TDateTime(today + 0.5);
    end = TDateTime(today + 0.5 + 30.0 / (24 * 60));
}

void TAgendaItem::setStart(TDateTime t)
{
    start = t;
    if (list)
        list->keyChanged(this);
}

void TAgendaItem::assign(const TAgendaItem &other)
{
    start = other.start;
    end = other.end;
    description = other.description;
    periodical = other.periodical;
    period = other.period;
    color = other.color;
    blocking = other.blocking;
}

TDateTime TAgendaItem::occurrenceEnd(TDateTime t) const
{
    const TDateTime outside(-1);
    if (!blocking)
        return outside;
    const qint64 at = wholeSeconds(t);
    if (!periodical)
        return wholeSeconds(start) < at && at < wholeSeconds(end) ? end : outside;

    const qint64 s = timeOfDay(wholeSeconds(start));
    const qint64 e = timeOfDay(wholeSeconds(end));
    const qint64 x = timeOfDay(at);
    // The day the occurrence holding t began on: the part of an occurrence that runs past midnight
    // belongs to the day before, so a weekly or workday entry blocks the morning after its own day.
    qint64 day = dayOf(at);
    if (e > s) {
        if (!(s < x && x < e))
            return outside;
    } else if (x > s) {
        // the evening part: begins today
    } else if (x < e) {
        --day;
    } else {
        return outside;
    }
    switch (period) {
    case TAgendaPeriod::Day:
        return end;
    case TAgendaPeriod::Week:
        return isoWeekdayOfDay(day) == IsoWeekday(start) ? end : outside;
    case TAgendaPeriod::Workday:
        return isoWeekdayOfDay(day) <= 5 ? end : outside;
    }
    return outside;
}

std::vector<TAgendaOccurrence> TAgendaItem::occurrencesBetween(TDateTime now, TDateTime until) const
{
    std::vector<TAgendaOccurrence> out;
    const double length = end - start;
    if (!periodical) {
        if (start < until && end > now)
            out.push_back({start, end});
        return out;
    }
    const auto visibleEnd = [&](double offset) { return start + offset + length > now; };
    if (period != TAgendaPeriod::Workday) {
        const double step = period == TAgendaPeriod::Week ? 7.0 : 1.0;
        // The first k with a future end: estimated, then corrected by whole steps either way.
        double k = std::max(0.0, std::floor((now - start - length) / step));
        while (!visibleEnd(k * step))
            k += 1;
        while (k > 0 && visibleEnd((k - 1) * step))
            k -= 1;
        for (; start + k * step < until; k += 1)
            out.push_back({start + k * step, start + k * step + length});
        return out;
    }
    // Workdays: the first occurrence is the entry's own start, whatever its day; each later one is
    // a day after it that falls on Monday to Friday.
    if (start >= until)
        return out;
    if (visibleEnd(0))
        out.push_back({start, end});
    double j = 1;
    if (out.empty()) {
        j = std::max(1.0, std::floor(now - start - length));
        while (!visibleEnd(j))
            j += 1;
        while (j > 1 && visibleEnd(j - 1))
            j -= 1;
    }
    for (; start + j < until; j += 1)
        if (isWorkday(start + j))
            out.push_back({start + j, start + j + length});
    return out;
}
