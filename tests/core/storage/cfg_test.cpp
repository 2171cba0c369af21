/*
 * Fixes how TCFG converts folder settings, what it reads from the settings file and how it hands a
 * consistent copy to other threads. StorePath puts %APPDIR% in place of the application folder,
 * Stored keeps that form, and ExpandPath and the folder getters resolve it against the current
 * folder. The application folder and the settings file therefore have to be set before anything is
 * loaded, which the fixture does on a temporary folder.
 */
#include "storage/cfg.h"

#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct PathCase {
    const char *input;
    const char *expected;
};

TEST(Cfg, ExpandPath_replacesThePlaceholderInRelativeForms)
{
    TCFG cfg;
    cfg.setAppDir(QStringLiteral("/opt/skw"));
    // Backslashes become '/' and runs of '/' shrink to one, except that exactly two at the start
    // are kept for a network share; three at the start shrink to one. The placeholder ignores
    // letter case, but after an absolute start such as "/abs/" it is left as it is.
    const PathCase cases[] = {
        {"%APPDIR%/XML/", "/opt/skw/XML/"},
        {"%appdir%/logs/", "/opt/skw/logs/"},
        {"%APPDIR%", "/opt/skw/"},
        {"%APPDIR%\\XML\\", "/opt/skw/XML/"},
        {"%APPDIR%%APPDIR%/x/", "/opt/skw/opt/skw/x/"},
        {"//server/share/logs/", "//server/share/logs/"},
        {"\\\\server\\share\\logs\\", "//server/share/logs/"},
        {"///data/x/", "/data/x/"},
        {"/data//x///", "/data/x/"},
        {"/abs/%APPDIR%/", "/abs/%APPDIR%/"},
        {"%TEMP%/x/", "%TEMP%/x/"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(cfg.ExpandPath(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Cfg, StorePath_foldersInsideTheApplicationFolderUseThePlaceholder)
{
    TCFG cfg;
    cfg.setAppDir(QStringLiteral("/opt/skw/"));
    // A path counts as inside only if it starts with the application folder as whole folder names
    // in the same letter case, so "/opt/skwx/y" and "/OPT/skw/XML" stay absolute. A relative path
    // is taken as lying under the application folder. Each result ends with '/'.
    const PathCase cases[] = {
        {"/opt/skw/XML", "%APPDIR%/XML/"},
        {"/opt/skw/XML/", "%APPDIR%/XML/"},
        {"/opt//skw///XML", "%APPDIR%/XML/"},
        {"\\opt\\skw\\XML", "%APPDIR%/XML/"},
        {"/opt/skw", "%APPDIR%/"},
        {"XML", "%APPDIR%/XML/"},
        {"XML\\sub", "%APPDIR%/XML/sub/"},
        {"", "%APPDIR%/"},
        {"%APPDIR%", "%APPDIR%/"},
        {"%appdir%/x", "%appdir%/x/"},
        {"%TEMP%/x", "%TEMP%/x/"},
        {"/data", "/data/"},
        {"/OPT/skw/XML", "/OPT/skw/XML/"},
        {"/opt/skwx/y", "/opt/skwx/y/"},
        {"/backup/opt/skw/x", "/backup/opt/skw/x/"},
        {"//server/share", "//server/share/"},
        {"\\\\server\\share\\\\x", "//server/share/x/"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(cfg.StorePath(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Cfg, StoredFolders_followTheApplicationFolderWhenItMoves)
{
    TCFG cfg;
    cfg.setAppDir(QStringLiteral("/old/place"));
    // Has to run while the old folder is set, since that is what turns the path into
    // "%APPDIR%/XML/" and lets it follow the move. The log folder lies outside and stays absolute.
    cfg.Stored.XMLDir = cfg.StorePath(QStringLiteral("/old/place/XML"));
    cfg.Stored.LogDir = cfg.StorePath(QStringLiteral("/var/log/skw"));
    cfg.Stored.SigDir = QStringLiteral("%APPDIR%/sig"); // a hand-edited form without the final '/'
    cfg.setAppDir(QStringLiteral("/new/place/"));
    EXPECT_EQ(cfg.XMLDir(), QStringLiteral("/new/place/XML/"));
    EXPECT_EQ(cfg.LogDir(), QStringLiteral("/var/log/skw/"));
    EXPECT_EQ(cfg.SigDir(), QStringLiteral("/new/place/sig/"));
    // ScriptDir was not set in this test and resolves to the application folder itself.
    EXPECT_EQ(cfg.ScriptDir(), QStringLiteral("/new/place/"));
}

class CfgFileTest : public ::testing::Test {
protected:
    // Writes no settings file, so a test that loads before calling settingsText sees the defaults.
    void SetUp() override
    {
        m_cfg.setAppDir(m_dir.path());
        m_cfg.SettingsFile = m_dir.filePath(QStringLiteral("settings.dat"));
    }
    void settingsText(const QByteArray &text) { writeFileBytes(m_cfg.SettingsFile, text); }
    bool exists(const QString &relative) const { return QFileInfo(m_dir.filePath(relative)).isDir(); }

    QTemporaryDir m_dir;
    TCFG m_cfg;
};

TEST_F(CfgFileTest, LoadEarly_readsTheStartupKeysWithTheirDefaults)
{
    m_cfg.LoadEarly();
    EXPECT_TRUE(m_cfg.runOnlyOnce);
    EXPECT_FALSE(m_cfg.startMinimized);
    EXPECT_FALSE(m_cfg.hideSplashScreen);
    EXPECT_TRUE(m_cfg.minimizeToTray);
    EXPECT_FALSE(m_cfg.debugmode);

    // Each value is the opposite of the default checked above, so a key that was not read would
    // fail. The spelling RUNONLYONCE and the value 2 also show that keys ignore letter case and
    // that a number other than 0 and 1 counts as true.
    settingsText("[Application]\nRUNONLYONCE=0\nstartMinimized=1\nhideSplashScreen=2\n"
                 "minimizeToTray=0\ndebugmode=1\n");
    m_cfg.LoadEarly();
    EXPECT_FALSE(m_cfg.runOnlyOnce);
    EXPECT_TRUE(m_cfg.startMinimized);
    EXPECT_TRUE(m_cfg.hideSplashScreen);
    EXPECT_FALSE(m_cfg.minimizeToTray);
    EXPECT_TRUE(m_cfg.debugmode);
}

TEST_F(CfgFileTest, LoadFolders_normalisesTheKeysAndCreatesMissingFolders)
{
    const QTemporaryDir outside;
    const QString elsewhere = outside.path();
    // Covers one form for each key: an outside path with a doubled '/', a relative name, an empty
    // value that takes the default, a backslash form, and an absolute path inside the application
    // folder. ScriptDir is left out and falls back to the application folder.
    settingsText("[application]\n"
                 "xmldir=" + elsewhere.toUtf8() + "//chars\n"
                 "LogDir=mylogs\n"
                 "ExportDir=\n"
                 "NotesDir=%appdir%\\notes2\n"
                 "SigDir=" + m_dir.path().toUtf8() + "/sig\n"
                 "Portraitdir=missing/parent\n"
                 "Debugdir=dbg\n");
    m_cfg.LoadFolders();
    EXPECT_EQ(m_cfg.Stored.XMLDir, elsewhere + QStringLiteral("/chars/"));
    EXPECT_EQ(m_cfg.Stored.LogDir, QStringLiteral("%APPDIR%/mylogs/"));
    EXPECT_EQ(m_cfg.Stored.ExportDir, QStringLiteral("%APPDIR%/export/"));
    EXPECT_EQ(m_cfg.Stored.NotesDir, QStringLiteral("%appdir%/notes2/"));
    EXPECT_EQ(m_cfg.Stored.SigDir, QStringLiteral("%APPDIR%/sig/"));
    EXPECT_EQ(m_cfg.Stored.ScriptDir, QStringLiteral("%APPDIR%/"));
    // "Debugdir=dbg" is in the file, but outside debug mode the default is stored instead.
    EXPECT_EQ(m_cfg.Stored.DebugDir, QStringLiteral("%APPDIR%/debug/"));
    EXPECT_EQ(m_cfg.NotesDir(), m_dir.path() + QStringLiteral("/notes2/"));

    EXPECT_TRUE(QFileInfo(elsewhere + QStringLiteral("/chars")).isDir());
    for (const char *folder : {"mylogs", "export", "notes2", "sig"})
        EXPECT_TRUE(exists(QString::fromUtf8(folder))) << folder;
    // One level only, and the debug folder only in debug mode.
    EXPECT_FALSE(exists(QStringLiteral("missing")));
    EXPECT_FALSE(exists(QStringLiteral("dbg")));
    EXPECT_FALSE(exists(QStringLiteral("debug")));
    EXPECT_FALSE(m_cfg.snapshot().debugMode);

    // LoadFolders reads the debug flag from the file by itself, so the second call takes up "dbg",
    // creates it and publishes a new snapshot with the resolved path.
    TIniFile(m_cfg.SettingsFile).WriteBool(QStringLiteral("application"), QStringLiteral("debugmode"), true);
    m_cfg.LoadFolders();
    EXPECT_EQ(m_cfg.Stored.DebugDir, QStringLiteral("%APPDIR%/dbg/"));
    EXPECT_TRUE(exists(QStringLiteral("dbg")));
    EXPECT_TRUE(m_cfg.snapshot().debugMode);
    EXPECT_EQ(m_cfg.snapshot().DebugDir, m_dir.path() + QStringLiteral("/dbg/"));
}

// Each published set keeps two rules: the port equals the length of the host, and the user equals
// the host. A mix of two sets breaks one of them. The reader may run before the first publish, so
// the snapshot of a new TCFG has to keep both rules too.
TEST(Cfg, Snapshot_workersNeverSeeAHalfReplacedSet)
{
    TCFG cfg;
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const TCFGSnapshot s = cfg.snapshot();
            if (s.ProxyHost.size() != s.ProxyPort || s.ProxyUser != s.ProxyHost)
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        TCFGSnapshot s;
        // The length runs from 0 to 49 and starts again, so neighbouring sets always differ.
        s.ProxyHost = QString(i % 50, u'h');
        s.ProxyUser = s.ProxyHost;
        s.ProxyPort = int(s.ProxyHost.size());
        cfg.publishSnapshot(s);
    }
    // The reader loops until this is set, so join would otherwise wait for ever.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
