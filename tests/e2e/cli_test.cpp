/*
 * Runs the built program as a separate process and judges it from outside, by exit code, printed
 * text and the files it leaves. A test fills a temporary folder with settings, sheets or
 * enciphered job files, passes it with --appdir and reads it again afterwards. That folder carries
 * the state from one run to the next, so the order of commands within a test matters. Local mail,
 * FTP and game site peers listen on loopback, and their ports must be in the settings before the
 * program starts. The codes are 0 for done, 1 for a failed command and 2 for wrong usage.
 */
#include "gamesiteprocess.h"
#include "peers.h"
#include "programrun.h"

#include <QJsonArray>
#include "storage/secure.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Reads the last app*.log in name order. Before the program has made the folder there is no match
// and the result is empty, which lets a caller poll for a log still to come.
QString appLogText(const QString &appDir)
{
    const QDir logs(appDir + QStringLiteral("/logs"));
    const QStringList files = logs.entryList({QStringLiteral("app*.log")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : QString::fromUtf8(readFileBytes(logs.filePath(files.last())));
}
} // namespace

// Help that was asked for goes to stdout with code 0; the usage text after a mistake goes to
// stderr with code 2.
TEST(CommandLine, usageAndVersion)
{
    Result version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("Skillwright 0.0.16.9\n"));

    Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // A synopsis wider than its column is still set apart from its description.
    for (const char *expected : {"--appdir", "--headless", "--run-for", "skills export FILE", "skills table",
                                 "skills history", "log show app|connection|action|error print"})
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(expected))) << expected;

    // One mistake of each kind: an unknown command, a missing FILE, a value that is no number and
    // an unknown option.
    for (const QStringList &bad : {QStringList{QStringLiteral("frobnicate")},
                                   QStringList{QStringLiteral("skills"), QStringLiteral("export")},
                                   QStringList{QStringLiteral("--run-for"), QStringLiteral("soon")},
                                   QStringList{QStringLiteral("--no-such-option")}}) {
        Result r = run(bad);
        EXPECT_EQ(r.exitCode, 2) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("skills table"))) << "usage goes to stderr";
    }
}

TEST(CommandLine, freshApplicationFolder_startsCleanAndPrintsTables)
{
    QTemporaryDir dir;
    Result table = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("skills"), QStringLiteral("table")});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_FALSE(table.err.contains(QStringLiteral("critical"))) << table.err.toStdString();
    EXPECT_TRUE(table.out.startsWith(QStringLiteral("table of skillpoints per level, for ranks 1-12\n")));
    // Each level stands at sqrt(32) times the points of the one before, starting at 250 * rank.
    // Rank 12 starts at 250 * 12 = 3,000; level 2 is 3,000 * 5.657 = 16,970.6, rounded to 16,971;
    // level 3 is 3,000 * 32 = 96,000 and level 5 is 3,000 * 1,024 = 3,072,000.
    EXPECT_TRUE(table.out.contains(QStringLiteral("rank 12:  3,000   16,971   96,000   543,058   3,072,000")))
        << table.out.toStdString();

    // The second run finds the folder as the first one left it, so a start on existing files is
    // covered as well.
    Result history = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("skills"), QStringLiteral("history")});
    EXPECT_EQ(history.exitCode, 0);
    EXPECT_TRUE(history.out.startsWith(QStringLiteral("current skill database version: ")));

    // The test sets no time zone, so GMT+1 comes from the environment that run uses by default.
    // The closing line shows that even a command that only prints goes through the program's
    // shutdown.
    const QString log = appLogText(dir.path());
    for (const char *line : {"starting Skillwright v0.0.16.9", "Windows Timezone information: GMT+1",
                             "skills total", "skillwright initialization completed", "closing skillwright"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line;
}

TEST(CommandLine, skillsExport_writesTheDatabase)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("base.xml"));
    Result r = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("skills"), QStringLiteral("export"), file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The export declares iso-8859-1 and ends its lines with CR LF, so it is compared as bytes and
    // not as decoded text.
    const QByteArray xml = readFileBytes(file);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n<baseSkillSet>\r\n"));
    EXPECT_TRUE(xml.contains("<skillName>Gunnery</skillName>"));

    // Missing parent folders are not created: the export fails with code 1 and names the file on
    // stderr.
    Result denied = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("skills"), QStringLiteral("export"),
                      dir.filePath(QStringLiteral("no/such/folder/base.xml"))});
    EXPECT_EQ(denied.exitCode, 1);
    EXPECT_TRUE(denied.err.contains(QStringLiteral("base.xml"))) << denied.err.toStdString();
}

TEST(CommandLine, timeZoneLine_followsTheLocalZone)
{
    // A TZ value counts hours west of Greenwich, so its sign is the reverse of the printed one:
    // NST+3:30 gives GMT-3.5 and NPT-5:45 gives GMT+5.8, since 5.75 is shown with one decimal. A
    // whole number of hours is shown with none.
    const struct {
        const char *tz;
        const char *line;
    } cases[] = {{"NST+3:30", "GMT-3.5"}, {"UTC0", "GMT+0"}, {"NPT-5:45", "GMT+5.8"}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        // A run time of 0 ends the program right after start-up, by which time the zone line is in
        // the log.
        run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("--headless"), QStringLiteral("--run-for"),
             QStringLiteral("0")},
            environment(QString::fromLatin1(c.tz)));
        EXPECT_TRUE(appLogText(dir.path()).contains(QStringLiteral("Windows Timezone information: ") +
                                                    QString::fromLatin1(c.line)))
            << c.tz;
    }
}

TEST(CommandLine, rolledApplicationLog_holdsItsSizeWithTheMarkerLast)
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), "[logging]\nrollLogFiles=1\nrollLogFilesSize=3\n");
    run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("--headless"), QStringLiteral("--run-for"),
         QStringLiteral("0")});
    const QStringList lines = appLogText(dir.path()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The limit counts lines and the marker is one of them, so with rollLogFilesSize=3 just two
    // log lines are left beside it. The count is a fatal check, because last needs a list that is
    // not empty.
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("[log was rolled as a result of user preferences]"));
}

TEST(CommandLine, missingSkillFile_givesBothCriticalMessagesAndStillRuns)
{
    // A copy of the binary without shipped data beside it.
    QTemporaryDir dir;
    // The folder is made first, because QFile::copy creates none. The copy runs from bin while the
    // application folder is its new sibling app, so neither place offers a skills.xml.
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    const QString binary = dir.filePath(QStringLiteral("bin/skillwright"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SKW_BINARY), binary));
    Result r = run({QStringLiteral("--appdir"), dir.filePath(QStringLiteral("app")), QStringLiteral("skills"),
                 QStringLiteral("table")},
                environment(), binary);
    EXPECT_EQ(r.exitCode, 0);
    // indexOf gives -1 for a missing text, so the two checks on the positions prove that both
    // messages are there and that the cause is reported before its consequence.
    const qsizetype notFound = r.err.indexOf(QStringLiteral("critical: skills.xml not found!"));
    const qsizetype loadError = r.err.indexOf(QStringLiteral("critical: error loading skill data"));
    EXPECT_GE(notFound, 0) << r.err.toStdString();
    EXPECT_GT(loadError, notFound);
}

TEST(CommandLine, unusableApplicationFolder_isReportedNotFatal)
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(QStringLiteral("plainfile")), "x");
    // A folder below a plain file can be neither created nor written, even by root.
    Result r = run({QStringLiteral("--appdir"), dir.filePath(QStringLiteral("plainfile/app")), QStringLiteral("skills"),
                    QStringLiteral("table")});
    EXPECT_EQ(r.exitCode, 0);
    // The complaint goes to stderr and leaves stdout to the table, which still begins with its
    // usual heading.
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot be created"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("table of skillpoints"))) << "the program still runs";
}

TEST(SingleInstance, secondHeadlessStartIsRefusedUnlessAllowed)
{
    QTemporaryDir dir;
    // Started through QProcess and not through run, because this instance has to stay alive during
    // the starts that follow. It is declared after dir and so destroyed before it: if an ASSERT
    // leaves the test early, the destructor kills the process while its folder still exists.
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(QStringLiteral(SKW_BINARY), {QStringLiteral("--appdir"), dir.path(), QStringLiteral("--headless")});
    // waitForStarted only means that the process exists. The loop after it polls the log, 300
    // times 20 ms or about 6 seconds at most, and then goes on whether or not the line has come.
    ASSERT_TRUE(first.waitForStarted());
    // Wait for start-up to complete before trying a second start.
    for (int i = 0; i < 300 && !appLogText(dir.path()).contains(QStringLiteral("initialization completed")); ++i)
        QThread::msleep(20);

    Result second = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("--headless"), QStringLiteral("--run-for"),
                      QStringLiteral("0")});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("already running"))) << second.err.toStdString();

    QTemporaryDir other; // another application folder is another instance
    EXPECT_EQ(run({QStringLiteral("--appdir"), other.path(), QStringLiteral("--headless"), QStringLiteral("--run-for"),
                   QStringLiteral("0")})
                  .exitCode,
              0);

    // The file is changed under the running instance. It is the new start that reads runOnlyOnce=0
    // and is let in beside the first one on the same folder.
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), "[application]\nrunOnlyOnce=0\n");
    EXPECT_EQ(run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("skills"), QStringLiteral("table")}).exitCode,
              0);

    // On Unix terminate sends SIGTERM. NormalExit with code 0 shows that the program catches it
    // and shuts down by itself; a process ended by the signal would be reported as CrashExit.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(CommandLine, logShow_printsTheRunsLogWindows)
{
    QTemporaryDir dir;
    Result app = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("log"), QStringLiteral("show"),
                      QStringLiteral("app")});
    EXPECT_EQ(app.exitCode, 0);
    // endsWith passes over the time stamp in front of each line. The window is printed while the
    // command runs, before the closing line is logged, so the newest entry is still the end of
    // start-up.
    const QStringList lines = app.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("skillwright initialization completed"))) << "newest first";
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("starting Skillwright v0.0.16.9")));
    // An unknown log name counts as wrong usage, code 2, and not as a failed command.
    EXPECT_EQ(run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("log"), QStringLiteral("show"),
                   QStringLiteral("everything")})
                  .exitCode,
              2);
}

