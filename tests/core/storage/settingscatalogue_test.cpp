/*
 * Checks how LoadSettings and SaveSettings carry a TCFG to and from the settings file. One table
 * of keys drives both the test of a first save and the round trip of changed values; the other
 * tests cover corrected values, damaged files, the order of the hooks, copies for incident
 * reports, and passwords. The fixture points the configuration at a temporary folder, and most
 * tests load, save and then read the file back through a separate TIniFile. Loading also sets
 * TSecure's process-wide default passphrase, which the fixture resets after each test.
 */
#include "storage/settingscatalogue.h"

#include "storage/secure.h"
#include "util/errors.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every key SaveSettings writes, in the order a fresh file gets it: the value a fresh installation
// writes, and another value that must survive a load and a save.
struct CatalogueKey {
    const char *section;
    const char *key;
    const char *fresh;
    const char *changed;
};

// Keep the rows of a section together and in the order SaveSettings writes them: fileOf starts a
// new header whenever the section changes, and the test of the first save compares the order
// exactly. A changed value must already be in the form loading leaves it in, such as an interval
// of at least 60, a lower-case update mode, or a folder with %APPDIR% in front and a slash at the
// end. Otherwise it comes back corrected and the round trip fails.
const CatalogueKey kWrittenKeys[] = {
    {"application", "UpdateOnStartup", "0", "1"},
    {"application", "updatemode", "manual", "safe"},
    {"application", "AskForPassword", "0", "1"},
    {"application", "UpdateServerStatus", "0", "1"},
    {"application", "ServerStatusInterval", "60", "120"},
    {"application", "HTTPserverEnabled", "0", "1"},
    {"application", "HTTPserverPort", "26000", "26001"},
    {"application", "HTTPserverAddress", "127.0.0.1", "0.0.0.0"},
    {"application", "DoubleCheckASP", "1", "0"},
    {"application", "XMLdir", "%APPDIR%/XML/", "%APPDIR%/xml2/"},
    {"application", "Portraitdir", "%APPDIR%/portraits/", "%APPDIR%/pics/"},
    {"application", "logdir", "%APPDIR%/logs/", "%APPDIR%/logs2/"},
    {"application", "exportdir", "%APPDIR%/export/", "%APPDIR%/out/"},
    {"application", "notesdir", "%APPDIR%/notes/", "%APPDIR%/notes2/"},
    {"application", "sigdir", "%APPDIR%/signatures/", "%APPDIR%/sigs/"},
    {"application", "runOnlyOnce", "1", "0"},
    {"application", "startMinimized", "0", "1"},
    {"application", "hideSplashScreen", "0", "1"},
    {"application", "minimizeToTray", "1", "0"},
    {"application", "minimizeOnClose", "0", "1"},
    {"application", "TTinCaption", "0", "1"},
    {"application", "traySignalServer", "1", "0"},
    {"application", "animateTrayIcons", "0", "1"},
    {"application", "CaptionShowSkill", "1", "0"},
    {"application", "listStyle", "2", "1"},
    {"application", "ShowAlerts", "1", "0"},
    {"application", "ShowAlertsHighlight", "0", "1"},
    {"application", "PromptGlobalError", "1", "0"},
    {"application", "AskedForAutoUpdate", "0", "1"},
    {"application", "HideEmptyQueues", "1", "0"},
    {"application", "AlwaysShowTrayIcons", "1", "0"},
    {"application", "StartWithWindows", "0", "1"},
    {"application", "HTTPtimeOut", "30", "45"},
    {"application", "AttrBreakdown", "1", "0"},
    {"application", "DrawIndicator", "1", "0"},
    {"application", "EVE client", "", "/opt/eve/run.sh"},
    {"application", "save periodically", "0", "1"},
    {"application", "HighlightBooks", "0", "1"},
    {"application", "FTPthrottleConnections", "0", "3"},
    {"application", "confirmSetTraining", "1", "0"},
    {"application", "signature interval", "1000", "2000"},
    {"application", "TranquilityMOTD", "0", "1"},
    {"application", "useOutlookStyleReminder", "0", "1"},
    {"SMTP", "host", "", "mail.example.org"},
    {"SMTP", "username", "", "pilot"},
    {"SMTP", "password", "", "c21ocA=="},
    {"SMTP", "port", "25", "587"},
    {"SMTP", "LoginRequired", "0", "1"},
    {"SMTP", "SenderAddress", "", "pilot@example.org"},
    {"SMTP", "authenticatePop", "0", "1"},
    {"SMTP", "popUser", "", "popper"},
    {"SMTP", "popPass", "", "cG9w"},
    {"SMTP", "popPort", "110", "995"},
    {"SMTP", "popAuthServer", "", "pop.example.org"},
    {"Proxy", "authenticate", "0", "1"},
    {"Proxy", "enabled", "0", "1"},
    {"Proxy", "host", "", "proxy.example.org"},
    {"Proxy", "port", "8080", "3128"},
    {"Proxy", "username", "", "proxyuser"},
    {"Proxy", "password", "", "cHJveHk="},
    {"Proxy", "FTPtype", "0", "4"},
    {"logging", "action", "1", "0"},
    {"logging", "connection", "1", "0"},
    {"logging", "server", "0", "1"},
    {"logging", "exception", "1", "1"},
    {"logging", "deleteFiles", "0", "1"},
    {"logging", "characterCash", "1", "0"},
    {"logging", "characterSP", "1", "0"},
    {"logging", "trainingHistory", "1", "0"},
    {"logging", "rollLogFiles", "0", "1"},
    {"logging", "rollLogFilesSize", "1000", "500"},
    {"IGB", "ShowNoteDate", "1", "0"},
    {"IGB", "ShowNoteLocation", "1", "0"},
    {"IGB", "ShowCorpInfo", "0", "1"},
    {"IGB", "ShowCharTitle", "0", "1"},
    {"minerals", "tritanium", "1.5", "2.25"},
    {"minerals", "pyerite", "4.5", "5"},
    {"minerals", "mexallon", "15", "16"},
    {"minerals", "isogen", "62", "63"},
    {"minerals", "nocxium", "256", "257"},
    {"minerals", "zydrine", "4000", "4001"},
    {"minerals", "megacyte", "8000", "8001.5"},
    {"minerals", "morphite", "17000", "17001"},
    {"update", "checkForUpdatesStartup", "1", "0"},
    {"update", "checkForUpdatesRun", "0", "1"},
    {"update", "versionURL", "", "https://mirror.example/v.asp"},
    {"update", "VerifyTime", "1", "0"},
    {"update", "TimeServer", "pool.ntp.org", "time.example.org"},
    {"export", "exportAtStartup", "1", "0"},
    {"export", "QuickToText", "0", "1"},
    {"export", "FTPNoSpaces", "0", "1"},
    {"export", "FTPNoDot", "0", "1"},
    {"export", "ISKgraphDays", "7", "14"},
    {"export", "SPGgraphDays", "7", "30"},
    {"export", "embeddedCSS", "0", "1"},
    {"export", "CSSfile", "", "/tmp/my.css"},
    {"layout", "ShowBooks", "0", "1"},
    {"layout", "ShowCharacterNotes", "1", "0"},
    {"layout", "ActionMessagesOnTop", "1", "0"},
    {"layout", "DialogsOnTop", "1", "0"},
    {"layout", "ShowSkillProperties", "1", "0"},
    {"layout", "ShowCharacters", "1", "0"},
    {"layout", "ShowPlanner", "1", "0"},
    {"planner", "CurrentColor", "16768443", "1"},
    {"planner", "HelpColor", "8421631", "2"},
    {"planner", "SkillColor", "9549311", "3"},
    {"bubble", "dateFormat", "long", "short"},
    {"bubble", "visibleInterval", "3000", "5000"},
    {"bubble", "showLevelInfo", "1", "0"},
    {"bubble", "active", "1", "0"},
    {"bubble", "transparancy", "180", "90"},
    {"bubble", "transparant", "0", "1"},
};

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// The file as LoadSettings would find it: one section after the other, in table order.
QByteArray fileOf(const QList<CatalogueKey> &keys)
{
    QByteArray bytes;
    QByteArray section;
    for (const CatalogueKey &k : keys) {
        // Compares the contents, not the pointers. The section starts out empty, so the first row
        // writes a header too, and the text begins "[application]", "UpdateOnStartup=1",
        // "updatemode=safe".
        if (section != k.section) {
            section = k.section;
            bytes += '[' + section + "]\n";
        }
        bytes += QByteArray(k.key) + '=' + k.changed + '\n';
    }
    return bytes;
}

