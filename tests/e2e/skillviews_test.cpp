/*
 * Drives the program's command line against a throwaway application folder and checks printed
 * text, written files and exit codes. The fixture lays down a character sheet, settings and two
 * history files before each test, and its run() points the program at that folder. The tests share
 * nothing, since gtest builds a new fixture for each one. Exit code 1 is expected for a character
 * or skill that isn't found, 2 for arguments the command can't accept.
 */
#include "programrun.h"
#include "testsupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One character from the sheet fixtures, with histories a few days old and column settings that
// hold an unknown column, a duplicate and a bad width.
class SkillViews : public ::testing::Test {
protected:
    SkillViews()
    {
        QDir(dir.path()).mkpath(QStringLiteral("XML"));
        QFile::copy(testDataPath(QStringLiteral("sheets/vorn.xml")), dir.filePath(QStringLiteral("XML/90000002.xml")));
        // Columns marked 1 are printed and those marked 0 are not, so the header expected below is
        // skill name, rank, bogus, level: the unknown name stays and the second level is dropped.
        writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                       "[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n"
                       "[SkillListColumns]\nskill name=1#150\nrank=1#abc\nbogus=1#40\nlevel=1#50\nlevel=1#60\n"
                       "skillpoints=0#80\ntrain to +1=0#100\ntrain to +2=0#100\n");
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray sp, isk;
        // Written oldest first: day 6 gives 10000 in sp and 250000 in isk, day 1 gives 12500 and
        // 750000. Counting back from now keeps the entries recent whenever the test runs.
        for (int day = 6; day >= 1; --day) {
            const QByteArray stamp = now.addDays(-day).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
            sp += stamp + '=' + QByteArray::number(10000 + (6 - day) * 500) + "\r\n";
            isk += stamp + '=' + QByteArray::number(250000 + (6 - day) * 100000) + "\r\n";
        }
        // A line without '=' must not stop the charts from being made.
        sp += "garbage\r\n";
        writeFileBytes(dir.filePath(QStringLiteral("XML/Tor Vorn.sp")), sp);
        writeFileBytes(dir.filePath(QStringLiteral("XML/Tor Vorn.isk")), isk);
    }

    // The :: matters: without it the member would call itself.
    Result run(QStringList args) { return ::run(QStringList{QStringLiteral("--appdir"), dir.path()} + args); }

    QTemporaryDir dir;
};

TEST_F(SkillViews, skillsList_printsTheShownColumnsSortedByName)
{
    const Result list = run({QStringLiteral("skills"), QStringLiteral("list"), QStringLiteral("Tor Vorn")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QStringList lines = list.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header and at least two rows, so that the order check has something to compare.
    ASSERT_GE(lines.size(), 3) << list.out.toStdString();
    EXPECT_EQ(lines[0], u"skill name\trank\tbogus\tlevel");
    QStringList names;
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(u'\t');
        // Stops before cells[2] is read from a short row; an unknown column still takes a cell,
        // which stays empty.
        ASSERT_EQ(cells.size(), 4) << line.toStdString();
        EXPECT_EQ(cells[2], u"");
        names << cells[0];
    }
    QStringList sorted = names;
    // Lower-casing both sides makes the expected order ignore case.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(names, sorted);

    const Result all =
        run({QStringLiteral("skills"), QStringLiteral("list"), QStringLiteral("Tor Vorn"), QStringLiteral("--all")});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_GT(all.out.count(QStringLiteral("\r\n")), 400);
    EXPECT_EQ(run({QStringLiteral("skills"), QStringLiteral("list"), QStringLiteral("Nobody")}).exitCode, 1);
    EXPECT_EQ(run({QStringLiteral("skills"), QStringLiteral("list"), QStringLiteral("Tor Vorn"), QStringLiteral("x")})
                  .exitCode,
              2);
}

TEST_F(SkillViews, skillShow_printsRowsThenTheGrid)
{
    const Result shown = run({QStringLiteral("skill"), QStringLiteral("show"), QStringLiteral("Tor Vorn"),
                              QStringLiteral("Drone Navigation")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QStringList lines = shown.out.split(u'\n', Qt::SkipEmptyParts);
    // At least 9 rows must come before the 13 grid lines, so the grid can be taken from the end
    // without counting the rows above it.
    ASSERT_GE(lines.size(), 13 + 9) << shown.out.toStdString();
    EXPECT_EQ(lines[0], u"name\tDrone Navigation");
    EXPECT_TRUE(lines.contains(QStringLiteral("level\tnot trained")));
    const QStringList grid = lines.mid(lines.size() - 13);
    EXPECT_EQ(grid[0].split(u'\t').size(), 13);
    EXPECT_TRUE(grid[0].startsWith(QStringLiteral(" 0->1\t"))) << grid[0].toStdString();
    EXPECT_EQ(run({QStringLiteral("skill"), QStringLiteral("show"), QStringLiteral("Tor Vorn"), QStringLiteral("Nope")})
                  .exitCode,
              1);
}

TEST_F(SkillViews, chartExport_writesAJpegWithAPlot)
{
    for (const char *kind : {"spgraph", "spgrowth", "iskgraph"}) {
        const QString file = dir.filePath(QStringLiteral("%1.jpg").arg(QLatin1String(kind)));
        const Result made = run({QStringLiteral("chart"), QStringLiteral("export"), QLatin1String(kind),
                                 QStringLiteral("Tor Vorn"), file, QStringLiteral("10")});
        ASSERT_EQ(made.exitCode, 0) << kind << made.err.toStdString();
        EXPECT_EQ(made.out.trimmed(), file);
        QImage image(file, "JPG");
        ASSERT_FALSE(image.isNull()) << kind;
        EXPECT_EQ(image.size(), QSize(640, 400));
        int dark = 0;
        // Every second pixel of the inner area is sampled, 150 rows of 260, and the margins are
        // left out so that dark pixels there can't pass for a plot.
        for (int y = 60; y < 360; y += 2) {
            for (int x = 80; x < 600; x += 2)
                dark += qGray(image.pixel(x, y)) < 160;
        }
        EXPECT_GT(dark, 50) << kind;
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("tmp.*")}).isEmpty()) << "bitmap and JPEG moved away";
    }
    EXPECT_EQ(run({QStringLiteral("chart"), QStringLiteral("export"), QStringLiteral("pie"), QStringLiteral("Tor Vorn"),
                   dir.filePath(QStringLiteral("x.jpg"))})
                  .exitCode,
              2);
}

} // namespace
