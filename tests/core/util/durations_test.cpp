/*
 * Checks the conversions between a number of seconds and duration text in numbered styles, and
 * from clock text and milliseconds to times of day. Tables pair inputs with the results they must
 * give. The style number picks the layout both for writing and for reading, so the round trip
 * reads a text with the number it was written with. Times of day are compared as fractions of a
 * day.
 */
#include "util/durations.h"

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Seconds as a fraction of a day, for times of day.
double dayFraction(int hours, int minutes, int seconds = 0)
{
    // Dividing by 86400.0 keeps the result in floating point: 9:05 is 32700 / 86400, about 0.378.
    return (hours * 3600 + minutes * 60 + seconds) / 86400.0;
}

TEST(Durations, FormatDuration_writesOnlyNonZeroPartsInEachStyle)
{
    struct Case {
        qint64 seconds;
        const char *styles[4];
    };
    // The four texts stand in the order of styles 0 to 3. 93784 is 86400 + 7200 + 180 + 4, so one
    // day, two hours, three minutes and four seconds. Zero and negative counts give empty text
    // except in style 2, which writes 0.
    const Case cases[] = {
        {93784, {"1d 2h 3m 4s", "1 days, 2 hours, 3 mins, 4 secs", "1d2h3m4s", "1d 2h 3m"}},
        {3600, {"1h", "1 hours", "1h", "1h"}},
        {0, {"", "", "0", ""}},
        {86400, {"1d", "1 days", "1d", "1d"}},
        {61, {"1m 1s", "1 mins, 1 secs", "1m1s", "1m"}},
        {-1, {"", "", "0", ""}},
        {-93784, {"", "", "0", ""}},
        // Only seconds: style 3 has nothing to show but is not "0" either.
        {59, {"59s", "59 secs", "59s", ""}},
        // Zero parts in the middle are skipped, days are not wrapped.
        {3 * 86400 + 5, {"3d 5s", "3 days, 5 secs", "3d5s", "3d"}},
        {400LL * 86400 + 23 * 3600 + 59 * 60, {"400d 23h 59m", "400 days, 23 hours, 59 mins", "400d23h59m", "400d 23h 59m"}},
    };
    for (const Case &c : cases) {
        for (int style = 0; style < 4; ++style)
            EXPECT_EQ(FormatDuration(style, c.seconds), q(c.styles[style])) << c.seconds << " style " << style;
    }
}

TEST(Durations, FormatDuration_unknownStyle_isEmpty)
{
    EXPECT_EQ(FormatDuration(4, 93784), QString());
    EXPECT_EQ(FormatDuration(-1, 93784), QString());
}

TEST(Durations, ParseDuration_readsEachLetterInTurn)
{
    struct Case {
        int style;
        const char *text;
        qint64 seconds;
    };
    // Blank text and style 1 give -1, while text that is not blank but has no readable part gives
    // 0, so the two outcomes stay apart.
    const Case cases[] = {
        {0, "1d 2h 3m 4s", 93784},
        {0, "2h", 7200},
        {0, "90m", 5400},
        {2, "1d2h3m4s", 93784},
        {3, "1d 2h 3m", 93780},
        {0, " \t1h 30m\r\n", 5400},
        {0, "1m 30s", 90},
        {0, "abc", 0},
        // A part that is no integer counts 0, the others still count.
        {0, "xh 5m", 300},
        // Letters out of order: "3m 1" before the "h" is no integer, and nothing is left after it.
        {0, "3m 1h", 0},
        {0, "", -1},
        {0, "   ", -1},
        {0, "\t\r\n", -1},
        {1, "2h", -1},
        {1, "1 days, 2 hours", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseDuration(c.style, q(c.text)), c.seconds) << c.style << " '" << c.text << "'";
}

TEST(Durations, ParseDuration_readsBackWhatFormatDurationWrites)
{
    for (qint64 seconds : {1LL, 59LL, 61LL, 3600LL, 93784LL, 999LL * 86400 + 86399}) {
        EXPECT_EQ(ParseDuration(0, FormatDuration(0, seconds)), seconds);
        EXPECT_EQ(ParseDuration(2, FormatDuration(2, seconds)), seconds);
        if (seconds >= 60) { // style 3 writes nothing for less than a minute
            // Integer division drops the seconds that style 3 leaves out: 93784 / 60 * 60 is
            // 93780.
            EXPECT_EQ(ParseDuration(3, FormatDuration(3, seconds)), seconds / 60 * 60);
        }
    }
}

TEST(Durations, SecondsToClock_showsOnlyTheTimeOfDay)
{
    struct Case {
        qint64 seconds;
        const char *clock;
    };
    // Whole days and odd seconds fall away: 3661 is 01:01, and two days plus 13:05 is 13:05. A
    // negative count shows midnight.
    const Case cases[] = {
        {0, "00:00"},       {59, "00:00"}, {3661, "01:01"}, {2 * 86400 + 13 * 3600 + 5 * 60, "13:05"},
        {86399, "23:59"},   {-5, "00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SecondsToClock(c.seconds), q(c.clock)) << c.seconds;
}

TEST(Durations, ClockToTime_acceptsOnlyPossibleTimes)
{
    struct Case {
        const char *text;
        double days; // -1: refused
    };
    // Refusal is -1 because 0 already means midnight. One digit is enough for hours or minutes, as
    // in 07:3, but a leading blank, a sign or a third part is refused.
    const Case cases[] = {
        {"9:05", dayFraction(9, 5)},
        {"00:00", 0.0},
        {"23:59", dayFraction(23, 59)},
        {"07:3", dayFraction(7, 3)},
        {"25:00", -1},
        {"24:00", -1},
        {"12:60", -1},
        {"-1:30", -1},
        {"1230", -1},
        {"", -1},
        {"a:00", -1},
        {"12:", -1},
        {":30", -1},
        {"12:30:15", -1},
        {" 9:05", -1},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ClockToTime(q(c.text)).value(), c.days, 1e-12) << "'" << c.text << "'";
}

TEST(Durations, MillisecondsToTime_roundsToSecondsHeldIn16Bits)
{
    struct Case {
        qint64 ms;
        double days;
    };
    // 65535 seconds, or 18:12:15, is the highest count that 16 bits hold; one second more wraps
    // round to midnight. 1499 ms rounds down to one second and 1501 ms up to two.
    const Case cases[] = {
        {0, 0.0},
        {499, 0.0},
        {1499, dayFraction(0, 0, 1)},
        {1501, dayFraction(0, 0, 2)},
        {3600000, dayFraction(1, 0)},
        {65535000, dayFraction(18, 12, 15)},
        {65536000, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(MillisecondsToTime(c.ms).value(), c.days, 1e-12) << c.ms;
}

} // namespace