// Gives each test its own folder and a TCFG that nothing has loaded yet. No settings file exists
// until a test writes one.
class SettingsCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // %APPDIR% now stands for the temporary folder, so the log and debug folders that loading
        // creates end up there and vanish with it.
        m_cfg.setAppDir(m_dir.path());
        m_cfg.SettingsFile = path("settings.dat");
    }
    // LoadSettings may have installed a passphrase from the file. Left in place, it would change
    // what later tests encipher, since the default outlives the fixture.
    void TearDown() override { TSecure::SetDefaultPassphrase(TCFG::BuiltInPassphrase()); }

    QString path(const char *name) const { return m_dir.filePath(text(name)); }
    // Opens the file anew on each call and uses the current SettingsFile, so it follows a test
    // that switches to another file.
    TIniFile ini() const { return TIniFile(m_cfg.SettingsFile); }
    QString read(const char *section, const char *key) const
    {
        return ini().ReadString(text(section), text(key));
    }
    void settingsText(const QByteArray &bytes) { writeFileBytes(m_cfg.SettingsFile, bytes); }
    // Loads the current file, then saves into a fresh one.
    void loadThenSaveFresh(bool incident = false, const TSettingsHooks &hooks = {})
    {
        LoadSettings(m_cfg);
        // Saving elsewhere keeps old lines of the loaded file from hiding a key that SaveSettings
        // failed to write. SettingsFile stays on saved.dat afterwards, so read() and ini() look at
        // the saved copy, and a test that loops has to set it back before the next load.
        m_cfg.SettingsFile = path("saved.dat");
        SaveSettings(m_cfg, incident, hooks);
    }

    QTemporaryDir m_dir;
    TCFG m_cfg;
};

