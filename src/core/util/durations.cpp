/*
 * Turns second counts into short texts and back, and builds times of day from clock texts and
 * millisecond counts. Writing is driven by a table: the style number picks a row of patterns, and
 * the parts above zero are joined. Reading looks for the unit letters from days down to seconds in
 * a view that shrinks after each hit. Times of day are fractions of a day.
 */
#include "durations.h"

#include "stamps.h"
#include "strings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

struct Form {
    const char16_t *days, *hours, *minutes, *seconds; // nullptr: that part is never shown
    const char16_t *joiner;
    const char16_t *zero;
};

// Indexed by style number, so the order of the rows matters to callers; ParseDuration also singles
// out style 1.
constexpr Form kForms[] = {
    {u"%1d", u"%1h", u"%1m", u"%1s", u" ", u""},
    {u"%1 days", u"%1 hours", u"%1 mins", u"%1 secs", u", ", u""},
    {u"%1d", u"%1h", u"%1m", u"%1s", u"", u"0"},
    {u"%1d", u"%1h", u"%1m", nullptr, u" ", u""},
};

// Blanks and control characters, as stored texts may carry either at their ends.
QStringView trimControls(QStringView text)
{
    while (!text.isEmpty() && text.front().unicode() <= u' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    return text;
}

TDateTime timeOfDay(int hours, int minutes, int seconds)
{
    return TDateTime((hours * 3600 + minutes * 60 + seconds) / kSecondsPerDay);
}

} // namespace

QString FormatDuration(int style, qint64 seconds)
{
    if (style < 0 || style >= int(std::size(kForms)))
        return {};
    const Form &form = kForms[style];
    const qint64 s = std::max<qint64>(seconds, 0);
    // Only the day count is unbounded: 360000 seconds (100 hours) become 4 days and 4 hours.
    const qint64 values[] = {s / 86400, s / 3600 % 24, s / 60 % 60, s % 60};
    const char16_t *patterns[] = {form.days, form.hours, form.minutes, form.seconds};
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        if (patterns[i] && values[i] > 0)
            parts.append(QString::fromUtf16(patterns[i]).arg(values[i]));
    }
    if (parts.isEmpty())
        return QString::fromUtf16(form.zero);
    return parts.join(QString::fromUtf16(form.joiner));
}

qint64 ParseDuration(int style, const QString &text)
{
    // Style 1 puts a blank between number and unit, which ReadInteger refuses.
    if (style == 1)
        return -1;
    QStringView rest = trimControls(text);
    if (rest.isEmpty())
        return -1;
    constexpr struct {
        char16_t letter;
        qint64 seconds;
    } kUnits[] = {{u'd', 86400}, {u'h', 3600}, {u'm', 60}, {u's', 1}};
    qint64 total = 0;
    for (const auto &unit : kUnits) {
        const qsizetype at = rest.indexOf(QChar(unit.letter));
        if (at < 0)
            continue;
        int value = 0;
        // A failed read adds nothing, yet the text up to the letter is used up. "1d 2h" gives
        // 86400 + 7200 = 93600, while "5m 2h" gives 0: the search for "h" comes first and swallows
        // "5m 2".
        if (ReadInteger(rest.left(at), &value))
            total += value * unit.seconds;
        rest = trimControls(rest.mid(at + 1));
    }
    return total;
}

QString SecondsToClock(qint64 seconds)
{
    return SecondsToDate(seconds).format(QStringLiteral("hh:nn"));
}

TDateTime ClockToTime(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    int hours = 0;
    int minutes = 0;
    if (colon < 0 || !ReadInteger(QStringView(text).left(colon), &hours)
        || !ReadInteger(QStringView(text).mid(colon + 1), &minutes))
        return TDateTime(-1);
    // "24:00" is refused too, as it would give 1.0, a whole day.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return TDateTime(-1);
    return timeOfDay(hours, minutes, 0);
}

TDateTime MillisecondsToTime(qint64 milliseconds)
{
    // Callers pass less than 65536 seconds; the count wraps beyond that.
    const auto seconds = static_cast<quint16>(std::llround(milliseconds / 1000.0));
    return timeOfDay(seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}
