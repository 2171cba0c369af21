/*
 * Tests the snapshot of one run and its packed form. The fixture pins the clock, produces logs and
 * exception reports, and fills a TRunDataHooks with callbacks and log pointers. WriteRunData turns
 * these hooks into a folder of files, and ExportIncident turns them into a single tar archive.
 * Both results are measured against expectedNames(), so a new snapshot file has to be added there.
 */
#include "storage/exceptionreports.h"
#include "storage/incident.h"
#include "storage/logger.h"
#include "storage/rundata.h"
#include "util/errors.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace {

const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));
// The digits are kNow written as year, month, day, hour, minute and second: 2024-03-05 14:07:09
// gives 20240305140709. Changing kNow means changing this name too.
const QString kReport = QStringLiteral("ewatch20240305140709.log");

// One run's worth of logs, characters, a settings copy and two exception reports, one of them named
// while its folder was missing.
class RunDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString logs = m_dir.filePath(QStringLiteral("logs/"));
        ASSERT_TRUE(QDir().mkpath(logs));
        // This folder is never created here, so the first report has nowhere to go at that moment.
        // Both reports fall in the same pinned second, and the snapshot is expected to hold just
        // one kReport, equal to the file in logs/.
        SetReportLogFolder(m_dir.filePath(QStringLiteral("gone/")));
        WriteLanguageExceptionReport(QStringLiteral("report without a folder"));
        SetReportLogFolder(logs);
        WriteLanguageExceptionReport(QStringLiteral("report of this run"));
        // The report folder is set through a free function and would outlast the fixture, so it is
        // reset before other tests run.
        SetReportLogFolder(QString());

        m_logger.LogError(QStringLiteral("main"), QStringLiteral("boom"), -999, QStringLiteral("close[2]"));
        m_appLog.Add(QStringLiteral("starting"));
        m_connectionLog.Add(QStringLiteral("05/03/2024 14:07:09 [ ] update"));

        // The second id is larger than 32 bits can hold (4294967295 at most), so a narrowed id
        // would show up as a wrong file name.
        m_hooks.characters = [] {
            return QList<TRunDataCharacter>{{1001, "<eveapi>sheet 1</eveapi>", "<eveapi>training 1</eveapi>"},
                                            {90000000002, "<eveapi>sheet 2</eveapi>", "<eveapi>training 2</eveapi>"}};
        };
        // Stands in for the settings writer and records the path it was given, which a test later
        // compares with the absolute target.
        m_hooks.saveSettingsCopy = [this](const QString &path) {
            m_settingsTarget = path;
            writeFileBytes(path, "[application]\nrunOnlyOnce=1\n");
        };
        // The hooks keep plain addresses of fixture members, so they are valid only as long as the
        // fixture lives.
        m_hooks.logger = &m_logger;
        m_hooks.appLog = &m_appLog;
        m_hooks.connectionLog = &m_connectionLog;
    }

    QStringList expectedNames() const
    {
        return {QStringLiteral("1001.training.xml"), QStringLiteral("1001.xml"),
                QStringLiteral("90000000002.training.xml"), QStringLiteral("90000000002.xml"),
                QStringLiteral("OSinfo.txt"), QStringLiteral("application.log"), QStringLiteral("connection.log"),
                QStringLiteral("error.log"), kReport, QStringLiteral("settings.dat")};
    }

    // Declared first so that the time is already pinned when the logs below are constructed and
    // when SetUp runs.
    PinnedClock m_clock{kNow};
    QTemporaryDir m_dir;
    TLogger m_logger;
    TTextLog m_appLog{TTextLog::Stamp::TimeOfDay};
    TTextLog m_connectionLog;
    TRunDataHooks m_hooks;
    QString m_settingsTarget;
};

TEST_F(RunDataTest, WriteRunData_replacesTheFolderContentAndListsEveryFile)
{
    const QString folder = m_dir.filePath(QStringLiteral("logs/runData/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFileBytes(folder + QStringLiteral("stale.xml"), "from the previous run");

    const QStringList files = WriteRunData(folder, m_hooks);

    QStringList names;
    for (const QString &f : files) {
        EXPECT_TRUE(QFileInfo(f).isAbsolute()) << f.toStdString();
        names << QFileInfo(f).fileName();
    }
    names.sort();
    QStringList expected = expectedNames();
    expected.sort();
    EXPECT_EQ(names, expected);
    // Together with the name comparison this proves stale.xml is gone: a leftover would make the
    // folder hold one file more than the list.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), files.size());
    EXPECT_EQ(m_settingsTarget, QDir(folder).absoluteFilePath(QStringLiteral("settings.dat")));
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("90000000002.training.xml")), "<eveapi>training 2</eveapi>");
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("error.log")), JoinLogLines(m_logger.lines()));
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("application.log")), JoinLogLines(m_appLog.lines()));
    EXPECT_EQ(readFileBytes(folder + kReport), readFileBytes(m_dir.filePath(QStringLiteral("logs/")) + kReport));
}