TEST_F(SettingsCatalogueTest, FreshInstallation_takesTheDefaults)
{
    // Log file names contain the time of the load, so the clock has to be fixed before
    // LoadSettings runs: 5 March 2024, 06:07:08 becomes 20240305060708.
    const PinnedClock clock(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)));
    LoadSettings(m_cfg);
    EXPECT_EQ(m_cfg.UpdateMode, TUpdateMode::Manual);
    EXPECT_FALSE(m_cfg.UpdateServerStatus);
    EXPECT_FALSE(m_cfg.HTTPserverEnabled);
    // Stored keeps the %APPDIR% form that goes back into the file, while the folder itself is
    // created at the resolved path.
    EXPECT_EQ(m_cfg.Stored.LogDir, QStringLiteral("%APPDIR%/logs/"));
    EXPECT_TRUE(QFileInfo(path("logs")).isDir());
    EXPECT_EQ(m_cfg.bubble.dateFormat, TBubbleDateFormat::Long);
    EXPECT_EQ(m_cfg.ConnectionLogFile, path("logs/connection20240305060708.log"));
    EXPECT_EQ(m_cfg.ServerLogFile, path("logs/server20240305060708.log"));
    EXPECT_EQ(TSecure::DefaultPassphrase(), TCFG::BuiltInPassphrase());
}