namespace {
// Gives the section names in file order, so [SMTP] becomes SMTP. trimmed has to come first,
// because a CR at the end of the line would otherwise be cut off in place of the bracket. A line
// that starts with [ needs at least one more character, as chopped(1) must not be called on an
// empty string.
QStringList sectionsOf(const QString &settingsFile)
{
    QStringList sections;
    const QString text = QString::fromUtf8(readFileBytes(settingsFile));
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('[')))
            sections << line.trimmed().mid(1).chopped(1);
    return sections;
}
} // namespace

TEST(CommandLine, firstRun_savesTheWholeCatalogueAndARunDataSnapshot)
{
    QTemporaryDir dir;
    ASSERT_EQ(run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("--headless"), QStringLiteral("--run-for"),
                   QStringLiteral("0")})
                  .exitCode,
              0);
    // The test wrote no settings file, so each section found here was put there by the program
    // from its own defaults.
    const QStringList sections = sectionsOf(dir.filePath(QStringLiteral("settings.dat")));
    for (const char *s : {"application", "SMTP", "Proxy", "logging", "IGB", "minerals", "update", "export", "layout",
                          "planner", "bubble"})
        EXPECT_TRUE(sections.contains(QString::fromLatin1(s))) << s;
    const QString settings = QString::fromUtf8(readFileBytes(dir.filePath(QStringLiteral("settings.dat"))));
    EXPECT_TRUE(settings.contains(QStringLiteral("updatemode=manual")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("styles.dat"))));

    const QDir runData(dir.filePath(QStringLiteral("logs/runData")));
    for (const char *f : {"settings.dat", "application.log", "OSinfo.txt"})
        EXPECT_TRUE(runData.exists(QString::fromLatin1(f))) << f;
    // The snapshot is a filtered copy: the SMTP and Proxy sections, where passwords are kept, are
    // left out whole, and a section named incident data is added.
    const QStringList copySections = sectionsOf(runData.filePath(QStringLiteral("settings.dat")));
    EXPECT_FALSE(copySections.contains(QStringLiteral("SMTP")));
    EXPECT_FALSE(copySections.contains(QStringLiteral("Proxy")));
    EXPECT_TRUE(copySections.contains(QStringLiteral("incident data")));
}

TEST(CommandLine, incident_archiveKeepsSecretsOut)
{
    QTemporaryDir dir;
    const QString secret = QStringLiteral("hunter2-mail-secret");
    // The same enciphered text serves both password lines, so one search of the archive covers the
    // mail and the proxy section. The passphrase line is the default with an x added, so a search
    // for the default finds this value as well.
    const QString enciphered = TSecure().Encipher(secret);
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                   "[SMTP]\nhost=mail.example\npassword=" + enciphered.toUtf8() + "\n[Proxy]\nusername=me\npassword=" +
                       enciphered.toUtf8() + "\n[security]\ndataFilePassphrase=" +
                       TSecure::DefaultPassphrase().toUtf8() + "x\n");
    Result r = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("incident")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString archive = r.out.trimmed();
    EXPECT_EQ(archive, dir.filePath(QStringLiteral("incident/incident.tar")));
    // The archive must be alone in its folder, with no working files left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("incident"))).entryList(QDir::Files),
              QStringList{QStringLiteral("incident.tar")});
    // Tar keeps names and contents as plain bytes, so contains can look for both without
    // unpacking.
    const QByteArray tar = readFileBytes(archive);
    for (const char *member : {"settings.dat", "application.log", "OSinfo.txt"})
        EXPECT_TRUE(tar.contains(member)) << member;
    // The mail host is on the list too, which shows that the section is left out as a whole and
    // not just its password. Neither the plain nor the enciphered form of the password may turn
    // up.
    for (const QString &leak : {secret, enciphered, TSecure::DefaultPassphrase(), QStringLiteral("mail.example")})
        EXPECT_FALSE(tar.contains(leak.toUtf8())) << leak.toStdString();
    // The user's own settings keep their secrets, still enciphered.
    const QByteArray settings = readFileBytes(dir.filePath(QStringLiteral("settings.dat")));
    EXPECT_TRUE(settings.contains(enciphered.toUtf8()));
    EXPECT_FALSE(settings.contains(secret.toUtf8()));
}

namespace {
// An application folder with one account and one character read from the sheet fixtures.
QString characterFolder(const QTemporaryDir &dir)
{
    // mkpath comes first, because QFile::copy makes no folders. The sheets are named after the
    // character ID, and the same 90000002 stands in the character section, which ties the name Tor
    // Vorn to its files; the account lists the character by name. Some callers append sections to
    // these settings, or move the training's end, 03/03/2008 14:30:00, before their first run.
    QDir(dir.path()).mkpath(QStringLiteral("XML"));
    QFile::copy(testDataPath(QStringLiteral("sheets/vorn.xml")), dir.filePath(QStringLiteral("XML/90000002.xml")));
    QFile::copy(testDataPath(QStringLiteral("sheets/vorn.training.xml")),
                dir.filePath(QStringLiteral("XML/90000002.training.xml")));
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                   "[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n");
    // Just the path is handed out, so dir has to outlive the runs that use it.
    return dir.path();
}
} // namespace

TEST(CommandLine, characterAndQueueCommands_workOnStoredCharacters)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    Result list = run({QStringLiteral("--appdir"), app, QStringLiteral("character"), QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    // The row is split at tabs, as the name itself holds a blank. The first three fields are name,
    // ID and account.
    const QStringList fields = list.out.split(QLatin1Char('\n')).first().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 6) << list.out.toStdString();
    EXPECT_EQ(fields.mid(0, 3), (QStringList{QStringLiteral("Tor Vorn"), QStringLiteral("90000002"),
                                             QStringLiteral("pilot")}));

    const QString plan = dir.filePath(QStringLiteral("plan.qf"));
    // A plan line is position#skill=from-to, so 0-3 asks for levels 1 to 3.
    writeFileBytes(plan, "#:SKILLQUEUE\n0#Motion Prediction=0-3\n1#Navigation=0-2\n");
    Result imported = run({QStringLiteral("--appdir"), app, QStringLiteral("queue"), QStringLiteral("import"),
                           QStringLiteral("Tor Vorn"), plan});
    // Import prints its result as a number: 0 for a plan that was taken over, and 602 further down
    // for a file without the #:SKILLQUEUE heading.
    EXPECT_EQ(imported.out.trimmed(), QStringLiteral("0"));

    // Saved at shutdown, so the next run shows it, with the prerequisite inserted in front.
    Result shown = run({QStringLiteral("--appdir"), app, QStringLiteral("queue"), QStringLiteral("show"),
                        QStringLiteral("Tor Vorn")});
    EXPECT_EQ(shown.exitCode, 0);
    const QStringList rows = shown.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four rows at the least: the helper step, the two planned skills and the total line. The
    // check is fatal, because the ones after it index the rows.
    ASSERT_GE(rows.size(), 4) << shown.out.toStdString();
    EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("Gunnery\t"))) << "helper step first";
    EXPECT_TRUE(rows.at(1).startsWith(QStringLiteral("Motion Prediction\tIII\t")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("total: ")));

    const QString out = dir.filePath(QStringLiteral("out.qf"));
    EXPECT_EQ(run({QStringLiteral("--appdir"), app, QStringLiteral("queue"), QStringLiteral("export"),
                   QStringLiteral("Tor Vorn"), out})
                  .exitCode,
              0);
    // The export gives back the range as it was planned, 0-3. The helper step shown by queue show
    // is worked out by the program and has no line in the file.
    const QByteArray exported = readFileBytes(out);
    EXPECT_TRUE(exported.startsWith("#:SKILLQUEUE\n"));
    EXPECT_TRUE(exported.contains("Motion Prediction=0-3"));
    EXPECT_FALSE(exported.contains("Gunnery")) << "helper steps are not saved";

    writeFileBytes(plan, "not a queue\n");
    Result refused = run({QStringLiteral("--appdir"), app, QStringLiteral("queue"), QStringLiteral("import"),
                          QStringLiteral("Tor Vorn"), plan});
    EXPECT_EQ(refused.out.trimmed(), QStringLiteral("602"));
    EXPECT_EQ(run({QStringLiteral("--appdir"), app, QStringLiteral("queue"), QStringLiteral("show"),
                   QStringLiteral("Nobody")})
                  .exitCode,
              1);
}

