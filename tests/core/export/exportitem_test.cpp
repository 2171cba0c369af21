/*
 * Covers export jobs and the list that stores them. A job works out its next run from its
 * frequency, weekday and time of day, and turns itself into lines of key=value text and back; the
 * list puts a mark before each job, writes the whole as an enciphered file and reads it again.
 * Tests that involve run times pin the clock first, because the next run is reckoned from the
 * current time.
 */
#include "export/exportlist.h"
#include "testsupport.h"
#include "util/errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QDateTime at(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}
// A null time means that no run is planned and is shown as "0", so the table below can state it as
// text.
QString when(TDateTime t) {
    return t.isNull() ? QStringLiteral("0") : t.format(QStringLiteral("dd/mm/yyyy hh:nn"));
}
} // namespace

TEST(ExportItem, nextRunTimeForEveryFrequency) {
    // weekday counts from 0 for Monday to 6 for Sunday, and time is in minutes after midnight, so
    // 720 is 12:00. -1 means not set.
    struct Case {
        const char *name;
        QDateTime now; // 2024-01-10 is a Wednesday
        int minutes;
        int weekday;
        int time;
        const char *next;
    };
    // A frequency outside the known ones, such as 2000 minutes, plans no run. A daily time equal
    // to now counts as passed and moves to the next day. A weekly job on its own weekday runs the
    // same day while the time is ahead, otherwise seven days later. In the last row the result
    // must be 03:00 by the wall clock, whatever hour is skipped that night.
    const QList<Case> cases{
        {"manual", at(2024, 1, 10, 12, 0), 0, -1, -1, "0"},
        {"none chosen", at(2024, 1, 10, 12, 0), -1, -1, -1, "0"},
        {"unknown frequency", at(2024, 1, 10, 12, 0), 2000, -1, -1, "0"},
        {"every 15 minutes", at(2024, 1, 10, 12, 0), 15, -1, -1, "10/01/2024 12:15"},
        {"every 8 hours over midnight", at(2024, 1, 10, 20, 30), 480, -1, -1, "11/01/2024 04:30"},
        {"daily, still ahead", at(2024, 1, 10, 11, 59), 1440, -1, 720, "10/01/2024 12:00"},
        {"daily, just passed", at(2024, 1, 10, 12, 1), 1440, -1, 720, "11/01/2024 12:00"},
        {"daily, exactly now", at(2024, 1, 10, 12, 0), 1440, -1, 720, "11/01/2024 12:00"},
        {"weekly Monday from a Wednesday", at(2024, 1, 10, 9, 0), 10080, 0, 600, "15/01/2024 10:00"},
        {"weekly Friday from a Wednesday", at(2024, 1, 10, 9, 0), 10080, 4, 600, "12/01/2024 10:00"},
        {"weekly Monday on a Monday, ahead", at(2024, 1, 15, 9, 0), 10080, 0, 600, "15/01/2024 10:00"},
        {"weekly Monday on a Monday, passed", at(2024, 1, 15, 11, 0), 10080, 0, 600, "22/01/2024 10:00"},
        {"weekly Sunday from a Monday", at(2024, 1, 15, 11, 0), 10080, 6, 0, "21/01/2024 00:00"},
        {"daily across the spring change", at(2024, 3, 30, 23, 0), 1440, -1, 180, "31/03/2024 03:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be in place before nextRunTime() is called, which reads the current time.
        PinnedClock clock(c.now);
        TExportItem job;
        job.minutes = c.minutes;
        job.weekday = c.weekday;
        job.time = c.time;
        EXPECT_EQ(when(job.nextRunTime()), QString::fromUtf8(c.next));
    }
}

TEST(ExportItem, storedFormPerLocationRoundTrips) {
    TExportItem ftp;
    ftp.name = QStringLiteral("upload, daily");
    ftp.active = true;
    ftp.location = TExportLocation::Ftp;
    ftp.content = ExportContent::kSkillCategories;
    ftp.format = TExportFormat::Html;
    ftp.minutes = 1440;
    ftp.weekday = -1;
    ftp.time = 750;
    ftp.host = QStringLiteral("ftp.example.net");
    ftp.port = 2121;
    ftp.passive = true;
    ftp.user = QStringLiteral("bob");
    ftp.pass = QStringLiteral("ENCIPHERED+/=");
    ftp.remoteFolder = QStringLiteral("/pub/eve");
    ftp.proxy = true;
    ftp.characters = QStringLiteral("Ann Vale,Bo");
    // For an FTP job the folder key carries remoteFolder, so this value must not show up in the
    // text and is empty after reading back.
    ftp.localFolder = QStringLiteral("/not/stored/for/ftp");
    EXPECT_EQ(ftp.asString(),
              QStringLiteral("name=upload, daily\r\nactive=1\r\nlocation=ftp\r\ncontent=skillcat\r\n"
                             "format=html\r\nminutes=1440\r\nweekday=-1\r\ntime=750\r\n"
                             "host=ftp.example.net\r\nport=2121\r\npassive=1\r\nuser=bob\r\n"
                             "pass=ENCIPHERED+/=\r\nfolder=/pub/eve\r\ntimestamp=0\r\nmergefiles=0\r\n"
                             "proxy=1\r\ncharacters=Ann Vale,Bo\r\n"));
    TExportItem back;
    back.loadFromString(ftp.asString());
    // Comparing the text of both jobs covers every stored key at once, including the comma in the
    // name, which needs no escaping.
    EXPECT_EQ(back.asString(), ftp.asString());
    EXPECT_TRUE(back.localFolder.isEmpty());

    TExportItem local;
    local.location = TExportLocation::Local;
    local.localFolder = QStringLiteral("/home/pilot/exports");
    local.content = ExportContent::kSnapshot;
    local.format = TExportFormat::None;
    TExportItem localBack;
    localBack.loadFromString(local.asString());
    EXPECT_EQ(localBack.asString(), local.asString());
    EXPECT_EQ(localBack.localFolder, QStringLiteral("/home/pilot/exports"));

    TExportItem mail;
    mail.location = TExportLocation::Email;
    mail.emailAddress = QStringLiteral("pilot@example.net");
    TExportItem mailBack;
    mailBack.loadFromString(mail.asString());
    EXPECT_EQ(mailBack.emailAddress, QStringLiteral("pilot@example.net"));
    EXPECT_TRUE(mail.asString().contains(QStringLiteral("emailaddress=pilot@example.net\r\n")));
}

TEST(ExportItem, readingRulesForMissingAndUnknownValues) {
    TExportItem job;
    // Only readable, known values are taken over. "yes" does not switch a job on, an unknown
    // location falls back to local, unknown content and format to none, and numbers that are
    // unreadable or not given become -1.
    job.loadFromString(QStringLiteral("name=x\nactive=yes\nlocation=moon\ncontent=hologram\nformat=pdf\n"
                                      "minutes=soon\nhost=h\nport=abc\npassive=1"));
    EXPECT_FALSE(job.active);
    EXPECT_EQ(job.location, TExportLocation::Local);
    EXPECT_EQ(job.content, ExportContent::kNone);
    EXPECT_EQ(job.format, TExportFormat::None);
    EXPECT_EQ(job.minutes, -1);
    EXPECT_EQ(job.weekday, -1);
    EXPECT_EQ(job.time, -1);
    EXPECT_TRUE(job.host.isEmpty()); // a local job reads no FTP keys
    TExportItem ftp;
    // With the location set to FTP the same keys are read, and an unreadable port falls back to
    // 21, the standard FTP port.
    ftp.loadFromString(QStringLiteral("location=ftp\nport=abc\npassive=1\nfolder=up"));
    EXPECT_EQ(ftp.port, 21);
    EXPECT_TRUE(ftp.passive);
    EXPECT_EQ(ftp.remoteFolder, QStringLiteral("up"));
    EXPECT_TRUE(ftp.localFolder.isEmpty());
}

TEST(ExportList, fileRoundTripAndDamagedFiles) {
    PinnedClock clock(at(2024, 1, 10, 12, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exports.bfs"));
    TExportList list;
    for (const char *name : {"first", "second"}) {
        auto job = std::make_unique<TExportItem>();
        job->name = QString::fromLatin1(name);
        job->minutes = 15;
        list.add(std::move(job));
    }
    list.saveToFile(path);
    EXPECT_TRUE(list.text().startsWith(QStringLiteral("#:newitem\r\nname=first\r\n")));

    TExportList read;
    const TExportLoad load = read.loadFromFile(path, false);
    EXPECT_TRUE(load.fileFound);
    EXPECT_EQ(load.jobs, 2);
    EXPECT_EQ(read.text(), list.text());
    // Loading with false plans from now: 12:00 plus 15 minutes.
    EXPECT_EQ(when(read.at(0)->nextRun), QStringLiteral("10/01/2024 12:15"));
    // With true the jobs are due at once, at the pinned 12:00. The second job showing the new time
    // also means that loading replaces the earlier contents instead of adding to them.
    read.loadFromFile(path, true);
    EXPECT_EQ(when(read.at(1)->nextRun), QStringLiteral("10/01/2024 12:00"));

    // Another passphrase: noise, reported and not taken for jobs.
    TExportList foreign(TSecure(QStringLiteral("another passphrase")));
    const TExportLoad noise = foreign.loadFromFile(path, false);
    EXPECT_TRUE(noise.unreadable);
    EXPECT_EQ(foreign.count(), 0);

    // Blank lines and surrounding blanks are dropped; a mark with nothing after it adds nothing.
    TExportList loose;
    // Three marks give two jobs, because the middle one has no lines after it.
    EXPECT_EQ(
        loose.parse(QStringLiteral("#:newitem\r\n\r\n  name=a  \r\n#:newitem\r\n#:newitem\r\nname=b"), false),
        2);
    EXPECT_EQ(loose.at(0)->name, QStringLiteral("a"));

    // A file that does not exist gives zero jobs and no exception.
    EXPECT_EQ(TExportList().loadFromFile(dir.filePath(QStringLiteral("missing.bfs")), false).jobs, 0);
    try {
        list.saveToFile(QString());
        // Reached only if saving without a file name did not throw.
        FAIL();
    } catch (const SkwError &e) {
        EXPECT_STREQ(e.what(), "TExportlist: no filename specified");
    }
}
