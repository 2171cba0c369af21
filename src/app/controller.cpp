#include "controller.h"

#include "datafiles.h"
#include "prompter.h"
#include "siblingapps.h"
#include "util/errors.h"
#include "util/usermessage.h"
#include "util/versioninfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

namespace {
const QString kSkillsFile = QStringLiteral("skills.xml");
const QString kHelpFileName = QStringLiteral("Skwrit.chm");

QString connectionTime()
{
    return TDateTime::now().format(QStringLiteral("dd/mm/yyy hh:nn:ss"));
}
} // namespace

QString TimeZoneText(int gmtOffsetSeconds)
{
    // "0.#": one optional decimal, rounded half away from zero.
    const double hours = std::round(gmtOffsetSeconds / 3600.0 * 10.0) / 10.0;
    QString number = QString::number(hours, 'f', 1);
    if (number.endsWith(QStringLiteral(".0")))
        number.chop(2);
    if (number == QStringLiteral("-0"))
        number = QStringLiteral("0");
    return hours < 0 ? QStringLiteral("GMT") + number : QStringLiteral("GMT+") + number;
}

Controller::Controller(Prompter &prompter, QObject *parent) : QObject(parent), m_prompter(prompter) {}

Controller::~Controller()
{
    SetUserMessageHandler({}); // the handler reaches into this object
}

void Controller::SetApplicationFolder(const QString &appDir)
{
    m_cfg.setAppDir(QDir::cleanPath(QDir(appDir).absolutePath()));
    m_cfg.SettingsFile = m_cfg.AppDir + QStringLiteral("settings.dat");
}

bool Controller::Guarded(const QString &source, const QString &location, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        m_logger.LogError(source, QString::fromUtf8(e.what()), TLogger::kCaughtException, location);
    } catch (...) {
        m_logger.LogError(source, QStringLiteral("unknown exception"), TLogger::kCaughtException, location);
    }
    return false;
}

void Controller::HandleGlobalException(const QString &message)
{
    m_logger.LogAppError(QStringLiteral("self"), message, QStringLiteral("global"));
    m_prompter.error(message);
}

QString Controller::LogText(const QString &which) const
{
    if (which == QStringLiteral("app"))
        return m_appLog.lines().join(QLatin1Char('\n'));
    if (which == QStringLiteral("connection"))
        return m_connectionLog.lines().join(QLatin1Char('\n'));
    if (which == QStringLiteral("action"))
        return m_actionLog.lines().join(QLatin1Char('\n'));
    if (which == QStringLiteral("error"))
        return m_logger.lines().join(QLatin1Char('\n'));
    return {};
}

void Controller::FormCreate()
{
    Guarded(QStringLiteral("main"), QStringLiteral("onCreate"), [this] {
        m_state = TRunState{};
        m_state.lastSaveTime = TDateTime::now();
        m_state.isMinimized = m_cfg.startMinimized;
        // Unhandled-exception hooks and crash reports: TODO(issue 3).
        SetUserMessageHandler([this](const QString &text) { m_prompter.info(text); });
        AppLog(QStringLiteral("starting Skillwright v%1").arg(QString::fromLatin1(kFileVersion)));
        WriteTimeZoneLine();
        // Tray icons, message catalogue, script provider, in-game browser, schedule, exports and the
        // update scheduler are created here as their subsystems arrive (issues 3 and 5).
    });
}

void Controller::WriteTimeZoneLine()
{
    AppLog(QStringLiteral("Windows Timezone information: ") + TimeZoneText(Clock::instance().gmtOffsetSeconds()));
}

void Controller::Initialize()
{
    Guarded(QStringLiteral("main"), QStringLiteral("initialize"), [this] {
        // 1. Sibling programs.
        IntegrateSiblings();
        // 2. Main area in layout style 1, splash closed.
        Q_EMIT initializeStarted();
        // 3.
        m_state.serverState = 5;
        m_state.serverPlayers = 0;
        m_state.serverStatusText = QStringLiteral("unknown");
        m_state.plannerDays = 5;
        // 4. Help file.
        LocateHelpFile();
        // 5. Message catalogue.
        LoadMessageCatalogue();
        // 6. Settings. The full catalogue arrives with issue 3; the folders and logs are configured now.
        m_cfg.LoadEarly();
        m_cfg.LoadFolders();
        ConfigureLogFiles();
        // 7. Text styles (styles.dat): TODO(issue 3).
        // 8. Skill tree icons from listStyle: TODO(issue 3).
        // 9. Version check at start: TODO (version checks).
        // 10-11. Script templates.
        m_scripts.FileVersion = VersionString(QStringLiteral("FileVersion"));
        m_scripts.ProductName = VersionString(QStringLiteral("ProductName"));
        LoadScripts();
        // 12. Master data (master.pak): TODO (ship data).
        // 13. Skill database.
        LoadSkillDatabase();
        // 14. Accounts: TODO(issue 4).
        // 15-16. Ship data and market groups: TODO (ship data).
        // 17. Notification rules: TODO (notification rules).
        // 18. Characters: TODO(issue 4).
        // 19. Window layout: TODO(issue 3).
        // 20. Caption: TODO(issue 5).
        // 21. Update at start: TODO(issue 5).
        // 22-23. Export jobs and export.css: TODO (exports).
        // 24. Blink, highlight, indicator and book buttons: TODO (planner).
        // 25. ApplySettings: TODO(issue 5).
    });
    AppLog(QStringLiteral("skillwright initialization completed"));
}