TEST(CommandLine, queueAdvise_printsTheLearningStepsAndAppliesThem)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    const auto command = [&](const QStringList &words) {
        return run(QStringList{QStringLiteral("--appdir"), app} + words);
    };
    const QString plan = dir.filePath(QStringLiteral("plan.qf"));
    writeFileBytes(plan, "#:SKILLQUEUE\n0#Gunnery=0-5\n1#Motion Prediction=0-5\n2#Navigation=0-5\n3#Mechanics=0-5\n"
                         "4#Hull Upgrades=0-5\n");
    ASSERT_EQ(command({QStringLiteral("queue"), QStringLiteral("import"), QStringLiteral("Tor Vorn"), plan}).exitCode, 0);

    // Seconds from now until a "dd/mm/yyyy hh:nn:ss" line of the advice.
    const auto secondsUntil = [](const QString &line) {
        // section splits at a colon followed by a blank, so the colons inside the time stay whole.
        // fromString reads the result as local time, like the clock it is compared with.
        return QDateTime::currentDateTime().secsTo(
            QDateTime::fromString(line.section(QStringLiteral(": "), 1), QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    };
    // The folder has one character, so the health output is a single row whose field 2 holds the
    // seconds left. value gives an empty text for a row that is too short, which toLongLong turns
    // into 0.
    const auto healthSeconds = [&] {
        const QStringList fields = command({QStringLiteral("queue"), QStringLiteral("health")}).out.trimmed().split(u'\t');
        return fields.value(2).toLongLong();
    };
    const qint64 before = healthSeconds();
    const Result advice = command({QStringLiteral("queue"), QStringLiteral("advise"), QStringLiteral("Tor Vorn")});
    ASSERT_EQ(advice.exitCode, 0) << advice.err.toStdString();
    QStringList lines = advice.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4) << "months of training: learning pays";
    // Three closing lines follow the steps: the end before, the end after and the time saved. Of n
    // lines n - 3 are therefore steps, and the check above makes that at least one.
    const QStringList steps = lines.mid(0, lines.size() - 3);
    for (const QString &step : steps) {
        const QStringList f = step.split(u'\t');
        ASSERT_EQ(f.size(), 3) << step.toStdString();
        // A step raises one skill by one level: field 1 is the level before it and field 2 the
        // level after it, such as 3 and 4.
        EXPECT_EQ(f.at(2).toInt(), f.at(1).toInt() + 1) << step.toStdString();
    }
    // The two sides count from different moments, as each command is a process of its own started
    // a little later, so a drift of up to 5 seconds is accepted. The comparison after --apply
    // allows the same.
    EXPECT_NEAR(double(secondsUntil(lines.at(lines.size() - 3))), double(before), 5);
    const qint64 after = secondsUntil(lines.at(lines.size() - 2));
    EXPECT_LT(after, before);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("saved: ")));

    // Applied and saved: the queue starts with the steps and ends when the advice said.
    const Result applied =
        command({QStringLiteral("queue"), QStringLiteral("advise"), QStringLiteral("Tor Vorn"), QStringLiteral("--apply")});
    // The first call only gave advice and left the queue alone, so the call with --apply must
    // arrive at the same steps before it puts them in.
    EXPECT_EQ(applied.out.split(u'\n', Qt::SkipEmptyParts).mid(0, steps.size()), steps);
    EXPECT_NEAR(double(healthSeconds()), double(after), 5);
    const QStringList rows = command({QStringLiteral("queue"), QStringLiteral("show"), QStringLiteral("Tor Vorn")})
                                 .out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), steps.size());
    EXPECT_TRUE(rows.at(0).startsWith(steps.at(0).section(u'\t', 0, 0) + u'\t')) << rows.at(0).toStdString();

    // Nothing more to gain; a name that is no character fails.
    lines = command({QStringLiteral("queue"), QStringLiteral("advise"), QStringLiteral("Tor Vorn")})
                .out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // With no step left both end lines carry the same time, so the after line with its one word
    // changed must equal the before line. A copy is made because replace alters the string it is
    // called on.
    EXPECT_EQ(lines.at(0), QString(lines.at(1)).replace(QStringLiteral("after"), QStringLiteral("before")));
    EXPECT_EQ(lines.at(2), QStringLiteral("saved: 0s"));
    EXPECT_EQ(command({QStringLiteral("queue"), QStringLiteral("advise"), QStringLiteral("Nobody")}).exitCode, 1);
    EXPECT_EQ(command({QStringLiteral("queue"), QStringLiteral("advise"), QStringLiteral("Tor Vorn"), QStringLiteral("--now")})
                  .exitCode,
              2);
}

TEST(CommandLine, queueRunningOutRule_mailsWhenTheQueueEndsHeadless)
{
    SmtpPeer smtp;
    ASSERT_GT(smtp.port(), 0);
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    // The training ends a few seconds into the run, with nothing queued after it.
    const QString training = dir.filePath(QStringLiteral("XML/90000002.training.xml"));
    // The sheet's times are in UTC, so the end is taken from the UTC clock. It lies 4 seconds
    // after this line and not after program start: start-up has to fit into that time, or the
    // training is already over when the sheet is read. The 9 seconds of --run-for then leave about
    // 5 for noticing the end and sending the mail.
    const QByteArray end =
        QDateTime::currentDateTimeUtc().addSecs(4).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
    writeFileBytes(training, readFileBytes(training).replace("03/03/2008 14:30:00", end));
    QFile settings(dir.filePath(QStringLiteral("settings.dat")));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    // The file is opened for appending, because the account and character sections from
    // characterFolder must stay. The rule's fields are enabled, event, kind, offset in seconds,
    // characters and address; the empty character list does not hold it back from Tor Vorn.
    settings.write("[SMTP]\nhost=127.0.0.1\nport=" + QByteArray::number(smtp.port()) +
                   "\n[action]\n0=1,queueend,email,0,[],pilot@example.net\n");
    // close writes out what QFile still buffers. Without it the program could start on a file that
    // lacks the rule.
    settings.close();

    const Result r = run({QStringLiteral("--appdir"), app, QStringLiteral("--headless"), QStringLiteral("--run-for"),
                          QStringLiteral("9")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Exactly one mail: the queue stays empty for the rest of the run, and the rule must not fire
    // again during that time.
    ASSERT_EQ(smtp.messages().size(), 1);
    const QJsonObject mail = smtp.messages().first();
    EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
              QStringLiteral("Skill Queue Running Out"));
    EXPECT_TRUE(mail[QStringLiteral("text")].toString().startsWith(
        QStringLiteral("\r\ncharacter: Tor Vorn\r\nskill in training: NONE\r\nskill queue complete!\r\n")))
        << mail[QStringLiteral("text")].toString().toStdString();
}

TEST(CommandLine, characterShow_printsThePropertyRows)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    // A training that ends long after any clock this runs under.
    const QString training = dir.filePath(QStringLiteral("XML/90000002.training.xml"));
    writeFileBytes(training, readFileBytes(training).replace("03/03/2008 14:30:00", "03/03/2099 14:30:00"));
    Result shown = run({QStringLiteral("--appdir"), app, QStringLiteral("character"), QStringLiteral("show"),
                        QStringLiteral("Tor Vorn")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    QStringList properties;
    // The order of the rows is kept in properties, because a QHash has none. A name that comes
    // more than once, as warning may, leaves just its last row here.
    QHash<QString, QStringList> rows;
    for (const QString &line : shown.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        properties << fields.at(0);
        rows.insert(fields.at(0), fields);
    }
    // The number of warnings is not fixed, so they are taken out before the list and its order are
    // compared.
    properties.removeAll(QStringLiteral("warning"));
    EXPECT_EQ(properties,
              (QStringList{"name", "account", "corporation", "intelligence", "perception", "charisma", "willpower",
                           "memory", "learning", "ISK", "skillpoints", "clone", "currently training", "training left",
                           "training complete", "last XML update", "origin", "type", "skill cache expiration",
                           "training cache expiration", "implant cache expiration"}));
    EXPECT_EQ(rows.value(QStringLiteral("name")).at(1), QStringLiteral("Tor Vorn"));
    EXPECT_EQ(rows.value(QStringLiteral("account")).at(1), QStringLiteral("pilot"));
    EXPECT_EQ(rows.value(QStringLiteral("ISK")).at(1), QStringLiteral("250,000"));
    EXPECT_EQ(rows.value(QStringLiteral("clone")).at(1), QStringLiteral("please set clone info"));
    EXPECT_EQ(rows.value(QStringLiteral("origin")).at(1), QStringLiteral("from file"));
    EXPECT_NE(rows.value(QStringLiteral("currently training")).at(1), QStringLiteral("no skill in training"));
    EXPECT_TRUE(rows.value(QStringLiteral("training left")).at(1).contains(QStringLiteral(" days, ")))
        << "one training tick ran";
    EXPECT_TRUE(rows.value(QStringLiteral("training complete")).at(1).contains(QStringLiteral("/2099 ")));

    Result nobody = run({QStringLiteral("--appdir"), app, QStringLiteral("character"), QStringLiteral("show"),
                         QStringLiteral("Nobody")});
    EXPECT_EQ(nobody.exitCode, 1);
    EXPECT_TRUE(nobody.out.isEmpty());
}

TEST(CommandLine, scheduleShow_printsTheRowsAndKeepsWhatItCannotRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("schedule.bfs"));
    // A record is a heading line, then title, start, end, kind, unit, colour, a flag and a line
    // with one blank, each ended by CR LF. Times are year to second without separators, so
    // 20080304193000 is 04/03/2008 19:30. The records are out of date order on purpose of the
    // sorting check, and the last has an x where the colour number belongs.
    TSecure().WriteFile(
        QStringLiteral("#:agenda item\r\nfleet op, \u00e9t\u00e9\r\n20080304193000\r\n20080304220000\r\nonce\r\nday\r\n255\r\n1\r\n \r\n"
                       "#:agenda item\r\nsleep\r\n20080301230000\r\n20080302070000\r\nperiodical\r\nday\r\n255\r\n1\r\n \r\n"
                       "#:agenda item\r\nwork\r\n20080303090000\r\n20080303170000\r\nperiodical\r\nworkday\r\n1\r\n0\r\n \r\n"
                       "#:agenda item\r\ngym\r\n20080306180000\r\n20080306193000\r\nperiodical\r\nweek\r\nx\r\n1\r\n \r\n"),
        file);
    Result shown = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("schedule"), QStringLiteral("show")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // The rows come sorted by start, 1, 3, 4 and 6 March, and not in file order. The way a time is
    // shown follows from the repetition: a daily item has just the hour, a workday or weekly one
    // the weekday before it, and a single one the full date. 3 March 2008 was a Monday, hence
    // Monday @ 09:00.
    EXPECT_EQ(shown.out, QStringLiteral("sleep\t23:00\t07:00\tevery day, starting at 01/03/2008\n"
                                        "work\tMonday @ 09:00\tMonday @ 17:00\tevery workday, starting at 03/03/2008\n"
                                        "fleet op, \u00e9t\u00e9\t04/03/2008 19:30\t04/03/2008 22:00\tonce\n"
                                        "gym\tThursday @ 18:00\tThursday @ 19:30\tevery week, starting at 06/03/2008\n"));
    // Saved again at shutdown, with the unreadable colour as the default.
    EXPECT_TRUE(TSecure().ReadFile(file).contains(QStringLiteral("gym\r\n20080306180000\r\n20080306193000\r\nperiodical\r\nweek\r\n16759260\r\n")));

    // A file enciphered with another passphrase shows nothing and is left as it was.
    TSecure(QStringLiteral("not ours")).WriteFile(QStringLiteral("#:agenda item\r\nx\r\n0\r\n0\r\nonce\r\nday\r\n1\r\n1\r\n \r\n"), file);
    // The bytes are taken before the run. As the schedule is normally saved at shutdown, the
    // comparison shows that this saving is left out for a file that could not be read; otherwise
    // the empty list would replace its contents.
    const QByteArray foreign = readFileBytes(file);
    Result unreadable = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("schedule"), QStringLiteral("show")});
    EXPECT_EQ(unreadable.exitCode, 0);
    EXPECT_TRUE(unreadable.out.isEmpty());
    EXPECT_EQ(readFileBytes(file), foreign);
}