TEST_F(SettingsCatalogueTest, FirstSave_writesEveryKeyWithItsDefaultInCatalogueOrder)
{
    LoadSettings(m_cfg);
    SaveSettings(m_cfg, false);

    QStringList sections;
    // QHash has no order of its own, so the order of the sections is kept in the list and the hash
    // holds just the lines of each one.
    QHash<QString, QStringList> lines;
    for (const CatalogueKey &k : kWrittenKeys) {
        if (!sections.contains(text(k.section)))
            sections << text(k.section);
        lines[text(k.section)] << text(k.key) + u'=' + text(k.fresh);
    }
    // Comparing whole lists also catches a section that should not be there, such as security
    // while the built-in passphrase is in use.
    EXPECT_EQ(ini().ReadSections(), sections);
    // Likewise for the keys: a missing, extra or misplaced line makes the lists differ. A new key
    // in SaveSettings therefore needs a row in the table, at its proper place.
    for (const QString &section : sections)
        EXPECT_EQ(ini().ReadSectionValues(section), lines[section]) << section.toStdString();
}

TEST_F(SettingsCatalogueTest, EveryKey_survivesALoadAndASave)
{
    settingsText(fileOf(QList<CatalogueKey>(std::begin(kWrittenKeys), std::end(kWrittenKeys))));
    loadThenSaveFresh();
    for (const CatalogueKey &k : kWrittenKeys)
        EXPECT_EQ(read(k.section, k.key), text(k.changed)) << k.section << "/" << k.key;
}

TEST_F(SettingsCatalogueTest, ReadOnlyKeys_areLoadedButNeverWritten)
{
    // The relative names "scripts" and "dbg" have to come back with %APPDIR% in front and a slash
    // behind them.
    settingsText("[application]\nUserDebug=1\nScriptDir=scripts\ndebugmode=1\nDebugdir=dbg\n"
                 "[update]\ninfoXMLversion=7\ninfoXMLfile=https://news.example/n.xml\n"
                 "[special]\nsource=partner\n");
    // The separate target matters here: in the loaded file the read-only keys would still be
    // present, and their absence could not be checked.
    loadThenSaveFresh();
    EXPECT_TRUE(m_cfg.UserDebug);
    EXPECT_EQ(m_cfg.Stored.ScriptDir, QStringLiteral("%APPDIR%/scripts/"));
    EXPECT_TRUE(m_cfg.debugmode);
    EXPECT_TRUE(QFileInfo(path("dbg")).isDir());
    EXPECT_EQ(m_cfg.infoXMLversion, 7);
    EXPECT_EQ(m_cfg.infoXMLfile, QStringLiteral("https://news.example/n.xml"));
    EXPECT_EQ(m_cfg.special.source, QStringLiteral("partner"));

    const QStringList application = ini().ReadSection(QStringLiteral("application"));
    EXPECT_EQ(application.first(), QStringLiteral("DebugDir")); // written first, and only in debug mode
    EXPECT_EQ(read("application", "DebugDir"), QStringLiteral("%APPDIR%/dbg/"));
    // Case is ignored so that a key written with another spelling is found as well.
    for (const char *key : {"UserDebug", "ScriptDir", "debugmode"})
        EXPECT_FALSE(application.contains(text(key), Qt::CaseInsensitive)) << key;
    // The five keys are those listed for this section in the table. The two infoXML keys were
    // loaded, and writing them would make seven.
    EXPECT_EQ(ini().ReadSection(QStringLiteral("update")).size(), 5);
    EXPECT_FALSE(ini().SectionExists(QStringLiteral("special")));
}

