/*
 * Checks that TDateTime counts days from midnight on 30 December 1899, with the time of day as a
 * fraction, and that format fills in its pattern letters.
 */
#include "util/datetime.h"

#include <gtest/gtest.h>

TEST(TDateTime, epochAndTimeOfDay_roundTrip)
{
    // Before day zero the fraction still counts forward from midnight: 06:00 on 29 December 1899
    // is day -1 and a quarter, written -1.25 and not -0.75.
    struct Case {
        QDateTime local;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2006, 6, 21), QTime(14, 5, 0)), 38889.0 + (14 * 3600 + 5 * 60) / 86400.0},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto &c : cases) {
        const TDateTime t = TDateTime::fromLocal(c.local);
        EXPECT_NEAR(t.value(), c.days, 1e-9) << c.local.toString().toStdString();
        EXPECT_EQ(t.toLocal(), c.local);
    }
}

TEST(TDateTime, format_delphiLetters)
{
    // Month 3, day 4, hour 5, minute 6 and second 7 all differ, so a mix-up of mm and nn would
    // show.
    const TDateTime t = TDateTime::fromLocal(QDateTime(QDate(2007, 3, 4), QTime(5, 6, 7, 89)));
    EXPECT_EQ(t.format(QStringLiteral("yyyymmddhhnnss")), QStringLiteral("20070304050607"));
    EXPECT_EQ(t.format(QStringLiteral("dd/mm/yyy hh:nn:ss")), QStringLiteral("04/03/2007 05:06:07"));
    EXPECT_EQ(t.format(QStringLiteral("hh:nn:ss.zzz")), QStringLiteral("05:06:07.089"));
    EXPECT_EQ(t.format(QStringLiteral("dddd d mmmm yyyy, hh:nn:ss")), QStringLiteral("Sunday 4 March 2007, 05:06:07"));
    EXPECT_EQ(t.format(QStringLiteral("ddd dd/mm/yyyy hh:nn")), QStringLiteral("Sun 04/03/2007 05:06"));
    EXPECT_EQ(t.format(QStringLiteral("d mmm")), QStringLiteral("4 Mar"));
}
