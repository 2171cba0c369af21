/*
 * Runs the real controller against a temporary application folder and checks what the person is
 * told, what is logged and which data is loaded. A test lays out the files first, then calls
 * SetApplicationFolder, FormCreate and Initialize in that order; StartUp does this for the common
 * case. A RecordingPrompter stands in for the dialogs, so start-up, saving, logging, closing and
 * updating run without a window. The application log is kept newest line first, and many checks on
 * first() and last() depend on that.
 */
#include "controller.h"
#include "prompter.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Collects messages in the order they are shown, each prefixed with its kind so that tests can
// compare or filter them. Questions get their default answer, password requests count as cancelled
// and links are reported as not opened, so no test waits for input.
class RecordingPrompter final : public Prompter {
public:
    void error(const QString &text) override { messages << QStringLiteral("error: ") + text; }
    void warning(const QString &text) override { messages << QStringLiteral("warning: ") + text; }
    void info(const QString &text) override { messages << QStringLiteral("info: ") + text; }
    bool question(const QString &, bool defaultAnswer) override { return defaultAnswer; }
    std::optional<QString> password(const QString &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return false; }
    QStringList messages;
};

// The smallest database the tests need: version 7 with one history comment, and two skills of
// which the second requires the first at level 2. Other tests cut it short or edit it by text
// replacement, so they depend on its exact tags.
const QByteArray kTwoSkills = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<skillTree>
  <version><version>7</version><comment>first</comment></version>
  <skillCategory>
    <skillCategoryName>Gunnery</skillCategoryName>
    <skill><skillName>Gunnery</skillName><typeID>3300</typeID><rank>1</rank>
      <primaryAttribute>perception</primaryAttribute><secondaryAttribute>willpower</secondaryAttribute></skill>
    <skill><skillName>Sharpshooter</skillName><typeID>3311</typeID><rank>2</rank>
      <requiredSkills><requiredSkill1>Gunnery</requiredSkill1><requiredSkill1Level>2</requiredSkill1Level></requiredSkills>
    </skill>
  </skillCategory>
</skillTree>
)";

const QStringList kCatalogues{QStringLiteral("messages.bfs"), QStringLiteral("scripts.bfs")};

struct StartUp {
    QTemporaryDir dir;
    RecordingPrompter prompter;
    Controller controller{prompter};

    explicit StartUp(const QByteArray *skillsXml, const QStringList &shippedFiles = kCatalogues,
                     const QByteArray &settings = {})
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        if (!settings.isEmpty())
            writeFileBytes(dir.filePath(QStringLiteral("settings.dat")), settings);
        if (skillsXml)
            writeFileBytes(dir.filePath(QStringLiteral("data/skills.xml")), *skillsXml);
        // The catalogues go straight into the application folder, unlike the skill and ship files,
        // which belong in its data folder.
        for (const QString &name : shippedFiles) // the build's generated catalogues
            QFile::copy(QFileInfo(QStringLiteral(SKW_BINARY)).dir().filePath(QStringLiteral("data/") + name),
                        dir.filePath(name));
        // The ship data start-up loads from the data folder.
        for (const char *name : {"ships.pak", "master.pak", "market.txt"})
            QFile::copy(QFileInfo(QStringLiteral(SKW_BINARY)).dir().filePath(QStringLiteral("data/") + QLatin1String(name)),
                        dir.filePath(QStringLiteral("data/") + QLatin1String(name)));
        // The files have to be in place by now, because start-up reads them from this folder.
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();
    }
    QStringList errors() const { return prompter.messages.filter(QStringLiteral("error: ")); }
};
} // namespace