TEST(CommandLine, serverProbe_printsTheStatusPortsState)
{
    GameSiteProcess site(QStringLiteral(SKW_GAMESITE), QStringLiteral(SKW_GAMESITE_EXAMPLE),
                         {QStringLiteral("--status"), QStringLiteral("up"), QStringLiteral("--players"),
                          QStringLiteral("1234")});
    // The status address is asked for only once the site runs, so the settings are written after
    // this check.
    ASSERT_TRUE(site.running());
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                   "[servers]\nstatus=" + site.statusAddress().toUtf8() + "\n");
    Result up = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("server"), QStringLiteral("probe")});
    EXPECT_EQ(up.exitCode, 0);
    EXPECT_TRUE(up.out.contains(QStringLiteral("1234"))) << up.out.toStdString();

    // Nothing is expected to listen on port 1 of loopback, so the connection is refused. A server
    // that is down is an answer like any other and is printed on stdout.
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), "[servers]\nstatus=127.0.0.1:1\n");
    Result down = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("server"), QStringLiteral("probe")});
    EXPECT_EQ(down.out.trimmed(), QStringLiteral("server down"));
}

TEST(CommandLine, update_fetchesEveryAccountFromTheSite)
{
    GameSiteProcess site(QStringLiteral(SKW_GAMESITE), QStringLiteral(SKW_GAMESITE_EXAMPLE));
    ASSERT_TRUE(site.running());
    QTemporaryDir dir;
    // Two accounts on the same site, of which newbie has a password that differs from the one
    // given to pilot and named for what it is. The %d in the portrait address is left for the
    // program: the bytes are joined and not formatted, so it reaches the file as it stands.
    const QByteArray settings = "[servers]\nsite=" + site.site().toUtf8() + "\nportrait=" + site.site().toUtf8() +
                                "/serv.asp?s=64&c=%d\n[accounts]\npilot=1,0," +
                                TSecure().Encipher(QStringLiteral("hunter2")).toUtf8() + "\nnewbie=1,0," +
                                TSecure().Encipher(QStringLiteral("wrong")).toUtf8() + "\n";
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), settings);
    Result r = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("update")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per account, in the order of the settings. Trouble with the login of newbie neither
    // stops the update nor changes the code 0, and the account still gets its line.
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("pilot\t")));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("newbie\t")));

    // Both characters of the example account are stored, stamped, and listed afterwards.
    for (const char *file : {"XML/90211436.xml", "XML/90211436.training.xml", "XML/90211437.xml"}) {
        const QByteArray xml = readFileBytes(dir.filePath(QString::fromLatin1(file)));
        EXPECT_TRUE(xml.contains("characterManager")) << file;
    }
    // The settings named no character, so a new process can list Kaelen Vosk only if update saved
    // both the sheets and the link from account to character.
    Result list = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("character"), QStringLiteral("list")});
    EXPECT_TRUE(list.out.contains(QStringLiteral("Kaelen Vosk\t90211436\tpilot"))) << list.out.toStdString();
    // Passwords stay enciphered in the settings and out of every log.
    const QDir logs(dir.filePath(QStringLiteral("logs")));
    for (const QString &log : logs.entryList({QStringLiteral("*.log")}, QDir::Files))
        EXPECT_FALSE(readFileBytes(logs.filePath(log)).contains("hunter2")) << log.toStdString();
    EXPECT_FALSE(readFileBytes(dir.filePath(QStringLiteral("settings.dat"))).contains("hunter2"));
}

TEST(CommandLine, mailTest_sendsTheTestReminderAndPrintsTheBoxText)
{
    // Both peers are set up with a login, so the first case works only if the program deciphers
    // the stored passwords and sends them. The SMTP peer is shared by all cases and gathers their
    // mails.
    SmtpPeer smtp(QStringLiteral("mailer:s3cret"));
    Pop3Peer pop({QStringLiteral("alice:popsecret")});
    ASSERT_GT(smtp.port(), 0);
    ASSERT_TRUE(pop.ready());
    const TSecure cipher;
    // smtpSection is the text below the [SMTP] heading, and delivered tells whether the peer's
    // mail count must grow by one.
    struct Case {
        const char *name;
        QByteArray smtpSection;
        int exitCode;
        QString out;
        bool delivered;
    };
    const QByteArray server = "host=127.0.0.1\nport=" + QByteArray::number(smtp.port()) + "\n";
    const QByteArray login = "loginrequired=1\nusername=mailer\npassword=" + cipher.Encipher(QStringLiteral("s3cret")).toUtf8() + "\n";
    // popPass is left out here, so that a case can add the right or the wrong one.
    const QByteArray popLogin = "authenticatePop=1\npopUser=alice\npopPort=" + QByteArray::number(pop.port) + "\n";
    // With authenticatePop set, the POP3 login comes before the mail. The second case has a
    // correct SMTP login and still delivers nothing, which shows that a refused POP3 login stops
    // the send.
    const QList<Case> cases{
        {"login and POP3 first", server + login + popLogin + "popPass=" + cipher.Encipher(QStringLiteral("popsecret")).toUtf8() + "\n",
         0, QStringLiteral("send succesful"), true},
        {"POP3 refused", server + login + popLogin + "popPass=" + cipher.Encipher(QStringLiteral("wrong")).toUtf8() + "\n",
         1, QStringLiteral("send error: POP3 authentication failed"), false},
        // A stored password without the login switch is not used: the server refuses the mail.
        {"login switched off", server + "loginrequired=0\nusername=mailer\npassword=" + cipher.Encipher(QStringLiteral("s3cret")).toUtf8() + "\n",
         1, QStringLiteral("send error: "), false},
        {"nothing listens", "host=127.0.0.1\nport=" + QByteArray::number(unusedLoopbackPort()) + "\n", 1,
         QStringLiteral("send error: "), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), "[SMTP]\n" + c.smtpSection);
        // The count up to now, since the peer still holds the mails of earlier cases.
        const int before = int(smtp.messages().size());
        const Result r = run({QStringLiteral("--appdir"), dir.path(), QStringLiteral("mail"), QStringLiteral("test"),
                              QStringLiteral("pilot@example.net")});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        const QString printed = r.out.trimmed();
        // A text ending in ": " stands for any error text after it.
        const bool open = c.out.endsWith(QStringLiteral(": "));
        EXPECT_TRUE(open ? printed.startsWith(c.out) && printed.size() > c.out.size() : printed == c.out)
            << printed.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("s3cret")) || r.err.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(appLogText(dir.path()).contains(QStringLiteral("s3cret")));
        const QList<QJsonObject> messages = smtp.messages();
        ASSERT_EQ(messages.size(), before + (c.delivered ? 1 : 0));
        // No mail was added, so last would give one from an earlier case or find the list empty.
        if (!c.delivered)
            continue;
        const QJsonObject m = messages.last();
        EXPECT_EQ(m[QStringLiteral("from_name")].toString(), QStringLiteral("Skillwright"));
        EXPECT_EQ(m[QStringLiteral("from_address")].toString(), QStringLiteral("no-reply@skillwright.invalid"));
        EXPECT_EQ(m[QStringLiteral("login")].toString(), QStringLiteral("mailer"));
        EXPECT_EQ(m[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
                  QStringLiteral("Skill Training Reminder"));
        EXPECT_EQ(m[QStringLiteral("text")].toString(), QStringLiteral("\r\nno character data available\r\n"));
    }
}