TEST_F(SettingsCatalogueTest, UpdateMode_isWrittenInLowerCaseAndReadBackThroughUpdateMode)
{
    LoadSettings(m_cfg);
    SaveSettings(m_cfg, false);
    // Looks at the raw bytes because they show the exact spelling. The line breaks on both sides
    // make it match a complete line, not part of a longer one.
    EXPECT_TRUE(readFileBytes(m_cfg.SettingsFile).contains("\nupdatemode=manual\n"));

    struct Case {
        const char *stored;
        TUpdateMode mode;
        const char *written;
    };
    // "auto" is accepted as another word for smart and is saved as "smart". An unknown or empty
    // word gives manual, and capitals do not matter on reading.
    const Case cases[] = {
        {"auto", TUpdateMode::Smart, "smart"},     {"smart", TUpdateMode::Smart, "smart"},
        {"SAFE", TUpdateMode::Safe, "safe"},       {"manual", TUpdateMode::Manual, "manual"},
        {"weekly", TUpdateMode::Manual, "manual"}, {"", TUpdateMode::Manual, "manual"},
    };
    for (const Case &c : cases) {
        // The previous pass left SettingsFile on saved.dat. The first save above filled
        // settings.dat with all the keys, so just updatemode differs from one pass to the next.
        m_cfg.SettingsFile = path("settings.dat");
        ini().WriteString(QStringLiteral("application"), QStringLiteral("updatemode"), text(c.stored));
        loadThenSaveFresh();
        EXPECT_EQ(m_cfg.UpdateMode, c.mode) << c.stored;
        EXPECT_EQ(read("application", "updatemode"), text(c.written)) << c.stored;
    }
}

TEST_F(SettingsCatalogueTest, ServerStatusInterval_belowAMinuteBecomesAMinuteAndIsSavedSo)
{
    // 59 is raised to 60 and 61 stays as it is, which pins the limit from both sides. Text that is
    // not a number also ends at 60.
    const std::pair<const char *, int> cases[] = {{"0", 60}, {"59", 60}, {"-5", 60}, {"abc", 60}, {"61", 61}};
    for (const auto &[stored, expected] : cases) {
        m_cfg.SettingsFile = path("settings.dat");
        settingsText(QByteArray("[application]\nServerStatusInterval=") + stored + '\n');
        loadThenSaveFresh();
        // Checks the value in memory and the one in the file, as a correction made only on saving
        // would leave the running program with the low interval.
        EXPECT_EQ(m_cfg.ServerStatusInterval, expected) << stored;
        EXPECT_EQ(read("application", "ServerStatusInterval"), QString::number(expected)) << stored;
    }
}

TEST_F(SettingsCatalogueTest, EmptyTexts_takeTheirDefaults)
{
    // The time server has a default that is not empty, so its empty entry is replaced. The two
    // addresses default to nothing and stay empty. The unknown date format falls back to long.
    settingsText("[update]\nversionURL=\nTimeServer=\ninfoXMLfile=\n[bubble]\ndateFormat=tiny\n");
    LoadSettings(m_cfg);
    // QString treats a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(m_cfg.versionURL, QString());
    EXPECT_EQ(m_cfg.TimeServer, TCFG::DefaultTimeServer());
    EXPECT_EQ(m_cfg.infoXMLfile, QString());
    EXPECT_EQ(m_cfg.bubble.dateFormat, TBubbleDateFormat::Long);
}

TEST_F(SettingsCatalogueTest, MalformedFile_givesDefaultsAndAnUnwritableOneThrowsOnSave)
{
    // Mixes bytes that are not valid UTF-8, a NUL within a header, a line with neither key nor
    // value, and numbers that are empty, not numeric, too large for an int, or a hex prefix
    // without digits.
    const char garbage[] = "\xFF\xFE[application\0x]]\n=\n[minerals]\ntritanium=\npyerite=lots\n"
                           "[application]\nHTTPserverPort=99999999999\nlistStyle=0x\n";
    // sizeof counts the terminator, hence the minus one. Passing the length keeps everything after
    // the embedded NUL, which a plain C string would cut off.
    settingsText(QByteArray(garbage, sizeof garbage - 1));
    EXPECT_NO_THROW(LoadSettings(m_cfg));
    // An empty number counts as no number: tritanium gets its default of 1.5, not 0.
    EXPECT_EQ(m_cfg.minerals.tritanium, 1.5);
    EXPECT_EQ(m_cfg.HTTPserverPort, 26000);
    EXPECT_EQ(m_cfg.listStyle, 2);

    // A folder where the file should be: nothing can be read or written.
    m_cfg.SettingsFile = path("settings.dir");
    QDir().mkdir(m_cfg.SettingsFile);
    // A new object is used because m_cfg already holds loaded values, which could make the check
    // of the default pass without the second load doing anything.
    TCFG fresh;
    fresh.setAppDir(m_dir.path());
    fresh.SettingsFile = m_cfg.SettingsFile;
    EXPECT_NO_THROW(LoadSettings(fresh));
    EXPECT_TRUE(fresh.runOnlyOnce);
    EXPECT_THROW(SaveSettings(fresh, false), EFileError);
}

