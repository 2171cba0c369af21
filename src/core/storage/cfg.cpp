#include "cfg.h"

#include "storage/secure.h"
#include "util/textutil.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kAppDirToken = QStringLiteral("%APPDIR%");
const QString kApplication = QStringLiteral("application");

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// A leading "//server" stays: it names a network share, not the root.
bool isNetworkPath(const QString &path)
{
    return path.startsWith(QStringLiteral("//")) && (path.size() == 2 || path[2] != u'/');
}

// Forms written on Windows use backslashes; they are read as separators.
QString forwardSlashes(const QString &path)
{
    QString result = path;
    return result.replace(u'\\', u'/');
}

QString collapseSeparators(const QString &path)
{
    const bool network = isNetworkPath(path);
    QString result;
    result.reserve(path.size());
    for (QChar c : path) {
        if (c == u'/' && result.endsWith(u'/'))
            continue;
        result += c;
    }
    return network ? QChar(u'/') + result : result;
}

struct FolderKey {
    QString TStoredFolders::*field;
    const char *key;
    const char *defaultForm;
};

const FolderKey kFolderKeys[] = {
    {&TStoredFolders::XMLDir, "XMLdir", "%APPDIR%/XML"},
    {&TStoredFolders::PortraitDir, "Portraitdir", "%APPDIR%/portraits"},
    {&TStoredFolders::ScriptDir, "ScriptDir", "%APPDIR%"},
    {&TStoredFolders::LogDir, "LogDir", "%APPDIR%/logs"},
    {&TStoredFolders::ExportDir, "ExportDir", "%APPDIR%/export"},
    {&TStoredFolders::NotesDir, "NotesDir", "%APPDIR%/notes"},
    {&TStoredFolders::SigDir, "SigDir", "%APPDIR%/signatures"},
    {&TStoredFolders::DebugDir, "Debugdir", "%APPDIR%/debug"},
};

// Taken before main(): settings.dat replaces TSecure's passphrase later, and SaveSettings still has to
// know whether the one in use is the shipped one.
const QString kBuiltInPassphrase = TSecure::DefaultPassphrase();

const FolderKey &folderKey(QString TStoredFolders::*field)
{
    for (const FolderKey &folder : kFolderKeys) {
        if (folder.field == field)
            return folder;
    }
    Q_UNREACHABLE();
}

} // namespace

QString TCFG::DefaultTimeServer()
{
    return QStringLiteral("pool.ntp.org");
}

QString TCFG::BuiltInPassphrase()
{
    return kBuiltInPassphrase;
}

TCFG::TCFG()
{
    for (const FolderKey &folder : kFolderKeys)
        Stored.*folder.field = withTrailingSlash(QString::fromLatin1(folder.defaultForm));
}

void TCFG::setAppDir(const QString &dir)
{
    AppDir = withTrailingSlash(dir);
}

void TCFG::LoadEarly()
{
    const TIniFile ini = settings();
    runOnlyOnce = ini.ReadBool(kApplication, QStringLiteral("runOnlyOnce"), true);
    startMinimized = ini.ReadBool(kApplication, QStringLiteral("startMinimized"), false);
    hideSplashScreen = ini.ReadBool(kApplication, QStringLiteral("hideSplashScreen"), false);
    minimizeToTray = ini.ReadBool(kApplication, QStringLiteral("minimizeToTray"), true);
    debugmode = ini.ReadBool(kApplication, QStringLiteral("debugmode"), false);
}

void TCFG::LoadFolders()
{
    const TIniFile ini = settings();
    debugmode = ini.ReadBool(kApplication, QStringLiteral("debugmode"), false);
    for (const FolderKey &folder : kFolderKeys) {
        if (folder.field == &TStoredFolders::DebugDir && !debugmode)
            continue;
        LoadFolder(ini, folder.field);
    }

    QMutexLocker locker(&m_snapshotMutex);
    m_snapshot.debugMode = debugmode;
    m_snapshot.DebugDir = DebugDir();
}

void TCFG::LoadFolder(const TIniFile &ini, QString TStoredFolders::*field)
{
    const FolderKey &folder = folderKey(field);
    const QString value = ini.ReadString(kApplication, QString::fromLatin1(folder.key));
    const QString stored = value.isEmpty() ? QString::fromLatin1(folder.defaultForm) : StorePath(value);
    Stored.*field = withTrailingSlash(stored);
    // One level only, and silently: the Parts writing into a folder report their own failures.
    const QString expanded = ExpandPath(Stored.*field);
    if (!QFileInfo::exists(expanded))
        QDir().mkdir(expanded);
}

QString TCFG::StorePath(const QString &path) const
{
    QString s = collapseSeparators(forwardSlashes(path));
    if (isNetworkPath(s) || s.startsWith(u'/') || s.contains(u'%')) {
        s = withTrailingSlash(s);
        // Case-sensitive: POSIX names differ by case, so "/Apps/" is not the folder "/apps/". A prefix
        // only: further in, the same letters name some other folder (/backup/home/me/app/).
        const QString appDir = appDirForm();
        if (appDir.startsWith(u'/') && s.startsWith(appDir))
            s = kAppDirToken + QChar(u'/') + s.mid(appDir.size());
        return s;
    }
    return withTrailingSlash(kAppDirToken + QChar(u'/') + s);
}

QString TCFG::ExpandPath(const QString &stored) const
{
    QString s = forwardSlashes(stored);
    // An absolute form is used as it is; only relative forms can carry the placeholder.
    if (!s.startsWith(u'/')) {
        const QString appDir = appDirForm();
        s = appDir.contains(kAppDirToken, Qt::CaseInsensitive)
                ? s.replace(kAppDirToken, appDir, Qt::CaseInsensitive)
                : ReplaceTextCI(s, kAppDirToken, appDir);
    }
    return collapseSeparators(s);
}

QString TCFG::appDirForm() const
{
    // Not set yet: relative to the working folder rather than the root.
    if (AppDir.isEmpty())
        return QStringLiteral("./");
    return withTrailingSlash(collapseSeparators(forwardSlashes(AppDir)));
}

QString TCFG::expandFolder(const QString &stored) const
{
    const QString expanded = ExpandPath(stored);
    return expanded.isEmpty() ? expanded : withTrailingSlash(expanded);
}

TCFGSnapshot TCFG::snapshot() const
{
    QMutexLocker locker(&m_snapshotMutex);
    return m_snapshot;
}

void TCFG::publishSnapshot(const TCFGSnapshot &snapshot)
{
    QMutexLocker locker(&m_snapshotMutex);
    m_snapshot = snapshot;
}

void TCFG::refreshSnapshot()
{
    TCFGSnapshot s;
    s.debugMode = debugmode;
    s.DebugDir = DebugDir();
    s.ProxyEnabled = Proxy.enabled;
    s.ProxyAuthenticate = Proxy.Authenticate;
    s.ProxyHost = Proxy.host;
    s.ProxyPort = Proxy.port;
    s.ProxyUser = Proxy.username;
    s.ProxyPassword = Proxy.password;
    s.ProxyFTPtype = Proxy.FTPtype;
    s.HttpTimeout = HTTPtimeOut;
    publishSnapshot(s);
}