TEST(CommandLine, actionListAndTest_showTheRulesAndWhatTheirTestShows)
{
    SmtpPeer smtp;
    ASSERT_GT(smtp.port(), 0);
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("done.wav"));
    // Four bytes are enough, as the test of rule 2 just prints the path of a file that exists.
    // Rule 3 names one that is missing.
    writeFileBytes(sound, "RIFF");
    // The fields are enabled, event, kind, offset in seconds, characters in brackets and target.
    // The target runs to the end of the line with its commas and brackets, as rule 1 shows. Rule 4
    // has an event the program does not know, and an offset that is no number.
    writeFileBytes(dir.filePath(QStringLiteral("settings.dat")),
                   "[SMTP]\nhost=127.0.0.1\nport=" + QByteArray::number(smtp.port()) +
                       "\n[action]\n"
                       "0=1,skill,email,-900,[Nobody Here],pilot@example.net\n"
                       "1=0,serverdown,message,0,[],Down, again [really]\n"
                       "2=1,skill,sound,120,[]," + sound.toUtf8() + "\n"
                       "3=1,skill,sound,0,[],/nowhere/gone.wav\n"
                       "4=1,comet,shout,soon,[],\n");
    const QStringList appDir{QStringLiteral("--appdir"), dir.path()};
    const Result list = run(appDir + QStringList{QStringLiteral("action"), QStringLiteral("list")});
    EXPECT_EQ(list.exitCode, 0);
    // The offset is turned into minutes: -900 / 60 is 15 minutes before, 120 / 60 is 2 minutes
    // after, and 0 is upon completion. A disabled rule is listed too, with 0 in the second column,
    // and the unknown one is printed as it was read.
    EXPECT_EQ(list.out, QStringLiteral("0\t1\twith skill, send email 15 minutes before completion\n"
                                       "1\t0\ton server down display message \n"
                                       "2\t1\twith skill, play sound 2 minutes after completion\n"
                                       "3\t1\twith skill, play sound upon completion\n"
                                       "4\t1\trule of a newer version: comet,shout,soon,[],\n"));
    EXPECT_TRUE(appLogText(dir.path()).contains(QStringLiteral("5 actions loaded")));

    struct Case {
        const char *index;
        int exitCode;
        QString out;
    };
    // The index is the one from the list. A disabled rule can be tested as well, and a missing
    // sound file is a result with code 0. Code 1 is for the unknown rule 4, for 5, which is past
    // the end of five rules counted from 0, and for a text that is no number.
    const QList<Case> cases{
        {"0", 0, QStringLiteral("send succesful\n")},
        {"1", 0, QStringLiteral("Server Down\nDown, again [really]\nno additional information available\n")},
        {"2", 0, sound + QLatin1Char('\n')},
        {"3", 0, QStringLiteral("no sound file\n")},
        {"4", 1, QString()},
        {"5", 1, QString()},
        {"x", 1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const Result r = run(appDir + QStringList{QStringLiteral("action"), QStringLiteral("test"), QLatin1String(c.index)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
    }
    // Rule 0 is the only one tested that mails, so one message in total shows that neither the
    // other tests nor the loading of the rules sent anything.
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages().first()[QStringLiteral("text")].toString(),
              QStringLiteral("\r\nno character data available\r\n"));
    // A test logs nothing; the rules are saved back renumbered, the unknown character dropped, the
    // rule of an unknown event as it was.
    const QString settings = QString::fromUtf8(readFileBytes(dir.filePath(QStringLiteral("settings.dat"))));
    // The character list is now empty but its brackets stay, so the address behind it keeps its
    // place in the line.
    EXPECT_TRUE(settings.contains(QStringLiteral("0=1,skill,email,-900,[],pilot@example.net\n")));
    EXPECT_TRUE(settings.contains(QStringLiteral("4=1,comet,shout,soon,[],\n")));
}

TEST(CommandLine, offlineEditsAndDocuments_workOnTheStoredSheet)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    const QString training = dir.filePath(QStringLiteral("XML/90000002.training.xml"));
    // The end is moved to 2099, so that Caldari Frigate is still in training when the test asks to
    // change it.
    writeFileBytes(training, readFileBytes(training).replace("03/03/2008 14:30:00", "03/03/2099 14:30:00"));
    const auto cli = [&app](QStringList args) {
        // prepend builds the line back to front: the folder goes in first, then --appdir before
        // it.
        args.prepend(app);
        args.prepend(QStringLiteral("--appdir"));
        return run(args);
    };
    const QString vorn = QStringLiteral("Tor Vorn");

    Result set = cli({"skill", "set", vorn, "Gunnery", "3"});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    // Without a number of points the level's own value is used: 250 * 32 = 8000 for level 3 at
    // rank 1, by the same growth as in the table of skillpoints.
    EXPECT_EQ(set.out, u"Gunnery\t3\t8000\n");
    EXPECT_TRUE(readFileBytes(dir.filePath(QStringLiteral("XML/90000002.xml"))).contains("typeName=\"Gunnery\""));
    Result refused = cli({"skill", "set", vorn, "Caldari Frigate", "3"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.trimmed(), u"you can not change the properties for the currently training skill");
    // Level 6 is outside the range and so wrong usage, code 2, while the refusal before it is a
    // well-formed command that the data does not allow, code 1.
    EXPECT_EQ(cli({"skill", "set", vorn, "Gunnery", "6"}).exitCode, 2);

    // Here the points are given: 250 * 1,024 = 256,000, the full level 5 at rank 1. The skill is
    // then complete, which is why the train command that follows must refuse it.
    EXPECT_EQ(cli({"skill", "set", vorn, "Spaceship Command", "5", "256000"}).out, u"Spaceship Command\t5\t256000\n");
    Result done = cli({"skill", "train", vorn, "Spaceship Command"});
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_EQ(done.err.trimmed(), u"this skill has already been trained to level 5");
    Result train = cli({"skill", "train", vorn, "Navigation"});
    EXPECT_EQ(train.exitCode, 0) << train.err.toStdString();
    EXPECT_TRUE(train.out.startsWith(u"<character><name>Tor Vorn</name><ID>90000002</ID><training><skillName>Navigation"
                                     "</skillName><rank>1</rank><spStart>0</spStart><done>"))
        << train.out.toStdString();
    // The new training goes into the sheet that held the one from the fixture and is marked there
    // as manual.
    EXPECT_TRUE(readFileBytes(training).contains("<info>manual skill training</info>"));
    Result removed = cli({"skill", "remove", vorn, "Gunnery"});
    EXPECT_EQ(removed.out, u"Gunnery\tnot trained\n");
    // The set command above had put this name into the sheet, so its absence now is the work of
    // remove.
    EXPECT_FALSE(readFileBytes(dir.filePath(QStringLiteral("XML/90000002.xml"))).contains("Gunnery"));

    Result exported = cli({"character", "export", vorn});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // No target was named, so the file goes to the folder export below the application folder,
    // which the test itself has not made.
    EXPECT_EQ(exported.out.trimmed(), QDir(dir.filePath(QStringLiteral("export"))).absoluteFilePath("Tor Vorn.xml"));
    EXPECT_TRUE(readFileBytes(exported.out.trimmed()).startsWith("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\r\n"
                                                                 "<character>\r\n  <control>SW2004</control>\r\n"));
    const QString archive = dir.filePath(QStringLiteral("vorn.tar"));
    EXPECT_EQ(cli({"character", "snapshot", vorn, archive}).exitCode, 0);
    // Member names can be found in the raw bytes of a tar. A target in a folder that does not
    // exist fails with code 1.
    EXPECT_TRUE(readFileBytes(archive).contains("90000002.training.xml"));
    EXPECT_EQ(cli({"character", "snapshot", vorn, dir.filePath(QStringLiteral("none/vorn.tar"))}).exitCode, 1);

    Result queue = cli({"export", "render", "queue", "text", vorn});
    EXPECT_EQ(queue.exitCode, 0);
    EXPECT_TRUE(queue.out.startsWith(u"QUEUED SKILLS\r\n \r\ncharacter: Tor Vorn\r\n")) << queue.out.toStdString();
    Result html = cli({"export", "render", "skillcat", "html", vorn});
    EXPECT_TRUE(html.out.contains(u"<link rel=\"stylesheet\" href=\"export.css\" type=\"text/css\" />"));
    EXPECT_TRUE(html.out.contains(u"<h1>Skills Sorted by Category</h1>"));
    // Unknown names are passed over: beside Tor Vorn, Nobody leaves no trace in the output, and
    // alone it gives an empty one. Naming no character at all is wrong usage, code 2, and so is an
    // unknown content such as pie.
    Result data = cli({"export", "render", "jskwrit", "none", "Nobody", vorn});
    EXPECT_TRUE(data.out.contains(u"\r\n<character><name>Tor Vorn</name>"));
    EXPECT_FALSE(data.out.contains(u"Nobody"));
    EXPECT_EQ(cli({"export", "render", "queue", "text", "Nobody"}).out, QString());
    Result image = cli({"export", "render", "spgraph", "none", vorn});
    EXPECT_EQ(image.exitCode, 1);
    EXPECT_EQ(image.err.trimmed(), u"image file not available");
    EXPECT_EQ(cli({"export", "render", "pie", "text", vorn}).exitCode, 2);
    EXPECT_EQ(cli({"export", "render", "queue", "text"}).exitCode, 2);
}

TEST(CommandLine, exportJobs_deliverToFolderFtpAndMail)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    QTemporaryDir ftpRoot;
    // home is given to the FTP peer as its root, and the job's folder pub is looked up below it,
    // so both are made before the upload.
    QDir(ftpRoot.path()).mkpath(QStringLiteral("home/pub"));
    FtpPeer ftp(ftpRoot.filePath(QStringLiteral("home")), QStringLiteral("bob:pw"));
    SmtpPeer smtp;
    ASSERT_GT(ftp.port(), 0);
    ASSERT_GT(smtp.port(), 0);
    QDir(app).mkpath(QStringLiteral("out"));
    const TSecure cipher;
    // Each job opens with #:newitem. The three with minutes=0 run on export trigger, while the
    // last has another value and does not. The enciphered password and the folder go in with one
    // arg call, which fills %2 and both places of %3 in a single pass, so a percent sign in the
    // enciphered text cannot be taken for a placeholder.
    const QString jobs = QStringLiteral(
        "#:newitem\r\nname=to ftp\r\nactive=1\r\nlocation=ftp\r\ncontent=queue\r\nformat=html\r\nminutes=0\r\n"
        "weekday=-1\r\ntime=-1\r\nhost=127.0.0.1\r\nport=%1\r\npassive=1\r\nuser=bob\r\npass=%2\r\nfolder=pub\r\n"
        "timestamp=0\r\nmergefiles=0\r\nproxy=0\r\ncharacters=Tor Vorn\r\n"
        "#:newitem\r\nname=to mail\r\nactive=1\r\nlocation=email\r\ncontent=skillcat\r\nformat=text\r\nminutes=0\r\n"
        "weekday=-1\r\ntime=-1\r\nemailaddress=pilot@example.net\r\ntimestamp=0\r\nmergefiles=0\r\nproxy=0\r\n"
        "characters=Tor Vorn\r\n"
        "#:newitem\r\nname=snapshots\r\nactive=1\r\nlocation=local\r\ncontent=snapshot\r\nformat=none\r\nminutes=0\r\n"
        "weekday=-1\r\ntime=-1\r\nfolder=%3\r\ntimestamp=0\r\nmergefiles=0\r\nproxy=0\r\ncharacters=Tor Vorn,Nobody\r\n"
        "#:newitem\r\nname=not chosen\r\nactive=1\r\nlocation=local\r\ncontent=qf\r\nformat=none\r\nminutes=2000\r\n"
        "weekday=-1\r\ntime=-1\r\nfolder=%3\r\ntimestamp=0\r\nmergefiles=0\r\nproxy=0\r\ncharacters=Tor Vorn\r\n")
                             .arg(ftp.port())
                             .arg(cipher.Encipher(QStringLiteral("pw")), QDir(app).filePath(QStringLiteral("out")));
    cipher.WriteFile(jobs, QDir(app).filePath(QStringLiteral("exports.bfs")));
    QFile settings(QDir(app).filePath(QStringLiteral("settings.dat")));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    // FTPNoSpaces turns the blank of the remote name into an underscore: the server gets
    // skillQueue.Tor_Vorn.html, while the mail attachment and the local file keep Tor Vorn.
    settings.write("[SMTP]\nhost=127.0.0.1\nport=" + QByteArray::number(smtp.port()) +
                   "\n[export]\nFTPNoSpaces=1\n");
    settings.close();
    const auto cli = [&app](QStringList args) {
        args.prepend(app);
        args.prepend(QStringLiteral("--appdir"));
        return run(args);
    };

    const Result list = cli({QStringLiteral("export"), QStringLiteral("list")});
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("to ftp\t1\tftp\tqueue\thtml\t0\t"))) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("not chosen\t1\tlocal\tqf\tnone\t2000\t")));

    const Result trigger = cli({QStringLiteral("export"), QStringLiteral("trigger")});
    EXPECT_EQ(trigger.exitCode, 0);
    const QStringList lines = trigger.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three lines for four jobs: the last one does not run, and the unknown Nobody in the snapshot
    // job adds no line of its own.
    ASSERT_EQ(lines.size(), 3) << trigger.out.toStdString();
    EXPECT_TRUE(trigger.out.contains(QStringLiteral("[export] export completed: \"to ftp\" for Tor Vorn")));
    EXPECT_TRUE(trigger.out.contains(QStringLiteral("[export] export completed: \"to mail\" for Tor Vorn")));
    EXPECT_TRUE(trigger.out.contains(QStringLiteral("[export] export completed: \"snapshots\" for Tor Vorn")));

    const QByteArray uploaded = readFileBytes(ftpRoot.filePath(QStringLiteral("home/pub/skillQueue.Tor_Vorn.html")));
    EXPECT_TRUE(uploaded.contains("<html") || uploaded.contains("<HTML")) << uploaded.left(200).toStdString();
    ASSERT_EQ(smtp.messages().size(), 1);
    const QJsonObject mail = smtp.messages().first();
    EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("Subject")].toString(),
              QStringLiteral("Skillwright export: catSkills.Tor Vorn.txt"));
    const QJsonArray parts = mail[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("catSkills.Tor Vorn.txt"));
    EXPECT_TRUE(QFile::exists(QDir(app).filePath(QStringLiteral("out/Tor Vorn.snap.tar"))));
    // The unknown frequency ran neither way; nothing temporary is left in the program's folder.
    EXPECT_FALSE(QFile::exists(QDir(app).filePath(QStringLiteral("out/Tor Vorn.qf"))));
    EXPECT_TRUE(QDir(app).entryList({QStringLiteral("*.TMP"), QStringLiteral("*.tar"), QStringLiteral("*.txt")},
                                    QDir::Files)
                    .isEmpty());

    // run takes one job by its name, and an unknown name fails with code 1. The text is compared
    // whole, so its two blanks and the spelling of succesful have to match the program.
    const Result test = cli({QStringLiteral("export"), QStringLiteral("run"), QStringLiteral("to ftp")});
    EXPECT_EQ(test.exitCode, 0);
    EXPECT_EQ(test.out, QStringLiteral("test of export \"to ftp\"  succesful\n"));
    const Result missing = cli({QStringLiteral("export"), QStringLiteral("run"), QStringLiteral("no such job")});
    EXPECT_EQ(missing.exitCode, 1);
}