TEST(ControllerStartUp, skillDatabaseFiles_giveTheCriticalMessagesInOrder)
{
    const QByteArray empty;
    const QByteArray notXml("this is not xml at all");
    // "</skill>" has 8 characters, so the cut falls right after the closing tag of Gunnery,
    // leaving one whole skill and several unclosed elements.
    const QByteArray truncated = kTwoSkills.left(kTwoSkills.indexOf("</skill>") + 8); // breaks off after one skill
    struct Case {
        const char *name;
        const QByteArray *file;
        QStringList errors;
        qsizetype skills;
    } cases[] = {
        {"missing", nullptr,
         {QStringLiteral("error: critical: skills.xml not found!"),
          QStringLiteral("error: critical: error loading skill data")},
         0},
        {"empty", &empty, {QStringLiteral("error: critical: error loading skill data")}, 0},
        {"not xml", &notXml, {QStringLiteral("error: critical: error loading skill data")}, 0},
        {"truncated", &truncated, {}, 1}, // what was read before the break stays
        {"valid", &kTwoSkills, {}, 2},
    };
    for (const auto &c : cases) {
        StartUp s(c.file);
        EXPECT_EQ(s.errors(), c.errors) << c.name;
        EXPECT_EQ(s.controller.skills().count(), c.skills) << c.name;
        // Start-up runs to its end even without a skill database; the completion line is the
        // newest one in every case.
        EXPECT_TRUE(s.controller.appLog().lines().first().endsWith(QStringLiteral("skillwright initialization completed")))
            << c.name;
    }
}

// Each case damages one of the three files and expects the others to load as usual. A missing
// ships.pak gives two messages and an unreadable one just the second. Trouble with master.pak or
// market.txt still leaves all 394 ships loaded. The folder is laid out by hand because StartUp
// always copies the three files.
TEST(ControllerStartUp, shipDataFiles_giveTheCriticalMessagesInOrder)
{
    // qCompress puts a 4-byte length in front of its data, and mid(4) takes it off to leave a bare
    // zlib stream. The skill XML packed this way unpacks well and is refused for its content,
    // whereas the master data, cut to 10 bytes, already fails while unpacking.
    struct Case {
        const char *name;
        const char *removed;
        QByteArray replacement; // written in place of the removed file when not empty
        QStringList errors;
        qsizetype ships;
    } cases[] = {
        {"all present", nullptr, {}, {}, 394},
        {"ships missing", "ships.pak", {},
         {QStringLiteral("error: critical: ships.pak not found!"), QStringLiteral("error: critical: error loading ship data")},
         0},
        {"ships not compressed", "ships.pak", "<ships><type><typeName>Rifter</typeName></type></ships>",
         {QStringLiteral("error: critical: error loading ship data")}, 0},
        {"ships of another document", "ships.pak", qCompress(kTwoSkills).mid(4),
         {QStringLiteral("error: critical: error loading ship data")}, 0},
        {"master missing", "master.pak", {}, {QStringLiteral("error: critical: error loading master data")}, 394},
        {"master cut short", "master.pak", qCompress(QByteArray("<master><version>1</version></master>")).mid(4, 10),
         {QStringLiteral("error: critical: error loading master data")}, 394},
        {"market missing", "market.txt", {}, {QStringLiteral("error: critical: market.txt not found!")}, 394},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        writeFileBytes(dir.filePath(QStringLiteral("data/skills.xml")), kTwoSkills);
        for (const QString &name : kCatalogues)
            QFile::copy(QFileInfo(QStringLiteral(SKW_BINARY)).dir().filePath(QStringLiteral("data/") + name),
                        dir.filePath(name));
        for (const char *name : {"ships.pak", "master.pak", "market.txt"}) {
            const QString target = dir.filePath(QStringLiteral("data/") + QLatin1String(name));
            // removed is null when all files are to be present, so it is tested before the
            // comparison; qstrcmp returns 0 for equal names.
            if (c.removed && qstrcmp(name, c.removed) == 0) {
                if (!c.replacement.isEmpty())
                    writeFileBytes(target, c.replacement);
                // Skips the copy, so the file stays absent or keeps its replacement.
                continue;
            }
            QFile::copy(QFileInfo(QStringLiteral(SKW_BINARY)).dir().filePath(QStringLiteral("data/") + QLatin1String(name)),
                        target);
        }
        RecordingPrompter prompter;
        Controller controller(prompter);
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();
        EXPECT_EQ(prompter.messages.filter(QStringLiteral("error: ")), c.errors) << c.name;
        EXPECT_EQ(controller.ships().ships().count(), c.ships) << c.name;
        // The version line is expected only when ships were loaded.
        if (c.ships > 0) {
            EXPECT_FALSE(
                controller.appLog().lines().filter(QStringLiteral("initial ships load, database has version 21003")).isEmpty())
                << c.name;
        }
    }
}