void Controller::IntegrateSiblings()
{
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (exe.isEmpty())
        return;
    const QString message = SiblingApps::registerRunning(exe, QString::fromLatin1(kFileVersion));
    if (!message.isEmpty())
        m_prompter.info(message);
}

QStringList Controller::SiblingMenuEntries() const
{
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    QString running = SiblingApps::nameOfExecutable(exe);
    if (running.isEmpty())
        running = QStringLiteral("Skillwright");
    QStringList out;
    for (const QString &n : SiblingApps::names())
        if (n != running)
            out << n;
    return out;
}

void Controller::LaunchSibling(const QString &name)
{
    const QString path = SiblingApps::executableOf(name, m_cfg.settings());
    if (path.isEmpty() || !QProcess::startDetached(path, {}))
        m_prompter.info(SiblingApps::notFoundMessage(name));
}

void Controller::LocateHelpFile()
{
    m_cfg.HelpFile = LocateDataFile(m_cfg.AppDir + kHelpFileName, kHelpFileName);
    if (!QFileInfo::exists(m_cfg.HelpFile)) {
        AppLog(QStringLiteral("unable to locate helpfile: ") + m_cfg.HelpFile);
        return;
    }
    for (const char *viewer : {"xchm", "kchmviewer"}) {
        m_helpViewer = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
        if (!m_helpViewer.isEmpty())
            return;
    }
    AppLog(QStringLiteral("HTML Help not installed; *.chm helpfiles not supported"));
}

bool Controller::ShowHelp(int context)
{
    if (m_helpViewer.isEmpty() || !QFileInfo::exists(m_cfg.HelpFile))
        return false;
    QStringList args{m_cfg.HelpFile};
    if (context > 0 && m_helpViewer.endsWith(QStringLiteral("xchm")))
        args = QStringList{QStringLiteral("-c"), QString::number(context), m_cfg.HelpFile};
    return QProcess::startDetached(m_helpViewer, args);
}

void Controller::ConfigureLogFiles()
{
    const QString logDir = m_cfg.LogDir();
    auto name = [&logDir](const char *prefix) -> QString {
        return logDir + QString::fromLatin1(prefix) + TDateTime::now().format(QStringLiteral("yyyymmddhhnnss")) +
               QStringLiteral(".log");
    };
    m_cfg.AppLogFile = name("app");
    m_cfg.ConnectionLogFile = name("connection");
    m_cfg.ActionLogFile = name("action");
    m_cfg.ServerLogFile = name("server");
    m_logger.ErrorLogFile = name("error");
    m_logger.AutoSave = true;
    m_connectionLog.SetFile(m_cfg.ConnectionLogFile);
    m_connectionLog.SetWriteThrough(m_cfg.debugmode);
    m_actionLog.SetFile(m_cfg.ActionLogFile);
    m_actionLog.SetWriteThrough(false);
    m_appLog.SetFile(m_cfg.AppLogFile);
    if (!m_appLog.Save())
        m_prompter.error(QStringLiteral("unable to write the log files in %1: the folder is missing or read-only")
                             .arg(QDir::toNativeSeparators(logDir)));
}

void Controller::LoadMessageCatalogue()
{
    const QString path = LocateDataFile(m_cfg.AppDir + QStringLiteral("messages.bfs"), QStringLiteral("messages.bfs"));
    try {
        m_messages.Load(path);
    } catch (const std::exception &) {
        m_prompter.warning(QStringLiteral("warning: unable to load messages.bfs"));
    }
}

