/*
 * Tests the agenda: when an entry blocks a moment, which occurrences fall in a span of days, how
 * the list orders and prints its entries, and how it saves and loads them. Items built by entry()
 * are handed over to a TAgendaList, which writes them as text records that TSecure enciphers on
 * disk. Loading goes the other way and reports what it found in a TAgendaLoad. Computed
 * occurrences are compared with stepped(), a plain loop that finds the same answer independently.
 */
#include "notify/agendalist.h"
#include "storage/secure.h"
#include "util/errors.h"
#include "util/stamps.h"

#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Monday 3 March 2008 is day one of the week these cases use.
TDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return TDateTime::fromDateAndTime(QDate(2008, 3, day), QTime(hour, minute, second));
}

std::unique_ptr<TAgendaItem> entry(TDateTime start, TDateTime end, bool periodical = false,
                                   TAgendaPeriod period = TAgendaPeriod::Day, bool blocking = true)
{
    // A new item takes its start and end from the current clock, so both are overwritten here;
    // colour and description keep their defaults.
    auto a = std::make_unique<TAgendaItem>();
    a->start = start;
    a->end = end;
    a->periodical = periodical;
    a->period = period;
    a->blocking = blocking;
    return a;
}

// The strip's occurrences the slow way: stepping from the entry's first occurrence.
std::vector<TAgendaOccurrence> stepped(const TAgendaItem &a, TDateTime now, TDateTime until)
{
    std::vector<TAgendaOccurrence> out;
    const double length = a.end - a.start;
    TDateTime s = a.start;
    // The first occurrence is taken as it stands, even at a weekend: a workday entry starting on
    // Sunday 2 March yields that Sunday, then Monday. Weekends are skipped only when stepping on
    // from there.
    while (s < until) {
        if (s + length > now)
            out.push_back({s, s + length});
        if (a.period == TAgendaPeriod::Day)
            s = s + 1;
        else if (a.period == TAgendaPeriod::Week)
            s = s + 7;
        else
            do
                s = s + 1;
            while (IsoWeekday(s) > 5);
    }
    return out;
}

class AgendaFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("schedule.bfs")); }
    void writePlain(const QString &plain) { TSecure().WriteFile(plain, path()); }
    QTemporaryDir dir;
    PinnedClock clock{QDateTime(QDate(2008, 3, 3), QTime(9, 0))};
};
} // namespace

TEST(AgendaItem, occurrenceRules)
{
    PinnedClock clock(QDateTime(QDate(2008, 3, 3), QTime(9, 0)));
    using P = TAgendaPeriod;
    // A moment must lie strictly inside a single entry; both its edges are free. A daily entry
    // also reaches back before its first date, so one starting on 10 March blocks noon on 3 March.
    // An overnight occurrence belongs to the day it starts on: Friday's covers Saturday 05:00, but
    // Monday 05:00 would belong to Sunday and is free. Equal start and end times span the whole
    // day except that instant.
    const struct {
        const char *name;
        TDateTime start, end;
        bool periodical;
        P period;
        bool blocking;
        TDateTime t;
        bool blocked;
    } cases[] = {
        {"once inside", at(3, 10), at(3, 11), false, P::Day, true, at(3, 10, 30), true},
        {"once at its start", at(3, 10), at(3, 11), false, P::Day, true, at(3, 10), false},
        {"once at its end", at(3, 10), at(3, 11), false, P::Day, true, at(3, 11), false},
        {"once a day later", at(3, 10), at(3, 11), false, P::Day, true, at(4, 10, 30), false},
        {"not blocking", at(3, 10), at(3, 11), false, P::Day, false, at(3, 10, 30), false},
        {"daily overnight, evening", at(3, 22), at(4, 6), true, P::Day, true, at(7, 23), true},
        {"daily overnight, morning", at(3, 22), at(4, 6), true, P::Day, true, at(7, 5), true},
        {"daily overnight, noon", at(3, 22), at(4, 6), true, P::Day, true, at(7, 12), false},
        {"daily, before its first day", at(10, 9), at(10, 17), true, P::Day, true, at(3, 12), true},
        {"daily, a second past its end", at(3, 9), at(3, 17), true, P::Day, true, at(5, 17, 0, 1), false},
        {"weekly on Tuesday, a Tuesday", at(4, 18), at(4, 20), true, P::Week, true, at(11, 19), true},
        {"weekly on Tuesday, a Wednesday", at(4, 18), at(4, 20), true, P::Week, true, at(12, 19), false},
        {"weekly overnight, the morning after", at(4, 22), at(5, 6), true, P::Week, true, at(12, 5), true},
        {"weekly overnight, its own morning", at(4, 22), at(5, 6), true, P::Week, true, at(11, 5), false},
        {"workday on a Friday", at(3, 9), at(3, 17), true, P::Workday, true, at(7, 12), true},
        {"workday on a Saturday", at(3, 9), at(3, 17), true, P::Workday, true, at(8, 12), false},
        {"workday on a Sunday", at(3, 9), at(3, 17), true, P::Workday, true, at(9, 12), false},
        {"workday overnight, Saturday morning", at(3, 22), at(4, 6), true, P::Workday, true, at(8, 5), true},
        {"workday overnight, Monday morning", at(3, 22), at(4, 6), true, P::Workday, true, at(10, 5), false},
        {"equal times, any other moment", at(3, 12), at(3, 12), true, P::Day, true, at(5, 3), true},
        {"equal times, that instant", at(3, 12), at(3, 12), true, P::Day, true, at(5, 12), false},
        {"repeating but not blocking", at(3, 9), at(3, 17), true, P::Day, false, at(5, 12), false},
    };
    for (const auto &c : cases) {
        const auto a = entry(c.start, c.end, c.periodical, c.period, c.blocking);
        EXPECT_EQ(a->blocks(c.t), c.blocked) << c.name;
        // The end given is the entry's stored one, not that of the occurrence hit: the nightly
        // entry asked about 7 March still answers 4 March 06:00. -1 means the entry does not
        // block.
        EXPECT_EQ(a->occurrenceEnd(c.t).value(), c.blocked ? c.end.value() : -1.0) << c.name;
    }
}

