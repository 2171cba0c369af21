#pragma once

#include "storage/inifile.h"

#include <QMutex>
#include <QString>

// What worker threads read while they run a task: copies, so a worker never sees a text while the
// interface thread replaces it.
struct TCFGSnapshot {
    bool debugMode = false;
    QString DebugDir; // expanded, ends in '/'
    bool ProxyEnabled = false;
    bool ProxyAuthenticate = false;
    QString ProxyHost;
    int ProxyPort = 0;
    QString ProxyUser;
    QString ProxyPassword; // enciphered, as stored
    int ProxyFTPtype = 0;
    int HttpTimeout = 0;
};

// `UpdateMode`: written "manual", "smart" or "safe".
enum class TUpdateMode { Manual, Smart, Safe };
// `dateFormat` of the tray bubble: written "long" or "short".
enum class TBubbleDateFormat { Long, Short };

// Passwords here and in TProxySettings stay enciphered (data-file cipher, Base64) in memory as in the
// file: only the code that uses one deciphers it, so no copy of TCFG ever holds a password in clear.
struct TSMTPSettings {
    QString host;
    QString username;
    QString password; // enciphered
    int port = 25;
    bool loginrequired = false;
    QString senderaddress;
    bool authenticatePop = false;
    QString popUser;
    QString popPass; // enciphered
    int popPort = 110;
    QString popAuthServer;
};

struct TProxySettings {
    bool Authenticate = false;
    bool enabled = false;
    QString host;
    int port = 8080;
    QString username;
    QString password; // enciphered
    int FTPtype = 0;  // "none", "UserSite", "Site", "Open", "UserPass", "Transparent"
};

struct TLoggingSettings {
    bool action = true;
    bool connection = true;
    bool server = false;
    bool exception = true; // always on
    bool deleteFiles = false;
    bool characterCash = true;
    bool characterSP = true;
    bool trainingHistory = true;
    bool rollLogFiles = false;
    int rollLogFilesSize = 1000;
};

// ISK per unit.
struct TMineralPrices {
    double tritanium = 1.5;
    double pyerite = 4.5;
    double mexallon = 15;
    double isogen = 62;
    double nocxium = 256;
    double zydrine = 4000;
    double megacyte = 8000;
    double morphite = 17000;
};

struct TBubbleSettings {
    TBubbleDateFormat dateFormat = TBubbleDateFormat::Long;
    int visibleInterval = 3000; // ms
    bool showLevelInfo = true;
    bool active = true;
    int transparancy = 180; // 0..255
    bool transparant = false;
};

struct TSpecialSettings {
    QString source; // appended as "&source=" to character-data and version-check requests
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

    // The catalogue of settings.dat, one field per key, each with its default; LoadSettings and
    // SaveSettings (settingscatalogue.h) move them. Colours are 24-bit with red in the low byte.

    // Section `security`. Clear text: it is the key of the data-file cipher itself.
    QString dataFilePassphrase = BuiltInPassphrase();

    // Section `application`.
    bool runOnlyOnce = true;
    bool startMinimized = false;
    bool hideSplashScreen = false;
    bool minimizeToTray = true;
    bool UserDebug = false;
    bool debugmode = false;
    TUpdateMode UpdateMode = TUpdateMode::Manual;
    bool AskForPassword = false;
    int ServerStatusInterval = 60; // seconds, never below 60 after LoadSettings
    bool UpdateServerStatus = false;
    bool HTTPserverEnabled = false;
    int HTTPserverPort = 26000;
    // Loopback unless the user serves another machine on purpose: the pages show notes and character data.
    QString HTTPserverAddress = QStringLiteral("127.0.0.1");
    bool UpdateOnStartup = false;
    bool DoubleCheckASP = true;
    bool minimizeOnClose = false;
    bool TTinCaption = false;
    bool traySignalServer = true;
    bool animateTrayIcons = false;
    bool CaptionShowSkill = true;
    int listStyle = 2;
    bool ShowAlerts = true;
    bool ShowAlertsHighlight = false;
    bool PromptGlobalError = true;
    bool AskedForAutoUpdate = false;
    bool HideEmptyQueues = true;
    bool AlwaysShowTrayIcons = true;
    bool StartWithWindows = false;
    int HTTPtimeOut = 30; // seconds
    bool AttrBreakdown = true;
    bool DrawIndicator = true;
    QString EVEclient;             // `EVE client`
    bool savePeriodically = false; // `save periodically`
    bool HighlightBooks = false;
    int FTPthrottleConnections = 0;
    bool confirmSetTraining = true;
    int signatureInterval = 1000; // `signature interval`
    bool TranquilityMOTD = false;
    bool useOutlookStyleReminder = false;

    TSMTPSettings SMTP;
    TProxySettings Proxy;
    TLoggingSettings logging;

    // Section `IGB`.
    bool ShowNoteDate = true;
    bool ShowNoteLocation = true;
    bool ShowCorpInfo = false;
    bool ShowCharTitle = false;

    TMineralPrices minerals;

    // Section `update`.
    bool checkForUpdatesStartup = true;
    bool checkForUpdatesRun = false;
    // Empty: there is no maker's site to ask unless one is set.
    QString versionURL;
    bool VerifyTime = true;
    QString TimeServer = DefaultTimeServer();
    int infoXMLversion = -1;
    QString infoXMLfile;

    // Section `export`.
    bool exportAtStartup = true;
    bool QuickToText = false;
    bool FTPNoSpaces = false;
    bool FTPNoDot = false;
    int ISKgraphDays = 7;
    int SPGgraphDays = 7;
    bool embeddedCSS = false;
    QString CSSfile;

    // Section `layout`, the settings keys (the geometry is TLayoutSettings).
    bool ShowBooks = false;
    bool ShowCharacterNotes = true;
    bool ActionMessagesOnTop = true;
    bool DialogsOnTop = true;
    bool ShowSkillProperties = true;
    bool ShowCharacters = true;
    bool ShowPlanner = true;

    // Section `planner`.
    int CurrentColor = 16768443;
    int HelpColor = 8421631;
    int SkillColor = 9549311;

    TBubbleSettings bubble;
    TSpecialSettings special;

    static QString DefaultTimeServer();
    // TSecure's passphrase as shipped, whatever settings.dat has set since.
    static QString BuiltInPassphrase();

    // Sets AppDir with the trailing '/' every expansion relies on.
    void setAppDir(const QString &dir);

    TIniFile settings() const { return TIniFile(SettingsFile); }

    // The keys read before any window exists; needs SettingsFile only.
    void LoadEarly();
    // Reads the folder keys (and debugmode, which decides whether Debugdir is read), stores them
    // normalised and creates each missing folder one level deep. Needs AppDir.
    void LoadFolders();
    // One folder key the same way, whatever debugmode says.
    void LoadFolder(const TIniFile &ini, QString TStoredFolders::*field);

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
    // Publishes the current debug, proxy and HTTP values; call after changing them.
    void refreshSnapshot();

private:
    QString expandFolder(const QString &stored) const;
    QString appDirForm() const;

    mutable QMutex m_snapshotMutex;
    TCFGSnapshot m_snapshot;
};
