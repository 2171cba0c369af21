#pragma once

#include "datetime.h"

#include <QString>

// Durations as the program writes them everywhere. Only parts greater than 0 are written:
//   style 0  "1d 2h 3m 4s"            nothing for 0
//   style 1  "1 days, 2 hours, 3 mins, 4 secs"   nothing for 0
//   style 2  "1d2h3m4s"               "0" for 0
//   style 3  "1d 2h 3m" (no seconds)  nothing for 0
// A negative duration counts as 0; any other style gives the empty text.
QString FormatDuration(int style, qint64 seconds);

// Reads the "1d 2h 3m 4s" forms back: each of d, h, m, s in this order takes the text before its
// first occurrence as an integer (0 when it is none). Blank text, and style 1, give -1.
qint64 ParseDuration(int style, const QString &text);

// The time of day of `seconds` as "hh:nn" (negative gives "00:00").
QString SecondsToClock(qint64 seconds);

// "h:m" to that time of day; -1 without a colon, for a part that is no integer, or an impossible time.
TDateTime ClockToTime(const QString &text);

// The time of day of a millisecond count, rounded to whole seconds held in 16 bits, hours mod 24.
TDateTime MillisecondsToTime(qint64 milliseconds);
