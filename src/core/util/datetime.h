#pragma once

#include <QDateTime>

// A point in local time as days since 1899-12-30 00:00, the fraction being the time of day.
// Special values used by stored data: 0 (no date), -1, -2147483647.
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    constexpr double value() const { return m_days; }
    constexpr bool isNull() const { return m_days == 0.0; }

    static TDateTime fromLocal(const QDateTime &dt);
    static TDateTime fromDateAndTime(const QDate &date, const QTime &time);
    // Local date and time; an invalid QDateTime for values outside the calendar.
    QDateTime toLocal() const;
    QDate date() const;
    QTime time() const;

    static TDateTime now();

    // Delphi-style format letters: yyyy yy mmmm (month name) mmm mm dddd (weekday name) ddd dd d hh nn ss
    // zzz, names in English; everything else is copied.
    QString format(const QString &pattern) const;

    friend constexpr auto operator<=>(TDateTime a, TDateTime b) = default;
    friend constexpr TDateTime operator+(TDateTime a, double days) { return TDateTime(a.m_days + days); }
    friend constexpr TDateTime operator-(TDateTime a, double days) { return TDateTime(a.m_days - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.m_days - b.m_days; }

private:
    double m_days = 0.0;
};

inline constexpr double kSecondsPerDay = 86400.0;

// The one source of "now" and of the local offset from GMT; tests install a pinned clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    // Local time minus GMT now, in seconds, daylight saving included.
    int gmtOffsetSeconds() const { return gmtOffsetSecondsAt(now()); }
    // The same at another moment: the local zone's rules, so daylight saving changes count.
    virtual int gmtOffsetSecondsAt(const QDateTime &moment) const;

    static const Clock &instance();
    // Not owned; pass nullptr to go back to the system clock.
    static void setInstance(const Clock *clock);
};

// A clock that stands still at a given local moment (tests, benchmarks).
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(QDateTime at) { m_at = std::move(at); }

private:
    QDateTime m_at;
};