TEST_F(RunDataTest, WriteRunData_failingStepsAreReportedAndTheOthersStillWritten)
{
    const QString folder = m_dir.filePath(QStringLiteral("logs/runData/"));
    // A folder where a file should go: the sheet of character 1001 cannot be written.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("1001.xml")));
    // Replaces the fixture's hook with one that throws, which WriteRunData must turn into an entry
    // in failures instead of passing it on.
    m_hooks.saveSettingsCopy = [](const QString &path) { throw EFileError(QStringLiteral("cannot write ") + path); };

    QStringList failures;
    const QStringList files = WriteRunData(folder, m_hooks, &failures);

    // Stops the test on a wrong count, because at(0) and at(1) below need two entries. Their order
    // also shows that character sheets are written before the settings copy.
    ASSERT_EQ(failures.size(), 2) << failures.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(failures.at(0).contains(QStringLiteral("1001.xml")));
    EXPECT_TRUE(failures.at(1).contains(QStringLiteral("settings.dat")));
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).fileName();
    names.sort();
    QStringList expected = expectedNames();
    expected.removeAll(QStringLiteral("1001.xml"));
    expected.removeAll(QStringLiteral("settings.dat"));
    expected.sort();
    EXPECT_EQ(names, expected);
}

// Entry name -> content.
QMap<QString, QByteArray> readArchive(const QString &path)
{
    QMap<QString, QByteArray> entries;
    archive *a = archive_read_new();
    archive_read_support_format_tar(a);
    EXPECT_EQ(archive_read_open_filename(a, QFile::encodeName(path).constData(), 10240), ARCHIVE_OK);
    archive_entry *entry = nullptr;
    while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
        // Checked inside the loop because libarchive knows the format only after it has read a
        // header.
        EXPECT_EQ(archive_format(a), ARCHIVE_FORMAT_TAR_USTAR);
        EXPECT_GT(archive_entry_mtime(entry), 0);
        // The buffer takes its size from the entry's header, so a short read would leave zero
        // bytes at the end and fail the content comparison.
        QByteArray content(static_cast<qsizetype>(archive_entry_size(entry)), '\0');
        archive_read_data(a, content.data(), static_cast<size_t>(content.size()));
        entries.insert(QString::fromUtf8(archive_entry_pathname(entry)), content);
    }
    // Also releases the entry, which belongs to the reader. The names and contents were copied
    // into the map before.
    archive_read_free(a);
    return entries;
}

TEST_F(RunDataTest, ExportIncident_packsTheSnapshotAndLeavesOnlyTheArchive)
{
    const QString appDir = m_dir.filePath(QStringLiteral("app"));
    const QString archive = ExportIncident(appDir, m_hooks);

    const QString folder = appDir + QStringLiteral("/incident/");
    EXPECT_EQ(archive, folder + QStringLiteral("incident.tar"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("incident.tar")});

    const QMap<QString, QByteArray> entries = readArchive(archive);
    QStringList expected;
    // Names with ".xml" move into the XML/ folder, so 1001.training.xml becomes
    // XML/1001.training.xml while error.log stays at the top. The list is sorted after prefixing
    // because QMap returns its keys in order, with capitals first: OSinfo.txt, then XML/..., then
    // application.log.
    for (const QString &name : expectedNames())
        expected << (name.contains(QStringLiteral(".xml")) ? QStringLiteral("XML/") + name : name);
    expected.sort();
    EXPECT_EQ(entries.keys(), expected);
    EXPECT_EQ(entries.value(QStringLiteral("XML/1001.xml")), "<eveapi>sheet 1</eveapi>");
    EXPECT_EQ(entries.value(QStringLiteral("settings.dat")), "[application]\nrunOnlyOnce=1\n");
    EXPECT_EQ(entries.value(QStringLiteral("connection.log")), JoinLogLines(m_connectionLog.lines()));
}

} // namespace