namespace {
// A site of the maker's files (and the message of the day) with no accounts, and an application folder
// pointed at it.
struct MakerSite {
    MakerSite()
    {
        // The accounts file is written before the site starts on the folder. The settings come
        // last, because they need the site's address and status port.
        writeFileBytes(siteDir.filePath(QStringLiteral("accounts.ini")), "");
        site = std::make_unique<GameSiteProcess>(QStringLiteral(SKW_GAMESITE), siteDir.path());
        settings();
    }
    void serve(const char *name, const QByteArray &text) const
    {
        // The site picks up a changed file while it runs, so a test can serve a new text between
        // two commands.
        writeFileBytes(siteDir.filePath(QString::fromLatin1(name)), text);
    }
    // Keys of the sections application and update, and further sections.
    void settings(const QString &application = {}, const QString &update = {}, const QString &more = {}) const
    {
        // Each call writes the whole file, so values the program has saved since, such as
        // infoXMLversion, are lost. The first three strings go in together, then the port, then
        // more. As every arg call searches the text built so far, the values must not contain a
        // percent sign followed by a digit. more stands at the end and can therefore open sections
        // of its own.
        const QString base = site->site();
        writeFileBytes(appDir.filePath(QStringLiteral("settings.dat")),
                       QStringLiteral("[application]\nrunOnlyOnce=0\n%1\n[update]\nversionURL=%2/skillwright/version.asp\n"
                                      "infoXMLfile=%2/skillwright/news.xml\n%3\n[servers]\nsite=%2\nstatus=127.0.0.1:%4\n%5")
                           .arg(application, base, update)
                           .arg(site->statusPort)
                           .arg(more)
                           .toUtf8());
    }
    Result command(const QStringList &args) const
    {
        return run(QStringList{QStringLiteral("--appdir"), appDir.path()} + args);
    }
    // The order counts: both folders exist before the constructor body starts the site, and as
    // members are destroyed in reverse, the site object goes before the folder it serves.
    QTemporaryDir siteDir;
    QTemporaryDir appDir;
    std::unique_ptr<GameSiteProcess> site;
};

// The lines without their leading time stamps.
QStringList unstamped(const QString &out)
{
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The pattern is tied to the start of the line, so a line without a stamp passes unchanged and
    // a date further in is kept. For example, 03/03/2008 14:30:00 [V] check becomes [V] check.
    for (QString &line : lines)
        line.remove(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d ")));
    return lines;
}
} // namespace

TEST(CommandLine, versionCheck_readsTheVersionFileAsTheProgramWould)
{
    MakerSite maker;
    ASSERT_TRUE(maker.site->running());
    struct Case {
        const char *versionFile;
        QStringList expected; // after the news line
        int exitCode;
    };
    // The shipped skill database has version 21003: an equal number or -1 brings no offer, 21004
    // does. A version that cannot be read and a site without a version file are reported in the
    // text, yet the code stays 0.
    const Case cases[] = {
        {"latestversion=0.0.17.0\r\ndescription=faster training maths\r\nlocation=https://example.org/get\r\n",
         {"[V] check for update: version 0.0.17.0 is available",
          "a newer version (0.0.17.0) of the Skillwright is available, do you want to download it?",
          "description: faster training maths"},
         0},
        {"latestversion=0.0.16.9\nskillsversion=-1\n",
         {"[V] check for SW update: your version is up-to-date",
          "the latest available version is 0.0.16.9, your version of the Skillwright is up to date"},
         0},
        {"latestversion=0.0.16.9\nskillsversion=21003\n",
         {"[V] check for SW update: your version is up-to-date",
          "the latest available version is 0.0.16.9, your version of the Skillwright is up to date"},
         0},
        {"latestversion=0.0.16.9\nskillsversion=21004\nskillsfile=${site}/skillwright/skills.xml\n",
         {"[V] check for update: a new skills database is available",
          "a newer version of the skills database is available, do you want to download it?"},
         0},
        {"latestversion=0.0.x\n", {"invalid version format: 0.0.x"}, 0},
        {"", {"[version update] unable to connect, error [", "unable to connect to update URL"}, 0},
    };
    maker.serve("news.xml", "<news><version>3</version><item>hello</item></news>");
    for (const Case &c : cases) {
        // Removed each time, because the case with an empty text serves no file. It has to meet a
        // site without one and not the text of the case before.
        QFile::remove(maker.siteDir.filePath(QStringLiteral("version.txt")));
        if (*c.versionFile)
            maker.serve("version.txt", c.versionFile);
        // The version of the news already seen is set to 3, the number being served, so the news
        // answer is the same single line in each case. Writing the settings anew also undoes what
        // the last case saved.
        maker.settings({}, QStringLiteral("infoXMLversion=3"));
        const Result r = maker.command({QStringLiteral("version"), QStringLiteral("check")});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.versionFile;
        const QStringList lines = unstamped(r.out);
        // The version answer and the news answer come in either order.
        QStringList rest = lines;
        // removeAll takes the news line out wherever it came and must find exactly one. The lines
        // left keep their order and are compared by their beginnings, as the connection error goes
        // on with text that is not fixed here.
        EXPECT_EQ(rest.removeAll(QStringLiteral("[info XML] no new update since last check")), 1) << r.out.toStdString();
        ASSERT_EQ(rest.size(), c.expected.size()) << c.versionFile << "\n" << r.out.toStdString();
        for (qsizetype i = 0; i < rest.size(); ++i)
            EXPECT_TRUE(rest.at(i).startsWith(c.expected.at(i))) << rest.at(i).toStdString();
    }
}

TEST(CommandLine, versionCheck_newsVersionIsKeptAndAnEmptyAddressIsSkipped)
{
    MakerSite maker;
    ASSERT_TRUE(maker.site->running());
    maker.serve("version.txt", "latestversion=0.0.16.9\n");
    maker.serve("news.xml", "<?xml version=\"1.0\"?><news><version>12</version></news>");
    // Called just once. With no infoXMLversion in the file, version 12 counts as new, and a second
    // call would wipe out the number that the program saves and the next check relies on.
    maker.settings();
    Result r = maker.command({QStringLiteral("version"), QStringLiteral("check")});
    EXPECT_TRUE(unstamped(r.out).contains(QStringLiteral("[info XML] version 12 is available"))) << r.out.toStdString();
    const QString settings = QString::fromUtf8(readFileBytes(maker.appDir.filePath(QStringLiteral("settings.dat"))));
    EXPECT_TRUE(settings.contains(QStringLiteral("infoXMLversion=12"))) << settings.toStdString();

    // Seen: the next check has nothing new; a news file without a number never counts as new.
    r = maker.command({QStringLiteral("version"), QStringLiteral("check")});
    EXPECT_TRUE(unstamped(r.out).contains(QStringLiteral("[info XML] no new update since last check")));
    maker.serve("news.xml", "<news>no number here</news>");
    r = maker.command({QStringLiteral("version"), QStringLiteral("check")});
    EXPECT_TRUE(unstamped(r.out).contains(QStringLiteral("[info XML] no new update since last check")));

    // No addresses (the default): one line each, no download.
    writeFileBytes(maker.appDir.filePath(QStringLiteral("settings.dat")), "[application]\nrunOnlyOnce=0\n");
    r = maker.command({QStringLiteral("version"), QStringLiteral("check")});
    EXPECT_EQ(r.exitCode, 0);
    // Nothing is downloaded here, so the answers have a fixed order and the list can be compared
    // whole, unlike in the checks against a site.
    EXPECT_EQ(unstamped(r.out),
              (QStringList{QStringLiteral("[V] check for update: no version address is set, nothing to check"),
                           QStringLiteral("[info XML] no news address is set, nothing to check"),
                           QStringLiteral("no version address is set (settings, section update, versionURL)")}));
}

TEST(CommandLine, versionCheckYes_downloadsAndSwapsTheSkillDatabaseOnlyWhenItReads)
{
    MakerSite maker;
    ASSERT_TRUE(maker.site->running());
    // The offer of 21004 is above the shipped 21003, so with --yes the command goes on to the
    // download without waiting for an answer.
    maker.serve("version.txt", "latestversion=0.0.16.9\nskillsversion=21004\nskillsfile=${site}/skillwright/skills.xml\n");
    maker.settings();
    const QString installed = maker.appDir.filePath(QStringLiteral("data/skills.xml"));

    // A broken download leaves the program on its database.
    maker.serve("skills.xml", "<html>maintenance</html>");
    // The site answers, but with a page that is no skill database. That installed does not exist
    // afterwards shows that a download has to prove readable before it is put in place.
    Result r = maker.command({QStringLiteral("version"), QStringLiteral("check"), QStringLiteral("--yes")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("unable to download the skills file"))) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(installed));

