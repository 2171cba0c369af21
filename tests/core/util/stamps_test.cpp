/*
 * Checks the conversions between TDateTime and fourteen-digit stamps, GMT text and counts of
 * seconds. Where the local offset matters, a test first creates an OffsetClock with a fixed offset
 * or a PinnedClock with a fixed present, and the code under test then works with that clock.
 * StampsTest catches user messages in a list, so the tests can tell a failure that is shown from a
 * silent one. Failures come in different forms: zero for stamps, -1 for unreadable GMT text and an
 * exception for an impossible date.
 */
#include "util/errors.h"
#include "util/stamps.h"
#include "util/usermessage.h"

#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The time of day defaults to midnight, so a bare date is a whole number of days.
TDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return TDateTime::fromDateAndTime(QDate(y, mo, d), QTime(h, mi, s));
}

// A clock whose only purpose is a given offset from GMT.
class OffsetClock final : public Clock {
public:
    // The constructor installs the object as the current clock, so declaring it is enough. The
    // destructor passes nullptr and does not put back a clock that was there before, so two of
    // these must not overlap.
    explicit OffsetClock(int seconds) : m_seconds(seconds) { Clock::setInstance(this); }
    ~OffsetClock() override { Clock::setInstance(nullptr); }
    // The moment asked about is ignored: the offset is the same in summer and winter.
    int gmtOffsetSecondsAt(const QDateTime &) const override { return m_seconds; }

private:
    int m_seconds;
};

// Records what would have been shown to the person.
class StampsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler keeps a pointer to this fixture, so TearDown must remove it before the
        // fixture is destroyed.
        SetUserMessageHandler([this](const QString &message) { shown.append(message); });
    }
    void TearDown() override { SetUserMessageHandler({}); }

    QStringList shown;
};

