#pragma once

#include "storage/inifile.h"

#include <QMutex>
#include <QString>

// What worker threads read while they run a task: copies, so a worker never sees a text while the
// interface thread replaces it.
struct TCFGSnapshot {
    bool debugMode = false;
    QString DebugDir; // expanded, ends in '/'
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword; // enciphered, as stored
    int HttpTimeout = 0;
};

// The eight folder settings in their stored form ("%APPDIR%/XML/"); expand with the TCFG accessors.
struct TStoredFolders {
    QString XMLDir;
    QString DebugDir;
    QString ScriptDir;
    QString LogDir;
    QString ExportDir;
    QString NotesDir;
    QString PortraitDir;
    QString SigDir;
};

// The configuration of the run; one instance, changed on the interface thread only.
class TCFG {
public:
    TCFG();
    TCFG(const TCFG &) = delete;
    TCFG &operator=(const TCFG &) = delete;

    QString AppDir; // ends in '/'
    QString SettingsFile;
    TStoredFolders Stored;

    // Rebuilt at every start: this run's logs and the help file.
    QString ConnectionLogFile;
    QString AppLogFile;
    QString ActionLogFile;
    QString ServerLogFile;
    QString HelpFile;
    static constexpr double VersionCheckInterval = 1.0 / 24.0; // one hour, in days

    bool runOnlyOnce = true;
    bool startMinimized = false;
    bool hideSplashScreen = false;
    bool minimizeToTray = true;
    bool debugmode = false;

    // Sets AppDir with the trailing '/' every expansion relies on.
    void setAppDir(const QString &dir);

    TIniFile settings() const { return TIniFile(SettingsFile); }

    // The keys read before any window exists; needs SettingsFile only.
    void LoadEarly();
    // Reads the folder keys (and debugmode, which decides whether Debugdir is read), stores them
    // normalised and creates each missing folder one level deep. Needs AppDir.
    void LoadFolders();

    // Expanded folders, each ending in '/', so callers append file names directly.
    QString XMLDir() const { return expandFolder(Stored.XMLDir); }
    QString DebugDir() const { return expandFolder(Stored.DebugDir); }
    QString ScriptDir() const { return expandFolder(Stored.ScriptDir); }
    QString LogDir() const { return expandFolder(Stored.LogDir); }
    QString ExportDir() const { return expandFolder(Stored.ExportDir); }
    QString NotesDir() const { return expandFolder(Stored.NotesDir); }
    QString PortraitDir() const { return expandFolder(Stored.PortraitDir); }
    QString SigDir() const { return expandFolder(Stored.SigDir); }

    // A folder the user chose -> its stored form: inside AppDir it becomes "%APPDIR%/...", a relative
    // one is taken as relative to AppDir, anything else is kept; always ends in '/'.
    QString StorePath(const QString &path) const;
    // A stored form -> a usable path ("%APPDIR%" in any letter case replaced by AppDir).
    QString ExpandPath(const QString &stored) const;

    // Safe from any thread.
    TCFGSnapshot snapshot() const;
    void publishSnapshot(const TCFGSnapshot &snapshot);

private:
    QString expandFolder(const QString &stored) const;
    QString appDirForm() const;

    mutable QMutex m_snapshotMutex;
    TCFGSnapshot m_snapshot;
};
