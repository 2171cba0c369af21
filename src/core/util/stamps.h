#pragma once

#include "datetime.h"

#include <QString>

// Time stamps and the conversions between seconds, date-times and the local offset from GMT.
// Game time is GMT; the program's dates are local time.

// "yyyymmddhhnnss" for t > 0, otherwise "0". Names log files, starts log lines, stores dates.
QString FormatStamp(TDateTime t);

// The reverse of FormatStamp. "", "0" and "-1" give 0; a text that is no valid stamp shows
// "invalid date string" to the person and gives 0.
TDateTime StampToDate(const QString &text);
// The same without a message; anything but exactly 14 characters gives 0.
TDateTime StampToDateQuiet(const QString &text);

// "dd/mm/yyyy hh:nn:ss" in GMT (separators of any kind) to local time, with the offset in force at
// that moment; -1 when a part is no integer. Throws EConvertError for an impossible date or time.
TDateTime GmtTextToLocal(const QString &text);

// Whole days times 86400 plus the seconds of the time of day (milliseconds dropped).
qint64 DateToSeconds(TDateTime t);
// A span of `seconds` as a date-time; 0 for a negative count. The day count is 16 bits wide.
TDateTime SecondsToDate(qint64 seconds);

// Local time minus GMT now, in seconds (east of Greenwich is positive).
int GmtOffsetSeconds();
// The same as a signed span of days; game time is local time minus this.
TDateTime GmtOffset();
// Local time minus GMT at a local moment; today's for a value of 0 or less.
int GmtOffsetSecondsAt(TDateTime local);

// Whole seconds that pass from one local moment to another, across daylight-saving changes; the
// difference of DateToSeconds when both have the same offset.
qint64 SecondsBetween(TDateTime from, TDateTime to);
// The local moment that many seconds later, as the clocks will read then.
TDateTime AddSeconds(TDateTime local, qint64 seconds);