TEST_F(SettingsCatalogueTest, Hooks_runInTheirPlaceOfTheSequence)
{
    // The hooks note each call as text in one list, so a single comparison checks the order, the
    // arguments and the absence of further calls.
    QStringList calls;
    TSettingsHooks hooks;
    // Just the file name is noted, as the folder is a different temporary one on each run.
    hooks.errorLogFile = [&](const QString &file) {
        calls << QStringLiteral("errorLog ") + QFileInfo(file).fileName();
    };
    hooks.debugMenu = [&](bool shown) { calls << QStringLiteral("debugMenu %1").arg(int(shown)); };
    // Reads AppLogFile from the configuration itself, which shows that the name is set by the time
    // the hook runs.
    hooks.logFilesSet = [&] {
        calls << QStringLiteral("logFiles ") + QFileInfo(m_cfg.AppLogFile).fileName();
    };
    // The expected "schedule 26 0" proves the order: port 26 from the file has replaced the
    // default 25, while minimizeOnClose is still 0 although the file says 1.
    hooks.loadSchedule = [&] {
        // The mail and proxy sections are read before the schedule, the tray keys after it.
        calls << QStringLiteral("schedule %1 %2").arg(m_cfg.SMTP.port).arg(int(m_cfg.minimizeOnClose));
    };
    hooks.panelShown = [&](TSettingsPanel panel, bool shown) {
        calls << QStringLiteral("panel %1 %2").arg(int(panel)).arg(int(shown));
    };
    // The old action section must be gone before the hook writes its own. Otherwise a shorter list
    // would leave rules of the previous save behind it.
    hooks.writeActions = [&](TIniFile &settings, bool incident) {
        EXPECT_FALSE(settings.SectionExists(QStringLiteral("action")));
        settings.WriteString(QStringLiteral("action"), QStringLiteral("0"), QStringLiteral("rule"));
        calls << QStringLiteral("actions %1").arg(incident);
    };
    hooks.saveLog = [&](TSettingsLog log) { calls << QStringLiteral("log %1").arg(int(log)); };
    // Reads through a TIniFile of its own, so what was written before this point must already be
    // in the file. FTPthrottleConnections is the last key there, and confirmSetTraining, next in
    // the table, is not written yet, hence the 0.
    hooks.saveStyles = [&] {
        const QStringList written = ini().ReadSection(QStringLiteral("application"));
        calls << QStringLiteral("styles %1 %2")
                     .arg(written.last(),
                          QString::number(written.contains(QStringLiteral("confirmSetTraining"))));
    };
    hooks.saveSchedule = [&] { calls << QStringLiteral("saveSchedule"); };
    hooks.saveExports = [&] { calls << QStringLiteral("saveExports"); };

    const PinnedClock clock(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)));
    // The values differ from the defaults, so the calls can be traced to the file: ShowPlanner=0
    // gives "panel 4 0", and with connection=0 and server=1 the logs 0 and 2 are saved but not 1.
    settingsText("[application]\nminimizeOnClose=1\n[SMTP]\nport=26\n[logging]\nconnection=0\nserver=1\n"
                 "[layout]\nShowBooks=1\nShowPlanner=0\n[action]\n0=stale\n1=stale\n");
    LoadSettings(m_cfg, hooks);
    SaveSettings(m_cfg, false, hooks);
    const QStringList expected{
        QStringLiteral("errorLog error20240305060708.log"),
        QStringLiteral("debugMenu 0"),
        QStringLiteral("logFiles app20240305060708.log"),
        QStringLiteral("schedule 26 0"),
        QStringLiteral("panel 0 1"),
        QStringLiteral("panel 1 1"),
        QStringLiteral("panel 2 1"),
        QStringLiteral("panel 3 1"),
        QStringLiteral("panel 4 0"),
        QStringLiteral("actions 0"),
        QStringLiteral("log 0"),
        QStringLiteral("log 2"),
        QStringLiteral("styles FTPthrottleConnections 0"),
        QStringLiteral("saveSchedule"),
        QStringLiteral("saveExports"),
    };
    EXPECT_EQ(calls, expected);
    // Neither stale line is left, not even the one numbered 1, which the hook did not overwrite.
    EXPECT_EQ(ini().ReadSectionValues(QStringLiteral("action")), QStringList{QStringLiteral("0=rule")});
}