TEST(ControllerStartUp, catalogues_missingOrBrokenGiveTheirMessages)
{
    {
        StartUp s(&kTwoSkills, {});
        // Compares the whole list, so nothing else may be reported. A missing messages.bfs is only
        // a warning, while a missing scripts.bfs is critical.
        EXPECT_EQ(s.prompter.messages, (QStringList{QStringLiteral("warning: warning: unable to load messages.bfs"),
                                                    QStringLiteral("error: critical: unable to locate scripts.bfs")}));
    }
    {
        QTemporaryDir dir;
        writeFileBytes(dir.filePath(QStringLiteral("scripts.bfs")), "bm90IGEgc2NyaXB0IGZpbGU=\r\n");
        RecordingPrompter prompter;
        Controller controller(prompter);
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();
        // This folder holds nothing but scripts.bfs, so other messages are expected too and only
        // the presence of this one is checked.
        EXPECT_TRUE(prompter.messages.contains(QStringLiteral("error: critical: scripts.bfs has invalid format")))
            << prompter.messages.join(QLatin1Char('|')).toStdString();
    }
}

TEST(ControllerStartUp, applicationLog_recordsTheSequenceOnDisk)
{
    StartUp s(&kTwoSkills);
    // Shutting down writes the waiting lines to disk, and its own line becomes the first in the
    // file.
    s.controller.ShutDown();
    const QStringList files = QDir(s.dir.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("app*.log")});
    ASSERT_EQ(files.size(), 1);
    const QString text = QString::fromUtf8(readFileBytes(s.dir.filePath(QStringLiteral("logs/")) + files.first()));
    const QStringList expectedInOrder{
        QStringLiteral("closing skillwright"),
        QStringLiteral("skillwright initialization completed"),
        QStringLiteral("initial skills load, database has version 7, 2 skills total"),
        QStringLiteral("unable to locate helpfile: "),
        QStringLiteral("Windows Timezone information: GMT"),
        QStringLiteral("starting Skillwright v0.0.16.9"),
    };
    // Each search starts where the previous line was found, so a line that stands too early counts
    // as missing. After a miss the position stays, and the remaining lines are still checked.
    qsizetype at = 0;
    for (const QString &line : expectedInOrder) { // newest first
        const qsizetype found = text.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString();
        at = found < 0 ? at : found;
    }
    for (const char *folder : {"XML", "portraits", "logs", "export", "notes", "signatures"})
        EXPECT_TRUE(QDir(s.dir.filePath(QString::fromLatin1(folder))).exists()) << folder;
}