    QByteArray newer = readFileBytes(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
    // This relies on version 21003 in the shipped data/skills.xml. With another number there
    // replace changes nothing and the checks for 21004 fail, so a new database needs new numbers
    // here as well.
    newer.replace("<version>21003</version>", "<version>21004</version>");
    maker.serve("skills.xml", newer);
    r = maker.command({QStringLiteral("version"), QStringLiteral("check"), QStringLiteral("--yes")});
    EXPECT_EQ(r.exitCode, 0);
    // Compared byte for byte: the file is kept as it was served and not written out again from the
    // loaded data.
    EXPECT_EQ(readFileBytes(installed), newer);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the new skills database has been loaded successfully"))) << r.err.toStdString();
    // A later run prefers the copy in the application folder to the shipped one, which still says
    // 21003.
    const Result history = maker.command({QStringLiteral("skills"), QStringLiteral("history")});
    EXPECT_TRUE(history.out.startsWith(QStringLiteral("current skill database version: 21004"))) << history.out.toStdString();
    // Now up to date.
    r = maker.command({QStringLiteral("version"), QStringLiteral("check")});
    EXPECT_TRUE(unstamped(r.out).contains(QStringLiteral("[V] check for SW update: your version is up-to-date")));
}

TEST(CommandLine, motd_printsTheMessageOrSaysItCannot)
{
    MakerSite maker;
    ASSERT_TRUE(maker.site->running());
    maker.serve("motd.txt", "Downtime moved to 12:00 GMT.\r\n");
    // The command has to print the same text for both values of this setting. The CR LF of the
    // served file comes out as a single line feed.
    for (const char *panel : {"TranquilityMOTD=0", "TranquilityMOTD=1"}) {
        maker.settings(QString::fromLatin1(panel));
        const Result r = maker.command({QStringLiteral("motd")});
        EXPECT_EQ(r.exitCode, 0) << panel;
        EXPECT_EQ(r.out, QStringLiteral("Downtime moved to 12:00 GMT.\n")) << panel;
    }
    // Four bytes and seven characters make the length 11. The blank behind the last hex escape
    // ends it; a b placed directly there would be read as one more digit. Just the exit code is
    // checked for such a message.
    maker.serve("motd.txt", QByteArray("\x01\x02\xff\xfe binary", 11));
    EXPECT_EQ(maker.command({QStringLiteral("motd")}).exitCode, 0);
    // With the site stopped the command fails with code 1, and its message still goes to stdout.
    maker.site->stop();
    const Result gone = maker.command({QStringLiteral("motd")});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_EQ(gone.out, QStringLiteral("unable to retrieve message of the day\n"));
}

TEST(CommandLine, demoFolder_showsTheExampleCharactersAndFeatures)
{
    ExampleGameSite site;
    ASSERT_TRUE(site.running());
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo"));
    // Makes the demo folder or brings an existing one up to date, and returns what was printed.
    // EXPECT is used because a lambda that returns a value cannot hold an ASSERT.
    const auto makeDemo = [&] {
        QProcess p;
        p.start(QStringLiteral(SKW_DEMO), {demo, site.site(), site.statusAddress()});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_TRUE(makeDemo().contains(QStringLiteral("is ready")));
    const QStringList appDir{QStringLiteral("--appdir"), demo};
    // The sheets come from the site, so update has to run before the list can show anyone.
    const Result update = run(appDir + QStringList{QStringLiteral("update")});
    EXPECT_EQ(update.exitCode, 0) << update.err.toStdString();
    const Result list = run(appDir + QStringList{QStringLiteral("character"), QStringLiteral("list")});
    EXPECT_TRUE(list.out.contains(QStringLiteral("Kaelen Vosk\t90211436\tpilot\t"))) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("Afterburner IV")));
    EXPECT_TRUE(list.out.contains(QStringLiteral("Irsa Tavonen\t90211437\tpilot\t")));
    const Result actions = run(appDir + QStringList{QStringLiteral("action"), QStringLiteral("list")});
    // Each rule is one line, so four line ends stand for rules 0 to 3. The 1440 minutes of the
    // last one are a full day.
    EXPECT_EQ(actions.out.count(u'\n'), 4);
    EXPECT_TRUE(actions.out.contains(QStringLiteral("3\t1\twhen the queue ends, display message 1440 minutes before completion\n")))
        << actions.out.toStdString();
    EXPECT_TRUE(run(appDir + QStringList{QStringLiteral("export"), QStringLiteral("list")})
                    .out.startsWith(QStringLiteral("training times\t1\tlocal\tskillttt\thtml\t60\t")));
    EXPECT_TRUE(run(appDir + QStringList{QStringLiteral("schedule"), QStringLiteral("show")})
                    .out.startsWith(QStringLiteral("fleet night")));
    EXPECT_EQ(run(appDir + QStringList{QStringLiteral("motd")}).exitCode, 0);
    // Kaelen trains with nothing queued after; Irsa has neither, and comes last.
    const QStringList health = run(appDir + QStringList{QStringLiteral("queue"), QStringLiteral("health")})
                                   .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(health.size(), 2);
    const QStringList kaelen = health.at(0).split(QLatin1Char('\t'));
    ASSERT_EQ(kaelen.size(), 5);
    EXPECT_EQ(kaelen.at(0), QStringLiteral("Kaelen Vosk"));
    // 4.3 hours are about 15,480 seconds, so the limit of 15,000 leaves some 8 minutes for the
    // commands that ran before this one.
    EXPECT_GT(kaelen.at(2).toLongLong(), 15000) << "about 4.3 hours of Afterburner IV left";
    EXPECT_EQ(kaelen.mid(3), (QStringList{QStringLiteral("0"), QStringLiteral("training")}));
    // Irsa has no training and thus no end to count down to, so both time fields hold a dash
    // instead of a number.
    EXPECT_EQ(health.at(1), QStringLiteral("Irsa Tavonen\t-\t-\t0\tempty"));