TEST_F(SettingsCatalogueTest, ScheduleAndExportFailures_escapeWithTheirPrefix)
{
    struct Case {
        // A pointer to a member picks the hook that fails, so one loop body serves both cases.
        std::function<void()> TSettingsHooks::*hook;
        const char *message;
    };
    const Case cases[] = {
        {&TSettingsHooks::saveSchedule, "Agendalist: disk full"},
        {&TSettingsHooks::saveExports, "Exportlist: disk full"},
    };
    for (const Case &c : cases) {
        TSettingsHooks hooks;
        // Reads as hooks.*(c.hook), since the dot binds first. The other hooks stay empty, and
        // SaveSettings has to get past them to reach this one.
        hooks.*c.hook = [] { throw EFileError(QStringLiteral("disk full")); };
        try {
            SaveSettings(m_cfg, false, hooks);
            ADD_FAILURE() << c.message;
        } catch (const EFileError &e) {
            // The whole message is compared: the prefix names the list that failed, followed by
            // the unchanged text of the original error.
            EXPECT_EQ(e.message(), text(c.message));
        }
    }
}

TEST_F(SettingsCatalogueTest, IncidentCopy_leavesOutCredentialsAndAddresses)
{
    // In an ordinary save a passphrase other than the built-in one goes into the security section,
    // so this gives the incident copy something it has to leave out.
    m_cfg.dataFilePassphrase = QStringLiteral("my own passphrase");
    TSecure cipher(m_cfg.dataFilePassphrase);
    m_cfg.SMTP.password = cipher.Encipher(QStringLiteral("smtp-secret"));
    m_cfg.Proxy.password = cipher.Encipher(QStringLiteral("proxy-secret"));
    m_cfg.SMTP.senderaddress = QStringLiteral("pilot@example.org");
    m_cfg.SettingsFile = path("incident.dat");
    // The target already holds an address. It must not survive the save, even though it comes from
    // the old file and not from the configuration.
    settingsText("[action]\n0=mail to pilot@example.org\n");

    bool incidentSeen = false;
    TSettingsHooks hooks;
    // The flag reaches the hook because the rules are written there, so removing addresses from
    // them is the hook's task and not that of SaveSettings.
    hooks.writeActions = [&](TIniFile &settings, bool incident) {
        incidentSeen = incident;
        settings.WriteString(QStringLiteral("action"), QStringLiteral("0"),
                             QStringLiteral("mail to (removed)"));
    };
    SaveSettings(m_cfg, true, hooks);

    EXPECT_TRUE(incidentSeen);
    EXPECT_FALSE(ini().SectionExists(QStringLiteral("SMTP")));
    EXPECT_FALSE(ini().SectionExists(QStringLiteral("Proxy")));
    EXPECT_FALSE(ini().SectionExists(QStringLiteral("security")));
    // Five folder entries move here from the application section, in their stored form with
    // %APPDIR%, so these lines do not reveal the actual folder.
    EXPECT_EQ(ini().ReadSectionValues(QStringLiteral("incident data")),
              (QStringList{
                  QStringLiteral("XMLdir=%APPDIR%/XML/"), QStringLiteral("Portraitdir=%APPDIR%/portraits/"),
                  QStringLiteral("logdir=%APPDIR%/logs/"), QStringLiteral("exportdir=%APPDIR%/export/"),
                  QStringLiteral("notesdir=%APPDIR%/notes/")}));
    EXPECT_TRUE(read("application", "XMLdir").isEmpty());
    const QByteArray bytes = readFileBytes(m_cfg.SettingsFile);
    // "secret" also covers both clear-text passwords, as each of them ends in that word.
    for (const char *secret : {"my own passphrase", "pilot@example.org", "secret"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    // The enciphered forms must be missing too, since anyone with the passphrase could turn them
    // back into the passwords.
    for (const QString &enciphered : {m_cfg.SMTP.password, m_cfg.Proxy.password})
        EXPECT_FALSE(bytes.contains(enciphered.toUtf8()));
}

TEST_F(SettingsCatalogueTest, Passwords_stayEncipheredInTheFileAndInMemory)
{
    // Configuration fields take passwords already enciphered. SaveSettings writes them as they
    // are, so a caller that stores clear text here would put it into the file.
    const QString enciphered = TSecure().Encipher(QStringLiteral("hunter2"));
    m_cfg.SMTP.password = enciphered;
    m_cfg.SMTP.popPass = enciphered;
    m_cfg.Proxy.password = enciphered;
    m_cfg.Proxy.host = QStringLiteral("proxy.example.org");
    m_cfg.HTTPtimeOut = 12;
    SaveSettings(m_cfg, false);
    EXPECT_FALSE(readFileBytes(m_cfg.SettingsFile).contains("hunter2"));

    // Loading into a second object makes sure the values come from the file and not from what the
    // test assigned above.
    TCFG loaded;
    loaded.setAppDir(m_dir.path());
    loaded.SettingsFile = m_cfg.SettingsFile;
    LoadSettings(loaded);
    EXPECT_EQ(loaded.SMTP.password, enciphered);
    EXPECT_EQ(loaded.SMTP.popPass, enciphered);
    EXPECT_EQ(loaded.Proxy.password, enciphered);
    EXPECT_EQ(TSecure().Decipher(loaded.Proxy.password), QStringLiteral("hunter2"));

    // The snapshot passes the proxy password on still enciphered, so its user has to decipher it.
    // A timeout of 12 differs from the default of 30 and therefore must have been loaded.
    const TCFGSnapshot snapshot = loaded.snapshot();
    EXPECT_EQ(snapshot.ProxyHost, QStringLiteral("proxy.example.org"));
    EXPECT_EQ(snapshot.ProxyPassword, enciphered);
    EXPECT_EQ(snapshot.HttpTimeout, 12);
}

TEST_F(SettingsCatalogueTest, Passphrase_isAppliedFirstAndWrittenOnlyWhenNotTheShippedOne)
{
    settingsText("[security]\ndataFilePassphrase=Quiet Harbour 42\n");
    LoadSettings(m_cfg);
    // Loading makes the passphrase the default for new TSecure objects. It has to happen before
    // any stored value is deciphered with one.
    EXPECT_EQ(TSecure::DefaultPassphrase(), QStringLiteral("Quiet Harbour 42"));
    SaveSettings(m_cfg, false);
    EXPECT_EQ(read("security", "dataFilePassphrase"), QStringLiteral("Quiet Harbour 42"));

    // The file still has the section from the save before, so going back to the built-in
    // passphrase must remove it and not merely skip writing it.
    m_cfg.dataFilePassphrase = TCFG::BuiltInPassphrase();
    SaveSettings(m_cfg, false);
    EXPECT_FALSE(ini().SectionExists(QStringLiteral("security")));

    // An emptied passphrase would leave enciphered values in clear text.
    settingsText("[security]\ndataFilePassphrase=\n");
    LoadSettings(m_cfg);
    EXPECT_EQ(TSecure::DefaultPassphrase(), TCFG::BuiltInPassphrase());
}

} // namespace