TEST(AgendaItem, newEntryDefaults)
{
    // Defaults follow the clock, so it is pinned: at 09:41 a new entry runs from 12:00 to 12:30,
    // with the seconds at zero.
    PinnedClock clock(QDateTime(QDate(2008, 3, 3), QTime(9, 41)));
    const TAgendaItem a;
    EXPECT_EQ(FormatStamp(a.start), QStringLiteral("20080303120000"));
    EXPECT_EQ(FormatStamp(a.end), QStringLiteral("20080303123000"));
    EXPECT_TRUE(a.blocking);
    EXPECT_FALSE(a.periodical);
    EXPECT_EQ(a.color, 16759260);
    EXPECT_TRUE(a.description.isEmpty());
}

TEST(AgendaItem, occurrencesByArithmetic_matchSteppingForOldAndNewEntries)
{
    PinnedClock clock(QDateTime(QDate(2008, 3, 3), QTime(9, 0)));
    using P = TAgendaPeriod;
    const TDateTime now = TDateTime::now() + 0.3141; // not on a whole minute
    // Ages below zero put the first occurrence ahead of now, and 3652.5 days is about ten years of
    // steps. Lengths of 0 and -0.1 cover entries that end at or before their start.
    for (double age : {-3.0, -0.2, 0.0, 0.4, 1.0, 6.9, 7.0, 365.0, 3652.5}) {
        for (P period : {TAgendaPeriod::Day, TAgendaPeriod::Week, TAgendaPeriod::Workday}) {
            for (double length : {1.0 / 24, 0.5, 1.5, 0.0, -0.1}) {
                const auto a = entry(now - age, now - age + length, true, period);
                for (int days : {1, 5, 30}) {
                    const auto fast = a->occurrencesBetween(now, now + days);
                    const auto slow = stepped(*a, now, now + days);
                    ASSERT_EQ(fast.size(), slow.size()) << age << " " << int(period) << " " << length;
                    for (size_t i = 0; i < fast.size(); ++i) {
                        EXPECT_EQ(fast[i].start, slow[i].start);
                        EXPECT_EQ(fast[i].end, slow[i].end);
                    }
                }
            }
        }
    }
    // Once entries: shown when they start within the days shown and have not ended.
    EXPECT_EQ(entry(now - 1, now + 0.1)->occurrencesBetween(now, now + 5).size(), 1u);
    EXPECT_TRUE(entry(now - 1, now - 0.1)->occurrencesBetween(now, now + 5).empty());
    // The span is half open: a start exactly on its far edge, now + 5, is not shown.
    EXPECT_TRUE(entry(now + 5, now + 6)->occurrencesBetween(now, now + 5).empty());
}