TEST(Stamps, FormatStamp_writesFourteenDigitsOrZero)
{
    struct Case {
        TDateTime t;
        const char *text;
    };
    // Day zero and anything before it has no stamp and is written as a single 0. The date in 1899
    // lies one day after day zero and so still gets its fourteen digits.
    const Case cases[] = {
        {local(2006, 6, 21, 14, 5, 0), "20060621140500"},
        {local(2007, 3, 4, 5, 6, 7), "20070304050607"},
        {local(1899, 12, 31, 23, 59, 59), "18991231235959"},
        {TDateTime(0), "0"},
        {TDateTime(-1), "0"},
        {TDateTime(-2147483647), "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatStamp(c.t), q(c.text)) << c.t.value();
}

TEST_F(StampsTest, StampToDate_readsWhatFormatStampWrites)
{
    for (const TDateTime t : {local(2006, 6, 21, 14, 5, 0), local(2008, 2, 29, 23, 59, 59), local(1900, 1, 1)})
        EXPECT_EQ(StampToDate(FormatStamp(t)), t) << t.value();
    // Characters after the seconds are not looked at.
    EXPECT_EQ(StampToDate(q("20060621140500xyz")), local(2006, 6, 21, 14, 5, 0));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(StampsTest, StampToDate_noDateMarkers_giveZeroSilently)
{
    // These three texts stand for no date, so they give zero without the message that other
    // unreadable stamps cause.
    for (const char *text : {"", "0", "-1"})
        EXPECT_EQ(StampToDate(q(text)).value(), 0.0) << "'" << text << "'";
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(StampsTest, StampToDate_badStamp_showsInvalidDateString)
{
    const char *const bad[] = {
        "2006ab21140500", // letters in the month
        "20061321140500", // month 13
        "20060230140500", // 30 February
        "20060621240000", // hour 24
        "20060621146000", // minute 60
        "00000621140500", // year 0
        "2006062114",     // no minutes or seconds
        "abc",
        "20060621 40500",
    };
    for (const char *text : bad) {
        // Emptied for each text, so the comparison below proves that this one text caused exactly
        // one message.
        shown.clear();
        EXPECT_EQ(StampToDate(q(text)).value(), 0.0) << text;
        EXPECT_EQ(shown, QStringList{q("invalid date string")}) << text;
    }
}

TEST_F(StampsTest, StampToDateQuiet_needsExactlyFourteenCharactersAndNeverShowsAnything)
{
    struct Case {
        const char *text;
        TDateTime t;
    };
    // Thirteen and fifteen characters are both refused here, while StampToDate accepts extra
    // characters after the seconds.
    const Case cases[] = {
        {"20060621140500", local(2006, 6, 21, 14, 5, 0)},
        {"2006062114050", TDateTime(0)},
        {"20060621140500x", TDateTime(0)},
        {"2006ab21140500", TDateTime(0)},
        {"20060230140500", TDateTime(0)},
        {"0", TDateTime(0)},
        {"", TDateTime(0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StampToDateQuiet(q(c.text)), c.t) << c.text;
    EXPECT_TRUE(shown.isEmpty());
}

TEST(Stamps, GmtTextToLocal_addsTheLocalOffset)
{
    const OffsetClock clock(2 * 3600);
    struct Case {
        const char *text;
        TDateTime t;
    };
    // With two hours added, 23:30 becomes 01:30 on the next day. Other separators between the
    // numbers are accepted, as the second row shows. Text that is cut short or has a letter among
    // the digits gives -1.
    const Case cases[] = {
        {"21/06/2006 14:05:00", local(2006, 6, 21, 16, 5, 0)},
        {"21-06-2006T14.05.09", local(2006, 6, 21, 16, 5, 9)},
        {"21/06/2006 23:30:00", local(2006, 6, 22, 1, 30, 0)},
        {"2x/06/2006 14:05:00", TDateTime(-1)},
        {"21/06/2006", TDateTime(-1)},
        {"", TDateTime(-1)},
        {"21/06/2006 14:05:", TDateTime(-1)},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(GmtTextToLocal(q(c.text)).value(), c.t.value(), 1e-9) << c.text;
}

TEST(Stamps, GmtTextToLocal_westOfGreenwich_goesBackOverMidnight)
{
    const OffsetClock clock(-(3 * 3600 + 1800));
    // Going back three and a half hours from 02:00 on 1 January gives 22:30 on 31 December, so
    // day, month and year all change.
    EXPECT_NEAR(GmtTextToLocal(q("01/01/2007 02:00:00")).value(), local(2006, 12, 31, 22, 30).value(), 1e-9);
}

TEST(Stamps, GmtTextToLocal_impossibleDateOrTime_throws)
{
    const OffsetClock clock(0);
    // The digits can be read but name no real date or time, such as month 13 or 30 February. That
    // throws, unlike unreadable text, which gives -1.
    for (const char *text : {"21/13/2006 14:05:00", "30/02/2006 14:05:00", "00/06/2006 14:05:00",
                             "21/06/2006 25:00:00", "21/06/0000 14:05:00"})
        EXPECT_THROW(GmtTextToLocal(q(text)), EConvertError) << text;
}

// Amsterdam (the tests' zone) went to summer time on 30 March 2008 at 01:00 GMT and back on
// 26 October 2008 at 01:00 GMT.
TEST(Stamps, GmtTextToLocal_takesTheOffsetInForceAtThatMoment)
{
    struct Case {
        const char *today;   // local, when the text is read
        const char *text;    // GMT
        TDateTime expected;  // local
    };
    // The offset must come from the moment in the text and not from today. Read on 29 March, 14:30
    // GMT on 2 April is 16:30 because summer time has begun by then. At the change itself 00:59:59
    // GMT is 01:59:59 local, and one second later it is 03:00.
    const Case cases[] = {
        {"2008-03-29T12:00:00", "29/03/2008 14:30:00", local(2008, 3, 29, 15, 30)},
        {"2008-03-29T12:00:00", "30/03/2008 00:59:59", local(2008, 3, 30, 1, 59, 59)},
        {"2008-03-29T12:00:00", "30/03/2008 01:00:00", local(2008, 3, 30, 3, 0)},
        {"2008-03-29T12:00:00", "02/04/2008 14:30:00", local(2008, 4, 2, 16, 30)},
        {"2008-10-25T12:00:00", "25/10/2008 14:30:00", local(2008, 10, 25, 16, 30)},
        {"2008-10-25T12:00:00", "27/10/2008 10:00:00", local(2008, 10, 27, 11, 0)},
        {"2008-11-02T12:00:00", "20/10/2008 10:00:00", local(2008, 10, 20, 12, 0)},
    };
    for (const Case &c : cases) {
        const PinnedClock clock(QDateTime::fromString(QLatin1String(c.today), Qt::ISODate));
        EXPECT_NEAR(GmtTextToLocal(q(c.text)).value(), c.expected.value(), 1e-9) << c.today << " " << c.text;
    }
}

TEST(Stamps, SecondsBetween_countsTheSecondsThatPassAcrossAChange)
{
    struct Case {
        TDateTime from, to;
        qint64 seconds;
    };
    // From noon to noon is 23 hours when the clock goes forward in March and 25 when it goes back
    // in October. Swapping the two dates changes the sign.
    const Case cases[] = {
        {local(2008, 3, 3, 12, 0), local(2008, 3, 4, 12, 0, 30), 86430},
        {local(2008, 3, 29, 12, 0), local(2008, 3, 30, 12, 0), 23 * 3600},
        {local(2008, 10, 25, 12, 0), local(2008, 10, 26, 12, 0), 25 * 3600},
        {local(2008, 10, 26, 12, 0), local(2008, 10, 25, 12, 0), -25 * 3600},
        {TDateTime(-1), TDateTime(-1), 0},
    };
    const PinnedClock clock(QDateTime(QDate(2008, 3, 3), QTime(12, 0)));
    for (const Case &c : cases) {
        EXPECT_EQ(SecondsBetween(c.from, c.to), c.seconds) << c.from.value() << " " << c.to.value();
        // AddSeconds must undo SecondsBetween, also across a clock change. The pair of -1 dates is
        // left out of this way back.
        if (c.from.value() > 0) {
            EXPECT_NEAR(AddSeconds(c.from, c.seconds).value(), c.to.value(), 1e-9) << c.seconds;
        }
    }
}

TEST(Stamps, DateToSeconds_dropsMilliseconds)
{
    struct Case {
        TDateTime t;
        qint64 seconds;
    };
    // 1.5 days is 86400 + 43200 seconds. In the third row the 0.75 second is cut off, not rounded
    // up. For -1.25 the day gives -86400 and the quarter adds 21600, which makes -64800.
    const Case cases[] = {
        {TDateTime(0), 0},
        {TDateTime(1.5), 129600},
        {TDateTime(2 + (14 * 3600 + 5 * 60 + 0.75) / 86400.0), 2 * 86400 + 14 * 3600 + 5 * 60},
        // Before the epoch the time of day still counts forward from midnight.
        {TDateTime(-1.25), -86400 + 6 * 3600},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateToSeconds(c.t), c.seconds) << c.t.value();
}

TEST(Stamps, SecondsToDate_andBack)
{
    // A negative count gives day zero, so the way back below is tested only from 0 upwards. 93784
    // seconds is one day and 7384 seconds.
    EXPECT_EQ(SecondsToDate(-1).value(), 0.0);
    EXPECT_NEAR(SecondsToDate(93784).value(), 1 + 7384 / 86400.0, 1e-12);
    for (qint64 s : {0LL, 1LL, 59LL, 3600LL, 93784LL, 65535LL * 86400 + 86399})
        EXPECT_EQ(DateToSeconds(SecondsToDate(s)), s) << s;
}

TEST(Stamps, GmtOffset_isTheSignedSpanOfTheClocksOffset)
{
    struct Case {
        int seconds;
        double days;
    };
    const Case cases[] = {
        {0, 0.0},
        {7200, 2 / 24.0},
        {-(3 * 3600 + 1800), -3.5 / 24},
        {5 * 3600 + 45 * 60, 5.75 / 24},
    };
    for (const Case &c : cases) {
        // Lives for one turn of the loop, so each case removes its clock before the next one
        // installs its own.
        const OffsetClock clock(c.seconds);
        EXPECT_EQ(GmtOffsetSeconds(), c.seconds);
        EXPECT_NEAR(GmtOffset().value(), c.days, 1e-12) << c.seconds;
    }
}

} // namespace
