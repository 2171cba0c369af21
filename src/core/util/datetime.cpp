/*
 * Converts between Qt dates and a day count held as a double, whose whole part counts days from 30
 * December 1899 and whose fraction is the time of day, and formats such values as text. date() and
 * time() split the number; toLocal and format build on both. The current time comes through a
 * replaceable process-wide Clock, so now() follows whatever setInstance last installed.
 */
#include "datetime.h"

#include <QLocale>

#include <atomic>
#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
const Clock kSystemClock;
std::atomic<const Clock *> g_clock{&kSystemClock};
} // namespace

// 30 December 1899 06:00 is 0.25, and the day before at 06:00 is -1 - 0.25 = -1.25. An invalid
// time counts as midnight.
TDateTime TDateTime::fromDateAndTime(const QDate &date, const QTime &time)
{
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double frac = time.isValid() ? time.msecsSinceStartOfDay() / (kSecondsPerDay * 1000.0) : 0.0;
    // Before the epoch the fraction still counts forward from midnight, as the stored format has it.
    return TDateTime(days < 0 ? days - frac : days + frac);
}

TDateTime TDateTime::fromLocal(const QDateTime &dt)
{
    const QDateTime local = dt.toLocalTime();
    return fromDateAndTime(local.date(), local.time());
}

QDate TDateTime::date() const
{
    // Truncation matches that format: -1.25 gives day -1, where floor would give -2.
    return kEpoch.addDays(static_cast<qint64>(std::trunc(m_days)));
}

QTime TDateTime::time() const
{
    const double frac = std::fabs(m_days - std::trunc(m_days));
    // Round to whole milliseconds so 1/86400 steps come back as exact seconds.
    auto ms = static_cast<int>(std::llround(frac * kSecondsPerDay * 1000.0));
    // A fraction just short of 1 can round up to a full day, which QTime cannot hold; capping it
    // keeps the date unchanged.
    if (ms >= 86400000)
        ms = 86400000 - 1;
    return QTime::fromMSecsSinceStartOfDay(ms);
}

QDateTime TDateTime::toLocal() const
{
    // NaN, infinity and anything beyond two million days (about 5,475 years) give an invalid
    // QDateTime, before date() casts the number to an integer.
    if (!std::isfinite(m_days) || std::fabs(m_days) > 2.0e6)
        return {};
    return QDateTime(date(), time());
}

TDateTime TDateTime::now()
{
    return fromLocal(Clock::instance().now());
}

// Longer codes are tried first, otherwise "mmmm" would print the month number twice. Minutes are
// "nn", and text matching no code is copied. For 5 March 2024 14:07, "dd.mm.yyyy hh:nn" gives
// "05.03.2024 14:07".
QString TDateTime::format(const QString &pattern) const
{
    const QDate d = date();
    const QTime t = time();
    QString out;
    out.reserve(pattern.size() + 8);
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"yyyy")) {
            out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"yyy")) { // a three-letter year still prints four digits
            out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            i += 3;
        } else if (rest.startsWith(u"yy")) {
            out += two(d.year() % 100);
            i += 2;
        } else if (rest.startsWith(u"mmmm")) {
            // The C locale keeps names English whatever the user's language.
            out += QLocale::c().monthName(d.month(), QLocale::LongFormat);
            i += 4;
        } else if (rest.startsWith(u"mmm")) {
            out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            i += 3;
        } else if (rest.startsWith(u"mm")) {
            out += two(d.month());
            i += 2;
        } else if (rest.startsWith(u"dddd")) {
            out += QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat);
            i += 4;
        } else if (rest.startsWith(u"ddd")) {
            out += QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat);
            i += 3;
        } else if (rest.startsWith(u"dd")) {
            out += two(d.day());
            i += 2;
        } else if (rest.startsWith(u"d")) {
            out += QString::number(d.day());
            i += 1;
        } else if (rest.startsWith(u"hh")) {
            out += two(t.hour());
            i += 2;
        } else if (rest.startsWith(u"nn")) {
            out += two(t.minute());
            i += 2;
        } else if (rest.startsWith(u"ss")) {
            out += two(t.second());
            i += 2;
        } else if (rest.startsWith(u"zzz")) {
            out += QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
            i += 3;
        } else {
            out += pattern.at(i);
            ++i;
        }
    }
    return out;
}

QDateTime Clock::now() const
{
    return QDateTime::currentDateTime();
}

int Clock::gmtOffsetSecondsAt(const QDateTime &moment) const
{
    return moment.toLocalTime().offsetFromUtc();
}

const Clock &Clock::instance()
{
    return *g_clock.load(std::memory_order_acquire);
}

// Null brings the system clock back. The pointer is not owned, so the clock must outlive its use;
// release pairs with the acquire in instance(), so readers see a fully built clock.
void Clock::setInstance(const Clock *clock)
{
    g_clock.store(clock ? clock : &kSystemClock, std::memory_order_release);
}
