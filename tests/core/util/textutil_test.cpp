/*
 * Checks text replacement without regard to case, and the reading and writing of numbers under
 * different decimal signs. The three NumberLocale constants stand for a point and a comma as
 * decimal sign, and the formatter and the parser must agree under each of them. Unreadable numbers
 * are reported through the value kFloatFailure or a false result, not through an exception.
 */
#include "util/textutil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const NumberLocale kC = NumberLocale::c();
// The first character is the decimal sign, as the result -1,5 further down shows.
const NumberLocale kGerman{u',', u'.'};
const NumberLocale kFrench{u',', QChar(0x00A0)};

TEST(TextUtil, ReplaceTextCI_searchesAgainFromTheStartAfterEachHit)
{
    struct Case {
        const char *text, *search, *replacement, *expected;
    };
    // In aaab the search finds ab at the end and leaves aab, then ab, then b, because it starts
    // again from the front each time. An empty search text changes nothing.
    const Case cases[] = {
        {"%appdir%/logs/", "%APPDIR%", "/opt/", "/opt//logs/"},
        {"ABab", "ab", "x", "xx"},
        // Each replacement forms a new hit with the text before it.
        {"aaab", "ab", "b", "b"},
        {"nothing here", "xyz", "q", "nothing here"},
        {"abc", "", "q", "abc"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReplaceTextCI(QString::fromUtf8(c.text), QString::fromUtf8(c.search),
                                QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(TextUtil, ReplaceTextCI_replacementHoldingTheSearchStopsInDebugBuilds)
{
    // The replacement holds the search text once case is ignored, so starting again from the front
    // would find a new hit every time. With NDEBUG defined the macro expects no death and simply
    // runs the call, which then has to return.
    EXPECT_DEBUG_DEATH(ReplaceTextCI(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("bA")), "");
}

TEST(TextUtil, StrToFloatTolerant_readsEitherSeparator)
{
    struct Case {
        NumberLocale locale;
        const char *text;
        double expected;
    };
    // In the C locale 1,234.5 becomes 1.234.5, which is no number. Infinity, NaN and values too
    // large for a double fail as well. The results are compared for equality, which works because
    // kFloatFailure is an ordinary value and not NaN.
    const Case cases[] = {
        {kC, "1,5", 1.5},
        {kC, "1.5", 1.5},
        {kC, " -2.25 ", -2.25},
        {kC, ".5", 0.5},
        {kC, "5.", 5.0},
        {kC, "1e3", 1000.0},
        {kC, "+7", 7.0},
        {kGerman, "1,5", 1.5},
        {kGerman, "1.5", 1.5},
        {kFrench, "1.5", 1.5},
        {kFrench, "1,5", 1.5},
        // Only the first separator is turned into the decimal one.
        {kC, "1,234.5", kFloatFailure},
        {kGerman, "1.234,5", kFloatFailure},
        {kC, "", kFloatFailure},
        {kC, "   ", kFloatFailure},
        {kC, "abc", kFloatFailure},
        {kC, "1.5x", kFloatFailure},
        {kC, ".", kFloatFailure},
        {kC, "1e", kFloatFailure},
        {kC, "inf", kFloatFailure},
        {kC, "nan", kFloatFailure},
        {kC, "1e999", kFloatFailure},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrToFloatTolerant(QString::fromUtf8(c.text), c.locale), c.expected) << c.text;
}

TEST(TextUtil, FormatFloatPattern_dropsZerosAndRoundsHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char *expected;
    };
    // A value that rounds to zero gives empty text, and a fraction has no zero before the decimal
    // sign. 0.125 is exact in binary, so it is a true half and goes up to .13. In 99.996 the
    // rounding carries through to 100, and the decimal sign goes with the zeros.
    const Case cases[] = {
        {0.0, 2, ""},
        {-0.0, 2, ""},
        {0.004, 2, ""},
        {-0.004, 2, ""},
        {0.5, 2, ".5"},
        {-0.5, 2, "-.5"},
        {0.125, 2, ".13"},
        {-1.25, 1, "-1.3"},
        {1.999, 2, "2"},
        {99.996, 2, "100"},
        {12.5, 2, "12.5"},
        {1234567.891, 2, "1234567.89"},
        {123.456, 0, "123"},
        {1e20, 2, "100000000000000000000"},
        {0.1, 13, ".1"},
        {1.0 / 3.0, 13, ".3333333333333"},
        {2.0 / 3.0, 13, ".6666666666667"},
        {1e-14, 13, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFloatPattern(c.value, c.decimals, kC), QString::fromUtf8(c.expected)) << c.value;
    EXPECT_EQ(FormatFloatPattern(-1.5, 2, kGerman), QStringLiteral("-1,5"));
}

TEST(TextUtil, FormatThenParse_roundTripsInEveryLocale)
{
    // None of these rounds to zero, as the formatter would then write empty text, which the parser
    // refuses.
    const double values[] = {1.5, -273.15, 0.1 + 0.2, 86400.25, 1.0 / 7.0, 123456789.125};
    for (const NumberLocale &locale : {kC, kGerman, kFrench}) {
        for (double v : values) {
            const double back = StrToFloatTolerant(FormatFloatPattern(v, 13, locale), locale);
            // The margin grows with the value, since a double near 123456789 cannot hold steps as
            // small as 1e-12.
            EXPECT_NEAR(back, v, 1e-12 * std::max(1.0, std::fabs(v))) << v;
        }
    }
}

TEST(TextUtil, ParseIniInteger_hexPrefixesDecimalAndRange)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // Hexadecimal digits fill the 32 bits directly, so $FFFFFFFF is -1, while $100000000 needs a
    // 33rd bit and is refused. Decimal text must lie within the signed range. A sign before a
    // hexadecimal prefix is refused, and leading zeros do not mean octal.
    const Case cases[] = {
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$1F", true, 31},
        {"$FFFFFFFF", true, -1},
        {"-12", true, -12},
        {"+7", true, 7},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"$100000000", false, 0},
        {"99999999999999999999", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"0x1G", false, 0},
        {"-$1F", false, 0},
        {"1.5", false, 0},
        {"12 ", false, 0},
    };
    for (const Case &c : cases) {
        int value = 0;
        EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text), &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

} // namespace