TEST(AgendaList, sortsByStartAndKeepsKeysInStep)
{
    TAgendaList list;
    // add returns the index the entry was sorted to: the 5th goes in at 0, the 3rd pushes it to 1,
    // and the 4th lands between them.
    EXPECT_EQ(list.add(entry(at(5, 9), at(5, 10))), 0);
    EXPECT_EQ(list.add(entry(at(3, 9), at(3, 10))), 0);
    EXPECT_EQ(list.add(entry(at(4, 9), at(4, 10))), 1);
    EXPECT_EQ(list.keyAt(2), QStringLiteral("20080305090000"));
    TAgendaItem *last = list.at(2);
    // A new start renews the key but leaves the entry at index 2, although 1 March would sort
    // first. The diagnostic prints key and start side by side, so two equal stamps show that they
    // agree.
    last->setStart(at(1, 8));
    EXPECT_EQ(list.keyAt(2), QStringLiteral("20080301080000")) << "key follows, no re-sort";
    EXPECT_EQ(AgendaDiagnostic(list).split(QLatin1Char('\n')).last(),
              QStringLiteral("20080301080000 20080301080000"));
    EXPECT_TRUE(list.isBlocked(at(4, 9, 30)));
    EXPECT_FALSE(list.isBlocked(at(5, 10, 30)));
    list.remove(last);
    EXPECT_EQ(list.count(), 2);
}

TEST(AgendaList, windowRowsPerKind)
{
    TAgendaList list;
    auto once = entry(at(4, 9, 30), at(4, 10));
    once->description = QStringLiteral("dentist, then lunch");
    list.add(std::move(once));
    list.add(entry(at(5, 22), at(6, 6), true, TAgendaPeriod::Day));
    list.add(entry(at(6, 18), at(6, 20), true, TAgendaPeriod::Week));
    list.add(entry(at(7, 9), at(7, 17), true, TAgendaPeriod::Workday));
    // Four columns split by tabs. A single entry shows full dates, a daily one only times, and
    // weekly and workday entries put the weekday before the time. For repeating entries the start
    // date moves to the last column.
    EXPECT_EQ(AgendaListing(list),
              QStringLiteral("dentist, then lunch\t04/03/2008 09:30\t04/03/2008 10:00\tonce\n"
                             "\t22:00\t06:00\tevery day, starting at 05/03/2008\n"
                             "\tThursday @ 18:00\tThursday @ 20:00\tevery week, starting at 06/03/2008\n"
                             "\tFriday @ 09:00\tFriday @ 17:00\tevery workday, starting at 07/03/2008"));
}

TEST_F(AgendaFile, roundTripKeepsEveryField)
{
    TAgendaList list;
    // These entries carry the awkward values: tab and comma in a description, text outside ASCII,
    // a negative and the largest 32-bit colour, an end before its start, and an empty description.
    const struct {
        const char *description;
        TDateTime start, end;
        bool periodical;
        TAgendaPeriod period;
        qint32 color;
        bool blocking;
    } entries[] = {
        {"raid, fleet\tops", at(3, 20), at(3, 23), false, TAgendaPeriod::Day, 255, true},
        {"Übung 訓練 練習", at(4, 22), at(5, 6), true, TAgendaPeriod::Week, -5, false},
        {"backwards", at(6, 12), at(6, 8), true, TAgendaPeriod::Workday, 2147483647, true},
        {"", at(7, 12), at(7, 12), true, TAgendaPeriod::Day, 0, true},
    };
    for (const auto &e : entries) {
        auto a = entry(e.start, e.end, e.periodical, e.period, e.blocking);
        a->description = QString::fromUtf8(e.description);
        a->color = e.color;
        list.add(std::move(a));
    }
    list.saveToFile(path());

    TAgendaList loaded;
    const TAgendaLoad result = loaded.loadFromFile(path());
    EXPECT_EQ(result.entries, 4);
    ASSERT_EQ(loaded.count(), 4);
    EXPECT_EQ(loaded.text(), list.text());
    const TAgendaItem &second = *loaded.at(1);
    EXPECT_EQ(second.description, QString::fromUtf8("Übung 訓練 練習"));
    EXPECT_EQ(second.period, TAgendaPeriod::Week);
    EXPECT_EQ(second.color, -5);
    EXPECT_FALSE(second.blocking);
    EXPECT_EQ(loaded.at(2)->start, at(6, 12)) << "start after end is kept as it is";

    // Nine lines make a record: marker, description, start, end, repeat word, period word, colour,
    // blocking flag and a line with one space, each ended by CR LF. An entry that does not repeat
    // still carries a period word.
    EXPECT_TRUE(TSecure().ReadFile(path()).startsWith(
        QStringLiteral("#:agenda item\r\nraid, fleet\tops\r\n20080303200000\r\n20080303230000\r\nonce\r\nday\r\n255\r\n1\r\n \r\n")));
}