void Controller::LoadScripts()
{
    const QString path = LocateDataFile(m_cfg.ScriptDir() + QStringLiteral("scripts.bfs"), QStringLiteral("scripts.bfs"));
    switch (m_scripts.Load(path)) {
    case TScriptProvider::kFileMissing:
        m_prompter.error(QStringLiteral("critical: unable to locate scripts.bfs"));
        break;
    case TScriptProvider::kInvalidFormat:
        m_prompter.error(QStringLiteral("critical: scripts.bfs has invalid format"));
        break;
    default: // a version mismatch loads without a word at start-up
        break;
    }
}

void Controller::LoadSkillDatabase()
{
    const QString path = LocateDataFile(m_cfg.AppDir + QStringLiteral("data/") + kSkillsFile, kSkillsFile);
    bool loaded = false;
    if (!QFileInfo::exists(path)) {
        m_prompter.error(QStringLiteral("critical: %1 not found!").arg(kSkillsFile));
    } else {
        Q_EMIT skillTreeCleared();
        m_skills.LoadFromFile(path);
        AppLog(QStringLiteral("initial skills load, database has version %1, %2 skills total")
                   .arg(m_skills.version)
                   .arg(m_skills.count()));
        Q_EMIT skillTreeRebuilt();
        loaded = m_skills.count() > 0;
    }
    if (!loaded)
        m_prompter.error(QStringLiteral("critical: error loading skill data"));
}

void Controller::ShutDown()
{
    if (m_state.shutDownDone)
        return;
    const QString source = QStringLiteral("main");
    // Every step is guarded on its own: a failure never stops the later ones.
    Guarded(source, QStringLiteral("close[0]"), [this] {
        Q_EMIT busyChanged(true);
        // Timers stop here once they exist: TODO(issue 5).
        Q_EMIT statusMessage(QStringLiteral("shutting down, please wait.."));
    });
    // Accounts are told the program is closing: TODO(issue 5).
    Guarded(source, QStringLiteral("close[0]"), [this] {
        ConnectionLog(QStringLiteral("%1 [ ] closing skillwright").arg(connectionTime()));
        AppLog(QStringLiteral("closing skillwright"));
    });
    // The in-game browser server stops here: TODO (in-game browser).
    Q_EMIT statusMessage(QStringLiteral("shutting down, please wait..(saving layout)"));
    m_state.shutDownDone = true;
    // Tray icons are deactivated and the layout saved (close[1]): TODO(issues 3 and 5).
    Q_EMIT statusMessage(QStringLiteral("shutting down, please wait..(saving characters)"));
    // Accounts and characters are saved (close[2]): TODO(issue 4).
    Q_EMIT statusMessage(QStringLiteral("shutting down, please wait..(saving settings)"));
    // Settings are saved (close[3]) and the run-data snapshot written: TODO(issue 3).
    // Old log files are deleted when configured (close[4]): TODO(issue 3).
    Q_EMIT busyChanged(false);
}

void Controller::FormDestroy()
{
    AppLog(QStringLiteral("application done"));
}

bool Controller::FormCloseQuery()
{
    const bool minimizeOnClose = m_cfg.settings().ReadBool(QStringLiteral("application"),
                                                           QStringLiteral("minimizeOnClose"), false);
    const bool allowed = m_state.quitRequested || !minimizeOnClose;
    if (allowed)
        AppLog(QStringLiteral("closeQuery received"));
    return allowed;
}

void Controller::acExitExecute()
{
    m_state.quitRequested = true;
}

void Controller::QueryEndSession()
{
    AppLog(QStringLiteral("skillwright WMEndSession received"));
    m_state.quitRequested = true;
    ShutDown();
}

void Controller::acSaveExecute()
{
    Q_EMIT statusMessage(QStringLiteral("saving settings.."));
    Q_EMIT busyChanged(true);
    Guarded(QStringLiteral("main"), QStringLiteral("save"), [this] {
        // Accounts, settings and the skill list's columns are saved here: TODO(issues 3 and 4).
        m_state.lastSaveTime = TDateTime::now();
    });
    Q_EMIT statusMessage(QString());
    Q_EMIT busyChanged(false);
}

void Controller::SetSourceFolder(const QString &settingsFile)
{
    const QFileInfo info(settingsFile);
    SetApplicationFolder(info.absolutePath());
    m_cfg.SettingsFile = info.absoluteFilePath();
    Initialize();
}

QString Controller::ExportBaseSkills(const QString &path)
{
    try {
        m_skills.ExportXML(path);
        return {};
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        m_logger.LogAppError(QStringLiteral("main"), message, QStringLiteral("exportBaseSkills"));
        return message;
    }
}
