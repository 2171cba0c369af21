#include "stamps.h"

#include "errors.h"
#include "strings.h"
#include "usermessage.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

struct Field {
    qsizetype from, length;
};

struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Year, month, day, hour, minute, second at the given places; nullopt when one is no integer.
std::optional<Parts> readParts(const QString &text, const Field (&fields)[6])
{
    int values[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (!ReadInteger(QStringView(text).mid(fields[i].from, fields[i].length), &values[i]))
            return std::nullopt;
    }
    return Parts{values[0], values[1], values[2], values[3], values[4], values[5]};
}

// The calendar the stored dates allow: years 1 to 9999, no leap second, no hour 24.
bool isPossibleDate(const Parts &p)
{
    return p.year >= 1 && p.year <= 9999 && QDate::isValid(p.year, p.month, p.day);
}

bool isPossibleTime(const Parts &p)
{
    return QTime::isValid(p.hour, p.minute, p.second, 0);
}

TDateTime toDateTime(const Parts &p)
{
    return TDateTime::fromDateAndTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// A signed span of days for an offset in seconds.
TDateTime offsetSpan(int offset)
{
    if (offset == 0)
        return TDateTime(0);
    const double span = SecondsToDate(std::abs(qint64(offset))).value();
    return TDateTime(offset < 0 ? -span : span);
}

constexpr Field kStampFields[6] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}};
constexpr Field kGmtTextFields[6] = {{6, 4}, {3, 2}, {0, 2}, {11, 2}, {14, 2}, {17, 2}};

std::optional<TDateTime> readStamp(const QString &text)
{
    const std::optional<Parts> parts = readParts(text, kStampFields);
    if (!parts || !isPossibleDate(*parts) || !isPossibleTime(*parts))
        return std::nullopt;
    return toDateTime(*parts);
}

} // namespace

QString FormatStamp(TDateTime t)
{
    if (!(t.value() > 0))
        return QStringLiteral("0");
    return t.format(QStringLiteral("yyyymmddhhnnss"));
}

TDateTime StampToDate(const QString &text)
{
    if (text.isEmpty() || text == u"0" || text == u"-1")
        return TDateTime(0);
    const std::optional<TDateTime> t = readStamp(text);
    if (!t) {
        ShowUserMessage(QStringLiteral("invalid date string"));
        return TDateTime(0);
    }
    return *t;
}

TDateTime StampToDateQuiet(const QString &text)
{
    if (text.size() != 14)
        return TDateTime(0);
    return readStamp(text).value_or(TDateTime(0));
}

TDateTime GmtTextToLocal(const QString &text)
{
    const std::optional<Parts> parts = readParts(text, kGmtTextFields);
    if (!parts)
        return TDateTime(-1);
    if (!isPossibleDate(*parts))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    if (!isPossibleTime(*parts))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    const QDateTime gmt(QDate(parts->year, parts->month, parts->day),
                        QTime(parts->hour, parts->minute, parts->second), Qt::UTC);
    // The offset in force at that moment: an end after a daylight-saving change is shown as the clocks
    // will read then.
    return TDateTime(toDateTime(*parts).value() + offsetSpan(Clock::instance().gmtOffsetSecondsAt(gmt)).value());
}

qint64 DateToSeconds(TDateTime t)
{
    const double days = t.value();
    // Far outside any stored date; also keeps the conversions below defined.
    if (!std::isfinite(days) || std::fabs(days) > 1.0e9)
        return 0;
    const double whole = std::trunc(days);
    // Rounded to milliseconds first, as the time of day is everywhere else.
    const qint64 ms = std::llround(std::fabs(days - whole) * kSecondsPerDay * 1000.0);
    return static_cast<qint64>(whole) * 86400 + ms / 1000;
}

TDateTime SecondsToDate(qint64 seconds)
{
    if (seconds < 0)
        return TDateTime(0);
    const auto days = static_cast<quint16>(seconds / 86400);
    return TDateTime(days + (seconds % 86400) / kSecondsPerDay);
}

int GmtOffsetSeconds()
{
    return Clock::instance().gmtOffsetSeconds();
}

TDateTime GmtOffset()
{
    return offsetSpan(GmtOffsetSeconds());
}

int GmtOffsetSecondsAt(TDateTime local)
{
    // Stored markers (0, -1, ...) are no moments: they take today's offset, which changes nothing.
    const QDateTime moment = local.value() > 0 ? local.toLocal() : QDateTime();
    return moment.isValid() ? Clock::instance().gmtOffsetSecondsAt(moment) : GmtOffsetSeconds();
}

qint64 SecondsBetween(TDateTime from, TDateTime to)
{
    return DateToSeconds(to) - DateToSeconds(from) - (GmtOffsetSecondsAt(to) - GmtOffsetSecondsAt(from));
}

TDateTime AddSeconds(TDateTime local, qint64 seconds)
{
    const TDateTime later = local + double(seconds) / kSecondsPerDay;
    if (!(local.value() > 0) || !local.toLocal().isValid())
        return later;
    // Through GMT: a local time in the hour the clocks skip has no offset of its own.
    const int offset = GmtOffsetSecondsAt(local);
    const QDateTime gmt = QDateTime(local.date(), local.time(), Qt::UTC).addSecs(seconds - offset);
    return later + double(Clock::instance().gmtOffsetSecondsAt(gmt) - offset) / kSecondsPerDay;
}