// Reads the application log from disk, newest line first. The result is empty unless there is
// exactly one log file, so a second file shows up as a failed check in the caller.
QStringList appLogFileLines(const QString &appDir)
{
    const QDir logs(appDir + QStringLiteral("/logs"));
    const QStringList files = logs.entryList({QStringLiteral("app*.log")});
    if (files.size() != 1)
        return {};
    return QString::fromUtf8(readFileBytes(logs.filePath(files.first()))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(ControllerLogging, rolling_takesEffectFromStartUpAndFromTheSettingsDialog)
{
    const QString marker = QStringLiteral("[log was rolled as a result of user preferences]");
    {
        // The limit comes from the settings file here, so rolling has to work without the dialog
        // ever being opened.
        StartUp s(&kTwoSkills, kCatalogues, "[logging]\nrollLogFiles=1\nrollLogFilesSize=3\n");
        s.controller.ShutDown();
        const QStringList lines = appLogFileLines(s.dir.path());
        // The limit of 3 includes the marker: the two newest lines stay and the marker takes the
        // last place, where the older ones were.
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("closing skillwright")));
        EXPECT_EQ(lines.at(2), marker);
    }
    {
        StartUp s(&kTwoSkills);
        // Makes sure there is something to roll; with three lines or fewer the check below would
        // prove nothing.
        ASSERT_GT(s.controller.appLog().lines().size(), 3);
        s.controller.cfg().logging.rollLogFiles = true;
        s.controller.cfg().logging.rollLogFilesSize = 3;
        // Changing cfg alone is not what the test relies on: closing the dialog applies the new
        // limit to the lines in memory.
        s.controller.SettingsDialogClosed(false);
        EXPECT_EQ(s.controller.appLog().lines().size(), 3);
        EXPECT_EQ(s.controller.appLog().lines().last(), marker);
    }
}

TEST(ControllerLogging, applicationLog_pendingLinesReachTheFileBeforeAnExceptionIsHandled)
{
    StartUp s(&kTwoSkills);
    ASSERT_TRUE(s.controller.appLog().pending()) << "lines of the start-up wait for the write timer";
    // Shows that the line is not on disk yet, so the check below can only pass through the write
    // made by the exception handler.
    EXPECT_FALSE(appLogFileLines(s.dir.path()).join(QLatin1Char('\n')).contains(QStringLiteral("initialization completed")));
    s.controller.HandleGlobalException(QStringLiteral("boom"));
    // The newest line in the file is still the last one of start-up, so the waiting lines were
    // written before anything about the exception was added.
    EXPECT_TRUE(appLogFileLines(s.dir.path()).first().endsWith(QStringLiteral("skillwright initialization completed")));
}

TEST(ControllerSave, failedCharacterSave_isReportedAsAtShutdown)
{
    StartUp s(&kTwoSkills, kCatalogues,
              "[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n");
    // The character comes from the settings given above. Without one there would be no character
    // data to save and no error to count.
    ASSERT_EQ(s.controller.characterList().size(), 1);
    // Drops the messages of start-up so that only those of the save are counted.
    s.prompter.messages.clear();
    // A folder where the settings file was: nothing can be written to it.
    const QString settings = s.dir.filePath(QStringLiteral("settings.dat"));
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkpath(settings));

    s.controller.acSaveExecute();
    const QStringList characterErrors = s.errors().filter(QStringLiteral("character data"));
    // One character gives one report; a second attempt within the same save must not repeat it.
    EXPECT_EQ(characterErrors.size(), 1) << s.prompter.messages.join(QLatin1Char('|')).toStdString();
}

TEST(ControllerStartUp, shutDown_runsOnce)
{
    StartUp s(&kTwoSkills);
    s.controller.ShutDown();
    // The second call has to return without effect: the log keeps a single closing line.
    s.controller.ShutDown();
    EXPECT_EQ(s.controller.appLog().lines().filter(QStringLiteral("closing skillwright")).size(), 1);
    EXPECT_TRUE(s.controller.state().shutDownDone);
}

TEST(ControllerClose, minimizeOnClose_onlyMinimisesUntilQuitIsRequested)
{
    StartUp s(&kTwoSkills);
    EXPECT_TRUE(s.controller.FormCloseQuery());
    // The setting is written after start-up and FormCloseQuery obeys it at once, so it is looked
    // up at the time of the query.
    s.controller.cfg().settings().WriteBool(QStringLiteral("application"), QStringLiteral("minimizeOnClose"), true);
    EXPECT_FALSE(s.controller.FormCloseQuery());
    s.controller.acExitExecute();
    // An explicit exit overrides the setting; otherwise the program could not be closed while it
    // is on.
    EXPECT_TRUE(s.controller.FormCloseQuery());
}

