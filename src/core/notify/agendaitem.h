#pragma once

#include "util/datetime.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class TAgendaList;

// How a repeating entry repeats; meaningful only when `periodical`.
enum class TAgendaPeriod : quint8 { Day = 0, Week = 1, Workday = 2 };

// One occurrence of an entry: its start and end.
struct TAgendaOccurrence {
    TDateTime start;
    TDateTime end;
};

// One entry of the user's schedule. Main thread only.
class TAgendaItem {
public:
    static constexpr qint32 kDefaultColor = 16759260; // red 220, green 185, blue 255

    // Empty, once, period "day", today 12:00 to 12:30, default colour, blocking.
    explicit TAgendaItem(TAgendaList *owner = nullptr);

    // Keeps the owning list's key in step (the list is not re-sorted).
    void setStart(TDateTime t);
    void setEnd(TDateTime t) { end = t; }
    // Everything but the owning list.
    void assign(const TAgendaItem &other);

    // `end` when t lies strictly inside an occurrence of a blocking entry, else -1.
    TDateTime occurrenceEnd(TDateTime t) const;
    bool blocks(TDateTime t) const { return occurrenceEnd(t).value() > -1; }

    // The occurrences the planner strip draws between `now` and `until`: those whose end lies after
    // `now` and whose start lies before `until`, in order. Repeating entries run forward from their
    // own first occurrence; the first visible one is found by arithmetic, so the cost does not grow
    // with the entry's age.
    std::vector<TAgendaOccurrence> occurrencesBetween(TDateTime now, TDateTime until) const;

    TDateTime start;
    TDateTime end;
    TAgendaList *list = nullptr; // not owned
    QString description;
    bool periodical = false;
    TAgendaPeriod period = TAgendaPeriod::Day;
    qint32 color = kDefaultColor; // red in the low byte
    bool blocking = true;
};

// ISO weekday (Monday 1 .. Sunday 7) of a date-time.
int IsoWeekday(TDateTime t);