    // A later run keeps the folder and follows the site to its new ports; an older demo folder is made anew.
    EXPECT_FALSE(makeDemo().contains(QStringLiteral("made anew")));
    EXPECT_TRUE(run(appDir + QStringList{QStringLiteral("character"), QStringLiteral("list")})
                    .out.contains(QStringLiteral("Kaelen Vosk")));
    // The number 0 marks the folder as one of an older demo. It is then built from scratch and the
    // fetched sheets are gone, so the list stays empty until the next update.
    writeFileBytes(demo + QStringLiteral("/demo.version"), "0\n");
    EXPECT_TRUE(makeDemo().contains(QStringLiteral("made anew")));
    EXPECT_EQ(run(appDir + QStringList{QStringLiteral("character"), QStringLiteral("list")}).out, QString());
}

TEST(CommandLine, signatureRender_writesWhatTheScriptChooses)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    // The last argument has no extension: the program adds .jpg or .gif to suit the picture and
    // prints the resulting path.
    const QStringList render{QStringLiteral("--appdir"), app, QStringLiteral("signature"), QStringLiteral("render"),
                             QStringLiteral("Tor Vorn"), dir.filePath(QStringLiteral("sig"))};

    // No script file: the default script, a JPEG.
    Result jpeg = run(render);
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.err.toStdString();
    EXPECT_EQ(jpeg.out.trimmed(), dir.filePath(QStringLiteral("sig.jpg")));
    EXPECT_TRUE(readFileBytes(dir.filePath(QStringLiteral("sig.jpg"))).startsWith("\xFF\xD8\xFF"));

    // Two enabled pages of 2000 and 500 ms, read back by an independent decoder.
    const QString script = app + QStringLiteral("/signatures/Tor Vorn.sig");
    QDir(app).mkpath(QStringLiteral("signatures"));
    // 1# in front of a page's text enables it and 0# disables it. interval holds for a page
    // without an [INTERVAL] of its own, so the first lasts 2000 ms and the second 500. Two pages
    // need an animation, so the result is a GIF although imageType says BMP.
    writeFileBytes(script, "# Skillwright signature script file\r\nfont=EVE\r\ninterval=2000\r\ntransparency=auto\r\n"
                           "minWidth=120\r\nscriptLine=1#%NAME%\r\nscriptLine=1#[INTERVAL]500[/INTERVAL]%COUNT% skills\r\n"
                           "imageType=BMP\r\n");
    Result gif = run(render);
    ASSERT_EQ(gif.exitCode, 0) << gif.err.toStdString();
    const QString gifPath = dir.filePath(QStringLiteral("sig.gif"));
    ASSERT_EQ(gif.out.trimmed(), gifPath);
    QProcess python;
    // Needs /usr/bin/python3 with the Pillow library. The script prints the number of frames, the
    // loop count and, for each frame, its duration in ms and its size.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\nout = []\n"
                                 "for i in range(im.n_frames):\n    im.seek(i)\n"
                                 "    out.append('%d %dx%d' % (im.info.get('duration', -1), im.size[0], im.size[1]))\n"
                                 "print(im.n_frames, im.info.get('loop'), ';'.join(out))\n"),
                  gifPath});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QString decoded = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    // Two frames, then loop count 0, which in a GIF means without end, then the durations 2000 and
    // 500. Both frames have the minWidth of 120.
    EXPECT_EQ(decoded, QStringLiteral("2 0 2000 120x15;500 120x15")) << python.readAllStandardError().toStdString();

    writeFileBytes(script, "font=EVE\r\nscriptLine=0#%NAME%\r\n");
    Result none = run(render);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no enabled page"))) << none.err.toStdString();

    // A script can ask for a picture of any size through minHeight, so one beyond the limit has to
    // end in a message and code 1.
    writeFileBytes(script, "font=EVE\r\nminHeight=999999\r\nscriptLine=1#%NAME%\r\n");
    Result huge = run(render);
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_TRUE(huge.err.contains(QStringLiteral("picture too large"))) << huge.err.toStdString();
}

TEST(CommandLine, signatureExportJob_deliversTheImage)
{
    QTemporaryDir dir;
    const QString app = characterFolder(dir);
    QDir(app).mkpath(QStringLiteral("out"));
    const QString jobs =
        QStringLiteral("#:newitem\r\nname=sig\r\nactive=1\r\nlocation=local\r\ncontent=sig\r\nformat=none\r\nminutes=0\r\n"
                       "weekday=-1\r\ntime=-1\r\nfolder=%1\r\ntimestamp=0\r\nmergefiles=0\r\nproxy=0\r\n"
                       "characters=Tor Vorn\r\n")
            .arg(QDir(app).filePath(QStringLiteral("out")));
    TSecure().WriteFile(jobs, QDir(app).filePath(QStringLiteral("exports.bfs")));
    // The status port of the settings is refused at once: a live render may probe it.
    QFile settings(QDir(app).filePath(QStringLiteral("settings.dat")));
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("[servers]\nstatus=127.0.0.1:1\n");
    settings.close();
    const Result trigger = run({QStringLiteral("--appdir"), app, QStringLiteral("export"), QStringLiteral("trigger")});
    EXPECT_EQ(trigger.exitCode, 0);
    EXPECT_TRUE(trigger.out.contains(QStringLiteral("[export] export completed: \"sig\" for Tor Vorn")))
        << trigger.out.toStdString();
    // The folder has no signature script, so the job falls back on the default one, which gives a
    // JPEG. FF D8 FF are the first bytes of that format.
    EXPECT_TRUE(readFileBytes(QDir(app).filePath(QStringLiteral("out/sig.Tor Vorn.jpg"))).startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(QDir(app).entryList({QStringLiteral("tmp.*")}, QDir::Files).isEmpty()) << "the render is moved away";
}