TEST(TimeZoneText, offsetsInHoursWithOneOptionalDecimal)
{
    const struct {
        int seconds;
        const char *text;
    } cases[] = {{-3 * 3600 - 1800, "GMT-3.5"}, {0, "GMT+0"}, {5 * 3600 + 2700, "GMT+5.8"},
                 {3600, "GMT+1"},             {-8 * 3600, "GMT-8"}, {-1800, "GMT-0.5"}};
    // 5 h 45 min are 5.75 hours and round to 5.8, and whole hours have no decimal. -1800 keeps its
    // minus sign although its whole-hour part is 0, and zero is written with a plus.
    for (const auto &c : cases)
        EXPECT_EQ(TimeZoneText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(ControllerSkills, downloadedDatabase_replacesTheRunningOneOnlyWhenItLoads)
{
    StartUp s(&kTwoSkills);
    ASSERT_EQ(s.controller.skills().count(), 2);
    s.prompter.messages.clear();

    writeFileBytes(s.dir.filePath(QStringLiteral("data/skills.xml")), "<broken");
    // The broken file is already in place on disk, yet the two skills in memory must survive the
    // failed load.
    EXPECT_FALSE(s.controller.ReplaceSkillDatabase());
    EXPECT_EQ(s.prompter.messages, QStringList{QStringLiteral("info: unable to load the skills file")});
    EXPECT_EQ(s.controller.skills().count(), 2);

    // The replacements match the inner version element and the closing category tag, so the new
    // skill becomes the last of the category.
    QByteArray three = kTwoSkills;
    three.replace("<version>7</version>", "<version>8</version>");
    three.replace("</skillCategory>", "<skill><skillName>Navigation</skillName><typeID>3449</typeID><rank>1</rank>"
                                      "</skill></skillCategory>");
    writeFileBytes(s.dir.filePath(QStringLiteral("data/skills.xml")), three);
    s.prompter.messages.clear();
    EXPECT_TRUE(s.controller.ReplaceSkillDatabase());
    EXPECT_EQ(s.controller.skills().count(), 3);
    EXPECT_EQ(s.controller.skills().version, 8);
    // The new file carries the same comment as the old one, so a single entry also shows that it
    // is not added twice.
    EXPECT_EQ(s.controller.skills().history, QStringList{QStringLiteral("first")}) << "history stays";
    EXPECT_EQ(s.prompter.messages,
              QStringList{QStringLiteral("info: the new skills database has been loaded successfully")});
    EXPECT_TRUE(s.controller.appLog().lines().first().endsWith(QStringLiteral("[V] check for update: database downloaded OK")));
}

TEST(ControllerUpdate, safeMode_opensTheSafeConnectWindowInsteadOfUpdating)
{
    const QByteArray settings = "[application]\nupdatemode=safe\nrunOnlyOnce=0\n";
    StartUp s(&kTwoSkills, kCatalogues, settings);
    // Without a window to open the person is told why nothing happens.
    s.controller.RetrieveSkillData();
    EXPECT_TRUE(s.prompter.messages.contains(
        QStringLiteral("info: the safe-connect window needs the desktop: start the program with a display")));

    int opened = 0;
    QObject::connect(&s.controller, &Controller::safeConnectRequested, [&] { ++opened; });
    s.controller.RetrieveSkillData();
    s.controller.ForceSafeConnect();
    // Both calls raise the signal once: RetrieveSkillData because of the safe mode,
    // ForceSafeConnect on direct request.
    EXPECT_EQ(opened, 2);
    // No download may have been started alongside the window.
    EXPECT_EQ(s.controller.accounts()->PendingWorkers(), 0);
    s.controller.ShutDown();
}