TEST_F(AgendaFile, unknownWordsAndBadFieldsTakeTheDefaults)
{
    // Lines before the first marker are ignored, and the marker may be indented. The second record
    // lacks the closing line with a space and still loads as whole.
    writePlain(QStringLiteral("garbage before\r\n  #:agenda item\r\nx\r\nnot a date\r\n-1\r\nsometimes\r\nfortnight\r\n"
                              "blue\r\nyes\r\n \r\n#:agenda item\r\ny\r\n20080303100000\r\n0\r\nonce\r\nweek\r\n12\r\n0\r\n"));
    TAgendaList list;
    EXPECT_EQ(list.loadFromFile(path()).entries, 2);
    const TAgendaItem &x = *list.at(0); // start 0 sorts first
    EXPECT_EQ(x.description, QStringLiteral("x"));
    EXPECT_EQ(x.start.value(), 0.0);
    EXPECT_EQ(x.end.value(), 0.0);
    EXPECT_TRUE(x.periodical) << "anything but \"once\" repeats";
    EXPECT_EQ(x.period, TAgendaPeriod::Day);
    EXPECT_EQ(x.color, TAgendaItem::kDefaultColor);
    EXPECT_TRUE(x.blocking);
    const TAgendaItem &y = *list.at(1);
    EXPECT_FALSE(y.periodical);
    EXPECT_EQ(y.period, TAgendaPeriod::Day) << "the period word counts only for repeating entries";
    EXPECT_FALSE(y.blocking);
}

TEST_F(AgendaFile, damagedFilesLoadWhatIsWholeAndSaveItBack)
{
    TAgendaList list;
    for (int d = 3; d <= 5; ++d)
        list.add(entry(at(d, 9), at(d, 10)));
    const QString whole = list.text();

    // Cut inside the last record.
    writePlain(whole.left(whole.size() - 20));
    // Twenty characters off the end take the last record's colour and blocking flag with them, so
    // it counts as incomplete and is dropped. Saving then writes back only the two whole ones.
    TAgendaList cut;
    const TAgendaLoad r = cut.loadFromFile(path());
    EXPECT_EQ(r.entries, 2);
    EXPECT_EQ(r.incomplete, 1);
    cut.saveToFile(path());
    TAgendaList again;
    EXPECT_EQ(again.loadFromFile(path()).entries, 2);

    // The enciphered bytes cut short.
    TSecure().WriteFile(whole, path());
    QByteArray bytes = readFileBytes(path());
    // The three records are equally long, so two thirds of the bytes hold about two of them. The
    // record at the cut may be lost, hence a range instead of one number.
    writeFileBytes(path(), bytes.left(bytes.size() * 2 / 3));
    TAgendaList truncated;
    EXPECT_NO_THROW(truncated.loadFromFile(path()));
    EXPECT_GE(truncated.count(), 1);
    EXPECT_LE(truncated.count(), 2);

    // Another passphrase: nothing readable, and the caller is told so.
    TSecure(QStringLiteral("another passphrase")).WriteFile(whole, path());
    TAgendaList foreign;
    const TAgendaLoad f = foreign.loadFromFile(path());
    EXPECT_EQ(f.entries, 0);
    EXPECT_TRUE(f.unreadable);

    TAgendaList missing;
    // A path with no file gives a different answer from a file that cannot be read: here fileFound
    // and unreadable are both false.
    const TAgendaLoad m = missing.loadFromFile(dir.filePath(QStringLiteral("none.bfs")));
    EXPECT_FALSE(m.fileFound);
    EXPECT_FALSE(m.unreadable);

    try {
        list.saveToFile(QString());
        ADD_FAILURE() << "no error";
    } catch (const SkwError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TAgendalist: no filename specified"));
    }
}

TEST_F(AgendaFile, emptyScheduleIsAnEmptyText)
{
    TAgendaList list;
    list.saveToFile(path());
    // With no entries the file has zero bytes, and it must still load as an empty list.
    EXPECT_TRUE(readFileBytes(path()).isEmpty());
    EXPECT_EQ(list.loadFromFile(path()).entries, 0);
}

TEST_F(AgendaFile, descriptionWithLineBreaksStaysOneRecord)
{
    TAgendaList list;
    auto a = entry(at(3, 9), at(3, 10));
    // Records are read line by line, so a break inside a description would shift the fields after
    // it. CR and LF each become one space, hence the two spaces expected below.
    a->description = QStringLiteral("two\r\nlines");
    list.add(std::move(a));
    list.add(entry(at(4, 9), at(4, 10)));
    list.saveToFile(path());
    TAgendaList loaded;
    EXPECT_EQ(loaded.loadFromFile(path()).entries, 2);
    EXPECT_EQ(loaded.at(0)->description, QStringLiteral("two  lines"));
}
