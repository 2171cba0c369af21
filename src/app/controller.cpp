/*
 * Runs the program behind its windows: it loads settings, skills, accounts, rules and exports in a
 * fixed order, drives the periodic work from timers, and saves everything again on closing.
 * FormCreate comes first, then Initialize, whose last steps start the timers, and later ShutDown
 * and FormDestroy. The subsystems are members wired together with callbacks that capture the
 * controller, while results reach the user interface as signals and questions go through the
 * Prompter. Shared run state sits in m_state and configuration in m_cfg. Characters belong to
 * m_accounts and refer to m_skills, so replacing the skills means rebuilding the accounts too.
 */
#include "controller.h"

#include "autostart.h"
#include "caption.h"
#include "datafiles.h"
#include "prompter.h"
#include "siblingapps.h"
#include "storage/exceptionreports.h"
#include "storage/incident.h"
#include "storage/secure.h"
#include "model/character.h"
#include "retrieval/downloads.h"
#include "retrieval/serverstatus.h"
#include "retrieval/tcpthread.h"
#include "retrieval/threadlist.h"
#include "util/errors.h"
#include "util/stamps.h"
#include "util/durations.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/usermessage.h"
#include "util/versioninfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QMetaMethod>
#include <cmath>
#include <exception>

namespace {
const QString kSkillsFile = QStringLiteral("skills.xml");
const QString kHelpFileName = QStringLiteral("Skwrit.chm");

QString connectionTime()
{
    return TDateTime::now().format(QStringLiteral("dd/mm/yyy hh:nn:ss"));
}
} // namespace

// The result is a "GMT" label with at most one decimal: 3600 gives "GMT+1", -12600 gives
// "GMT-3.5", and 20700 (5.75 hours) rounds to "GMT+5.8".
QString TimeZoneText(int gmtOffsetSeconds)
{
    // "0.#": one optional decimal, rounded half away from zero.
    const double hours = std::round(gmtOffsetSeconds / 3600.0 * 10.0) / 10.0;
    QString number = QString::number(hours, 'f', 1);
    if (number.endsWith(QStringLiteral(".0")))
        number.chop(2);
    // A small negative offset rounds to minus zero: -60 seconds prints as "-0.0" and is cut to
    // "-0". Since minus zero is not below zero, the last line then adds the plus sign and the text
    // reads "GMT+0".
    if (number == QStringLiteral("-0"))
        number = QStringLiteral("0");
    return hours < 0 ? QStringLiteral("GMT") + number : QStringLiteral("GMT+") + number;
}

// Only intervals and connections are set here; no timer is started. Initialize, ApplySettings and
// the probe result start them once there is data to work on. Handlers look up m_accounts when they
// run, so they go on working after the accounts object is replaced.
Controller::Controller(Prompter &prompter, QObject *parent) : QObject(parent), m_prompter(prompter)
{
    m_trainingTimer.setInterval(1000);
    m_updateTimer.setInterval(60000);
    m_serverTimer.setInterval(10000); // until ApplySettings sets ServerStatusInterval
    m_exportTimer.setInterval(5000);
    m_corpTimer.setInterval(60000);
    m_alertTimer.setInterval(1000);
    connect(&m_trainingTimer, &QTimer::timeout, this, &Controller::TrainingTimeUpdateTimerTimer);
    // Timer handlers that do real work run inside Guarded, so an exception is logged and does not
    // escape into Qt's event loop, which does not support exceptions thrown from handlers.
    connect(&m_exportTimer, &QTimer::timeout, this, [this] {
        Guarded(QStringLiteral("app.main"), QStringLiteral("export timer"), [this] { m_exports.RunDue(false); });
    });
    connect(&m_notifications, &NotificationService::firstPassDone, this,
            [this] { Q_EMIT trayRefreshRequested(m_state.serverState); });
    m_igb.findCharacter = [this](const QString &name) { return FindCharacter(name); };
    m_signatures.SetServers(&m_servers);
    m_exports.SetSignatures(&m_signatures);
    m_igb.characterList = [this] { return m_characterList; };
    m_updateChecks.reloadSkillDatabase = [this] { return ReplaceSkillDatabase(); };
    // App log lines may reach the disk up to a second after Add has returned. The result of such a
    // late write cannot come back through AppLog, so onDelayedWrite passes it to the same
    // reporting method.
    m_appLog.SetWriteDelay(1000);
    m_appLog.onDelayedWrite = [this](TTextLog::Write result) { ReportAppLogWrite(result); };
    connect(&m_updateTimer, &QTimer::timeout, this, [this] {
        Guarded(QStringLiteral("app.main"), QStringLiteral("character update loop"), [this] {
            if (m_accounts)
                m_accounts->UpdateLoop(true);
        });
    });
    connect(&m_serverTimer, &QTimer::timeout, this, [this] {
        if (m_cfg.UpdateServerStatus)
            ProbeServer();
    });
    // The corporation part gets the address of the list, not a copy. RefreshCharacterList
    // therefore assigns into this same member, and the pointer stays good for the controller's
    // lifetime.
    m_corp.SetCharacters(&m_characterList);
    connect(&m_corpTimer, &QTimer::timeout, this, [this] {
        Guarded(QStringLiteral("app.main"), QStringLiteral("corporation timer"), [this] { m_corp.Tick(); });
    });
    connect(&m_alertTimer, &QTimer::timeout, this, [this] {
        // With alerts on, the flag flips each second. With alerts off it is forced to false and
        // sent once more before the timer stops, so the blink ends in its unlit phase.
        m_state.blinkOn = m_cfg.ShowAlerts && !m_state.blinkOn;
        Q_EMIT blinkChanged(m_state.blinkOn);
        if (!m_cfg.ShowAlerts)
            m_alertTimer.stop();
    });
}

Controller::~Controller()
{
    SetUserMessageHandler({}); // the handler reaches into this object
    // This callback captures the controller as well, so it has to go before the members do. The
    // flush after it writes out lines still waiting for the delayed write.
    SetPendingLogFlush({});
    m_appLog.Flush();
}

// The path is made absolute, so a later change of the working directory does not matter. File
// names are appended to AppDir without a separator all over this code, so AppDir has to end with
// one; cleanPath strips it, which leaves that to setAppDir.
void Controller::SetApplicationFolder(const QString &appDir)
{
    m_cfg.setAppDir(QDir::cleanPath(QDir(appDir).absolutePath()));
    m_cfg.SettingsFile = m_cfg.AppDir + QStringLiteral("settings.dat");
}

// Returns true only if the step ran to its end. After an exception the rest of the step is skipped
// and what it had already changed stays changed, so steps that must not affect each other need
// their own call.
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

void Controller::AppLog(const QString &text)
{
    ReportAppLogWrite(m_appLog.Add(text));
}

void Controller::ReportAppLogWrite(TTextLog::Write result)
{
    // Reported once when writing starts to fail, not on every following write.
    if (result == TTextLog::Write::Failed)
        m_logger.LogAppError(QStringLiteral("main"), QStringLiteral("unable to write ") + m_appLog.file(),
                             QStringLiteral("application log"));
}

void Controller::FlushAppLog()
{
    ReportAppLogWrite(m_appLog.Flush());
}

// A size of 0 stands for rolling switched off, whatever size is configured. It is called again
// from ApplySettings, so a changed setting takes effect without a restart.
void Controller::ApplyLogRolling()
{
    const int roll = m_cfg.logging.rollLogFiles ? m_cfg.logging.rollLogFilesSize : 0;
    m_appLog.SetRolling(roll);
    m_connectionLog.SetRolling(roll);
    m_actionLog.SetRolling(roll);
}

void Controller::HandleGlobalException(const QString &message)
{
    FlushAppLog(); // what led up to the exception is on disk whatever happens next
    WriteLanguageExceptionReport(message);
    // The records are made before the message is shown, so they exist even if the program ends
    // while the user is still reading.
    m_logger.LogAppError(QStringLiteral("self"), message, QStringLiteral("global"));
    m_prompter.error(message);
}

// An unknown name gives the same empty string as a log without lines, so a caller who needs to
// tell them apart must check the name first.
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
        // This replaces the whole run state. Flags such as commandRun have to be set after
        // FormCreate and before Initialize, which reads them.
        m_state = TRunState{};
        // The periodic save counts its half hour from here, so the first one does not fall due
        // right after the start.
        m_state.lastSaveTime = TDateTime::now();
        m_state.isMinimized = m_cfg.startMinimized;
        InstallExceptionHooks();
        // This handler and the ones below it call back into the controller; the destructor takes
        // out the log flush and the message handler again.
        SetPendingLogFlush([this] { m_appLog.Flush(); });
        SetWindowStateProvider([this] { return m_state.isMinimized; });
        SetUserMessageHandler([this](const QString &text) { m_prompter.info(text); });
        // The log has no file name from the settings yet at this point; logFilesSet hands it over
        // while Initialize loads them.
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

// The order is a chain of needs: settings give the folders, the skills must be there before the
// accounts, the accounts before the notification rules and character list, and the scripts before
// export.css. One Guarded encloses it all, so an exception that leaves a step skips the remaining
// ones, including the timer starts.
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
        // This is only a starting value; the layout step below replaces it with the stored
        // showdays.
        m_state.plannerDays = 5;
        // 4. Help file.
        LocateHelpFile();
        // 5. Message catalogue.
        LoadMessageCatalogue();
        // 6. Settings (folders, log files, the catalogue).
        LoadSettings(m_cfg, SettingsHooks());
        ApplyLogRolling();
        // The server settings have to be complete before LoadAccounts, which hands them to the
        // accounts. The demo site comes directly after because it overwrites them with its own
        // addresses.
        m_servers = LoadServerSettings(m_cfg.settings());
        if (m_cfg.settings().ReadBool(QStringLiteral("servers"), QStringLiteral("demo"), false))
            StartDemoSite();
        SetReportLogFolder(m_cfg.LogDir());
        ReportUnwritableLogFolder();
        // 7. Text styles.
        m_styles.LoadFromFile(m_cfg.AppDir + QStringLiteral("styles.dat"));
        // The built-in styles are ensured after the file is loaded, so that a missing or
        // incomplete styles.dat still leaves them available.
        m_styles.EnsureBuiltInStyles(m_styleBasis.fontName, m_styleBasis.fontSize, m_styleBasis.windowColour,
                                     m_styleBasis.fontColour);
        // 8. Skill tree icons follow listStyle.
        Q_EMIT skillIconSetChanged(m_cfg.listStyle == 1 ? 1 : 2);
        // 9. Version check at start: its workers report later, the start goes on.
        if (!m_state.commandRun)
            m_updateChecks.StartupCheck();
        // 10-11. Script templates.
        m_scripts.FileVersion = VersionString(QStringLiteral("FileVersion"));
        m_scripts.ProductName = VersionString(QStringLiteral("ProductName"));
        LoadScripts();
        // 12. Master data.
        m_ships.SetAppLog([this](const QString &line) { AppLog(line); });
        m_ships.LoadMaster(m_cfg.AppDir + QStringLiteral("data/"));
        // 13. Skill database.
        LoadSkillDatabase();
        // 14. Accounts with their characters.
        LoadAccounts();
        // 15-16. Ship data and market groups.
        m_ships.LoadShips(m_cfg.AppDir + QStringLiteral("data/"));
        m_ships.LoadMarket(m_cfg.AppDir + QStringLiteral("data/"));
        // 17. Notification rules.
        try {
            // Rules are loaded against the existing characters, which is why the accounts come
            // first. The separate try keeps a bad rule section from ending the whole start; the
            // user gets a message and the next steps run.
            const int rules =
                m_notifications.Load(m_cfg.settings().ReadSectionValues(QStringLiteral("action")),
                                     NotificationService::AllCharacters(m_accounts.get()));
            AppLog(QStringLiteral("%1 actions loaded").arg(rules));
        } catch (const std::exception &e) {
            m_prompter.error(QStringLiteral("an error occurred loading the actions object: ") + QString::fromUtf8(e.what()));
        }
        // 18. Characters.
        RefreshCharacterList();
        // 19. Window layout.
        m_layout.LoadLayout(m_cfg.settings(), m_screenSize);
        // The planner days are copied out before layoutLoaded is sent, so that listeners already
        // find the stored value in the run state.
        m_state.plannerDays = m_layout.showdays;
        Q_EMIT layoutLoaded();
        // 20. Caption.
        UpdateCaption();
        // 21.
        if (m_cfg.UpdateOnStartup && m_accounts) {
            // The line goes to the connection log before UpdateLoop starts, so it stands ahead of
            // the entries that the update itself writes.
            ConnectionLog(QStringLiteral("%1 [ ] update on application start").arg(connectionTime()));
            m_accounts->UpdateLoop(false);
        }
        // 22-23. Export jobs and export.css.
        LoadExports();
        // 24. The blocked-skill blink follows ShowAlerts (the planner's buttons come with the planner).
        if (m_cfg.ShowAlerts)
            m_alertTimer.start();
        else
            m_alertTimer.stop();
        // 25.
        ApplySettings();
        // These three start last, so that no tick sees half-loaded characters, rules or exports.
        // The update and server timers are left to ApplySettings, as they depend on the user's
        // settings.
        m_trainingTimer.start();
        m_exportTimer.start();
        m_corpTimer.start();
    });
    AppLog(QStringLiteral("skillwright initialization completed"));
}

void Controller::IntegrateSiblings()
{
    // Without an application object there is no executable path to register, and the step is
    // skipped silently.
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
    // An executable whose name is not recognised, for example a renamed one, is treated as
    // Skillwright, so the menu does not offer the program itself.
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
    // An unknown path and a failed start give the same message. The sibling is started detached
    // and keeps running after this program closes.
    if (path.isEmpty() || !QProcess::startDetached(path, {}))
        m_prompter.info(SiblingApps::notFoundMessage(name));
}

void Controller::LocateHelpFile()
{
    // HelpFile is stored even if nothing was found there, so the log line can name the path;
    // ShowHelp checks for the file again before using it.
    m_cfg.HelpFile = LocateDataFile(m_cfg.AppDir + kHelpFileName, kHelpFileName);
    if (!QFileInfo::exists(m_cfg.HelpFile)) {
        AppLog(QStringLiteral("unable to locate helpfile: ") + m_cfg.HelpFile);
        return;
    }
    for (const char *viewer : {"xchm", "kchmviewer"}) {
        // The viewers are tried in order and the first one found wins. If neither is installed,
        // the last search leaves m_helpViewer empty, which is how ShowHelp knows that help cannot
        // be shown.
        m_helpViewer = QStandardPaths::findExecutable(QString::fromLatin1(viewer));
        if (!m_helpViewer.isEmpty())
            return;
    }
    AppLog(QStringLiteral("HTML Help not installed; *.chm helpfiles not supported"));
}

// Returns false when there is no viewer, no help file or the start fails, so the caller can tell
// the user in its own way.
bool Controller::ShowHelp(int context)
{
    if (m_helpViewer.isEmpty() || !QFileInfo::exists(m_cfg.HelpFile))
        return false;
    QStringList args{m_cfg.HelpFile};
    // Only xchm is given the topic: context 120 becomes "-c 120" ahead of the file name. With
    // kchmviewer, or a context of 0 or less, the file opens without a topic.
    if (context > 0 && m_helpViewer.endsWith(QStringLiteral("xchm")))
        args = QStringList{QStringLiteral("-c"), QString::number(context), m_cfg.HelpFile};
    return QProcess::startDetached(m_helpViewer, args);
}

// Through these callbacks the loading and saving of settings reaches logs, styles, schedule and
// exports without knowing the controller. They read m_cfg when called, not when built, so they use
// the paths valid at that moment. They must not outlive the controller.
TSettingsHooks Controller::SettingsHooks()
{
    TSettingsHooks hooks;
    hooks.errorLogFile = [this](const QString &path) {
        m_logger.ErrorLogFile = path;
        m_logger.AutoSave = true;
    };
    hooks.debugMenu = [this](bool shown) { Q_EMIT debugMenuShown(shown); };
    // Rolling is applied once the logging keys are read (ApplyLogRolling).
    hooks.logFilesSet = [this] {
        m_connectionLog.SetFile(m_cfg.ConnectionLogFile);
        // Connection lines are written through only in debug mode, and action lines not at all.
        // Otherwise both depend on the saveLog callback below to reach their files.
        m_connectionLog.SetWriteThrough(m_cfg.debugmode);
        m_actionLog.SetFile(m_cfg.ActionLogFile);
        m_actionLog.SetWriteThrough(false);
        m_appLog.SetFile(m_cfg.AppLogFile);
        m_serverLog.file = m_cfg.ServerLogFile;
    };
    hooks.panelShown = [this](TSettingsPanel panel, bool shown) { Q_EMIT panelShown(panel, shown); };
    hooks.writeActions = [this](TIniFile &ini, bool incident) { m_notifications.Write(ini, incident); };
    // A log without lines is passed over, so saving the settings does not trigger a write for a
    // log nothing was added to.
    hooks.saveLog = [this](TSettingsLog log) {
        if (log == TSettingsLog::Action && !m_actionLog.lines().isEmpty())
            m_actionLog.Save();
        else if (log == TSettingsLog::Connection && !m_connectionLog.lines().isEmpty())
            m_connectionLog.Save();
        else if (log == TSettingsLog::Server && !m_serverLog.lines().isEmpty())
            m_serverLog.Save();
    };
    hooks.saveStyles = [this] { m_styles.SaveToFile(m_cfg.AppDir + QStringLiteral("styles.dat")); };
    hooks.loadSchedule = [this] { m_schedule.Load(m_cfg.AppDir + QStringLiteral("schedule.bfs")); };
    hooks.saveSchedule = [this] { m_schedule.Save(); };
    hooks.saveExports = [this] { m_exports.Save(); };
    return hooks;
}

void Controller::ReportUnwritableLogFolder()
{
    // Saving the log is itself the test: it fails for a missing folder as well as for a read-only
    // one. It has to come after the settings are loaded, as they name the file.
    if (!m_appLog.Save())
        m_prompter.error(QStringLiteral("unable to write the log files in %1: the folder is missing or read-only")
                             .arg(QDir::toNativeSeparators(m_cfg.LogDir())));
}

// Used for both the run data folder and the incident archive, so the two draw on the same sources.
// The logs are passed as pointers to members and are valid as long as the controller is.
TRunDataHooks Controller::RunDataHooks()
{
    TRunDataHooks hooks;
    hooks.characters = [this] {
        QList<TRunDataCharacter> out;
        // The null check sits in the loop condition, so without accounts the result is an empty
        // list. Characters marked as deleted are included here, unlike in CharacterListText.
        for (qsizetype a = 0; m_accounts && a < m_accounts->count(); ++a)
            for (const auto &c : m_accounts->at(a)->characters())
                out.append({c->characterID, c->sheetText, c->trainingText});
        return out;
    };
    hooks.saveSettingsCopy = [this](const QString &settingsFile) {
        // The configuration is pointed at the copy for the length of the save. The own path has to
        // come back on every way out, or later saves would go into the copy.
        const QString own = m_cfg.SettingsFile;
        m_cfg.SettingsFile = settingsFile;
        std::exception_ptr settingsFailure;
        bool accountsSaved = true;
        try {
            TIniUpdate update(m_cfg.settings()); // settings and accounts: one write of the copy
            try {
                SaveSettings(m_cfg, true, SettingsHooks());
            } catch (...) { // the accounts still go into the copy
                // The settings error is held back until the copy is committed, so the file still
                // gets the accounts. It is thrown afterwards and takes precedence over a failed
                // account save.
                settingsFailure = std::current_exception();
            }
            accountsSaved = !m_accounts || m_accounts->SaveAccounts(true);
            update.Commit();
        } catch (...) {
            // This covers failures outside the inner try, such as one from SaveAccounts or Commit.
            // The path is restored before the exception goes on to the caller.
            m_cfg.SettingsFile = own;
            throw;
        }
        m_cfg.SettingsFile = own;
        if (settingsFailure)
            std::rethrow_exception(settingsFailure);
        if (!accountsSaved)
            throw EFileError(QStringLiteral("cannot write the characters into %1").arg(settingsFile));
    };
    hooks.logger = &m_logger;
    hooks.appLog = &m_appLog;
    hooks.connectionLog = &m_connectionLog;
    return hooks;
}

// Parts that could not be written arrive in the list and are logged one by one. An exception from
// WriteRunData itself is passed on, and ShutDown catches it.
void Controller::WriteRunDataTo(const QString &folder)
{
    QStringList failures;
    WriteRunData(folder, RunDataHooks(), &failures);
    for (const QString &failure : std::as_const(failures))
        m_logger.LogAppError(QStringLiteral("main"), failure, QStringLiteral("runData"));
}

// Returns the path that ExportIncident reports. Partial failures only go to the error log, so a
// caller sees nothing of them in the result.
QString Controller::ExportIncidentArchive()
{
    QStringList failures;
    const QString archive = ExportIncident(m_cfg.AppDir, RunDataHooks(), &failures);
    for (const QString &failure : std::as_const(failures))
        m_logger.LogAppError(QStringLiteral("main"), failure, QStringLiteral("incident"));
    return archive;
}

void Controller::SaveSettingsNow()
{
    // Settings and servers go through one update, so they are written together. Commit is reached
    // only if both saves succeed; an exception goes to the caller, who decides what to tell the
    // user.
    TIniUpdate update(m_cfg.settings());
    SaveSettings(m_cfg, false, SettingsHooks());
    SaveServerSettings(update.ini(), m_servers);
    update.Commit();
}

void Controller::LoadMessageCatalogue()
{
    const QString path = LocateDataFile(m_cfg.AppDir + QStringLiteral("messages.bfs"), QStringLiteral("messages.bfs"));
    // A catalogue that cannot be loaded is worth only a warning, and the start carries on without
    // it.
    try {
        m_messages.Load(path);
    } catch (const std::exception &) {
        m_prompter.warning(QStringLiteral("warning: unable to load messages.bfs"));
    }
}

QString Controller::ScriptsPath() const
{
    return LocateDataFile(m_cfg.ScriptDir() + QStringLiteral("scripts.bfs"), QStringLiteral("scripts.bfs"));
}

// Returns an empty string on success and otherwise the text to show. Unlike LoadScripts it opens
// no message itself and also reports a version mismatch, because here somebody asked for the
// reload.
QString Controller::ReloadScripts()
{
    try {
        switch (m_scripts.Load(ScriptsPath())) {
        case TScriptProvider::kFileMissing:
            return QStringLiteral("unable to locate scripts.bfs");
        case TScriptProvider::kInvalidFormat:
            return QStringLiteral("scripts.bfs has invalid format");
        case TScriptProvider::kVersionMismatch:
            return QStringLiteral("scripts.bfs version mismatch");
        default:
            return {};
        }
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

// A missing or invalid script file is reported, but the start goes on. Exceptions are not caught
// here and reach the Guarded around Initialize.
void Controller::LoadScripts()
{
    switch (m_scripts.Load(ScriptsPath())) {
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
        // Views are told to empty themselves before the set is refilled and to rebuild afterwards,
        // so they hold no entries of the old contents during the load.
        Q_EMIT skillTreeCleared();
        m_skills.LoadFromFile(path);
        AppLog(QStringLiteral("initial skills load, database has version %1, %2 skills total")
                   .arg(m_skills.version)
                   .arg(m_skills.count()));
        Q_EMIT skillTreeRebuilt();
        // A file that loads without error but contains no skills counts as a failure too. A
        // missing file therefore gives two messages: that it was not found, and that the data
        // could not be loaded.
        loaded = m_skills.count() > 0;
    }
    if (!loaded)
        m_prompter.error(QStringLiteral("critical: error loading skill data"));
}

// Runs at the end of the start and again after the settings dialog, so each step sets its state
// both ways, on and off, and does not rely on what was there before.
void Controller::ApplySettings()
{
    ApplyLogRolling(); // the settings dialog may have changed it
    // 1. Update timer: smart mode only.
    m_updateTimer.setInterval(60000);
    if (m_cfg.UpdateMode == TUpdateMode::Smart)
        m_updateTimer.start();
    else
        m_updateTimer.stop();
    // 2. The message-of-the-day panel comes with the message of the day.
    // 3. Server probe.
    if (m_cfg.UpdateServerStatus) {
        // The lower limit is one minute: a setting of 10 becomes 60, and the timer gets 60000 ms.
        // The configured value itself is changed, so the dialog's save that follows stores the
        // corrected number.
        if (m_cfg.ServerStatusInterval < 60)
            m_cfg.ServerStatusInterval = 60; // kept, and saved as 60
        m_serverTimer.setInterval(m_cfg.ServerStatusInterval * 1000);
        ProbeServer(); // its result starts the timer
    } else {
        m_serverTimer.stop();
    }
    // 4.
    m_igb.Apply();
    // 5.
    Q_EMIT statusPanelText(1, UpdateModeText(m_cfg.UpdateMode));
    // 6.
    Q_EMIT logCommandsEnabled(m_cfg.logging.connection, m_cfg.logging.server, m_cfg.logging.action,
                              m_cfg.logging.exception);
    // 7.
    Q_EMIT panelShown(TSettingsPanel::Books, m_cfg.ShowBooks);
    Q_EMIT panelShown(TSettingsPanel::Planner, m_cfg.ShowPlanner);
    Q_EMIT panelShown(TSettingsPanel::Characters, m_cfg.ShowCharacters);
    Q_EMIT panelShown(TSettingsPanel::Motd, m_cfg.TranquilityMOTD);
    // 8. The planner's height comes with the planner.
    // 9.
    Q_EMIT trayRefreshRequested(m_state.serverState);
    // 10.
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // Without an application object there is no program path to enter for autostart, so the step
    // is left out. A failure is only logged and does not disturb the user.
    if (!exe.isEmpty() && !ApplyAutostart(m_cfg.StartWithWindows, exe))
        m_logger.LogAppError(QStringLiteral("main"), QStringLiteral("unable to change ") + AutostartFile(),
                             QStringLiteral("applySettings"));
}

void Controller::SettingsDialogClosed(bool newAccountConfigured)
{
    // The settings are applied before they are saved because applying can correct values, such as
    // the probe interval.
    ApplySettings();
    try {
        SaveAccounts();
        SaveSettingsNow();
    } catch (const std::exception &e) {
        m_logger.LogAppError(QStringLiteral("main"), QString::fromUtf8(e.what()), QStringLiteral("settings"));
        m_prompter.error(QStringLiteral("an error occurred saving the settings"));
    }
    // The list is rebuilt even if saving failed, since the accounts in memory may have changed in
    // the dialog.
    RefreshCharacterList();
    if (newAccountConfigured &&
        m_prompter.question(QStringLiteral("you have configured a new account, do you want to retrieve the data?"), true))
        RetrieveSkillData();
}

// Returns true only if the new skills are in use and the accounts have been rebuilt on them. On a
// failed download load, the skills, accounts and list stay as they were.
bool Controller::ReplaceSkillDatabase()
{
    Q_EMIT busyChanged(true);
    // The ticks read the characters that are rebuilt here.
    const bool wasTraining = m_trainingTimer.isActive();
    const bool wasUpdating = m_updateTimer.isActive();
    const bool wasExporting = m_exportTimer.isActive();
    m_trainingTimer.stop();
    m_updateTimer.stop();
    m_exportTimer.stop();
    bool replaced = false;
    QString reason;
    // The download is read into a separate set first, so an unreadable file is noticed before any
    // current data has been given up.
    std::unique_ptr<TBaseSkillSet> fresh = LoadDownloadedSkills(m_cfg.AppDir, &reason);
    if (!fresh) {
        m_prompter.info(QStringLiteral("unable to load the skills file"));
    } else {
        Guarded(QStringLiteral("main"), QStringLiteral("replaceSkills"), [&] {
            Q_EMIT characterCleared();
            // LoadAccounts further down builds the accounts anew from storage, so changes held
            // only in memory have to be saved before the old object is destroyed.
            SaveAccounts();
            // The list is emptied and the change announced while the old accounts still exist, so
            // that views can let go of their characters before these are freed.
            m_characterList.clear();
            Q_EMIT charactersChanged();
            m_accounts.reset(); // characters hold pointers into the old skills
            m_skills.FreeAll();
            m_skills.ReplaceWith(*fresh);
            // The ship data is told after the new skills are in place and before the views
            // rebuild, so it is up to date when they ask for it.
            m_ships.SkillsReplaced();
            Q_EMIT skillTreeRebuilt();
            LoadAccounts();
            RefreshCharacterList();
            AppLog(QStringLiteral("%1 [V] check for update: database downloaded OK").arg(connectionTime()));
            replaced = true;
        });
        if (replaced)
            m_prompter.info(QStringLiteral("the new skills database has been loaded successfully"));
    }
    // Only timers that were running are started again. The update timer, for example, stays off
    // when the update mode is not smart.
    if (wasTraining)
        m_trainingTimer.start();
    if (wasUpdating)
        m_updateTimer.start();
    if (wasExporting)
        m_exportTimer.start();
    Q_EMIT busyChanged(false);
    return replaced;
}

void Controller::RetrieveSkillData()
{
    if (m_accounts)
        m_accounts->ManualUpdate();
}

void Controller::ProbeServer()
{
    m_serverTimer.stop(); // one probe at a time; the result starts the timer again
    // The address has the form host:port. It is read from m_servers for every probe, so a switch
    // to the demo site counts from the next probe on.
    const QString address = StatusHost(m_servers) + QLatin1Char(':') + QString::number(StatusPort(m_servers));
    // When Probe returns false, no result is expected that would restart the timer. It is
    // restarted here instead, so the next attempt follows after the normal interval.
    if (!TTCPThread::Probe(address, this, [this](int status, int number, TTCPThread *, const QString &error) {
            ServerProbeResult(status, number, error);
        }))
        m_serverTimer.start();
}

// Takes over the outcome of a probe, good or bad. The run state is filled before the signals go
// out, so that listeners who read it find the new values.
void Controller::ServerProbeResult(int status, int number, const QString &error)
{
    const TServerResult r = HandleServerResult(status, number, error, m_messages, m_serverLog);
    m_state.serverState = r.state;
    m_state.serverPlayers = r.players;
    m_state.serverStatusText = r.statusText;
    m_serverDisplayText = r.displayText;
    Q_EMIT statusPanelText(2, r.displayText);
    Q_EMIT trayRefreshRequested(r.state);
    // If the status check was switched off or the program shut down while the probe was running,
    // the timer stays stopped and the chain of probes ends here.
    if (m_cfg.UpdateServerStatus && !m_state.shutDownDone)
        m_serverTimer.start();
    Q_EMIT serverProbeFinished(r.displayText);
}

void Controller::UpdateCaption()
{
    m_caption = BuildCaption(m_characterList, m_cfg);
    Q_EMIT captionChanged(m_caption);
}

// Resuming begins a full one-second interval; ticks missed during the pause are not made up.
void Controller::PauseTrainingTick(bool paused)
{
    if (paused)
        m_trainingTimer.stop();
    else
        m_trainingTimer.start();
}

void Controller::TrainingTimeUpdateTimerTimer()
{
    // The whole tick is one guarded step: an exception skips its remaining parts, and the next
    // second tries again. Drawing is left out while minimised, but rules, caption and saving go
    // on. Times are counted in days, so 30.0 / (24 * 60) is the half hour between periodic saves.
    Guarded(QStringLiteral("app.main"), QStringLiteral("timer loop"), [this] {
        // 1. Live figures of the displayed character.
        if (!m_state.isMinimized)
            Q_EMIT trainingTicked();
        // 2.
        m_notifications.CheckActionStatus(NotificationService::AllCharacters(m_accounts.get()), m_state.serverState);
        // 3.
        if (!m_state.isMinimized)
            Q_EMIT plannerTicked();
        // 4.
        UpdateCaption();
        // 5 and 7: the hourly version check and the eight-hourly message of the day.
        if (!m_state.commandRun)
            m_updateChecks.Tick();
        // 6.
        if (m_cfg.savePeriodically && TDateTime::now() - 30.0 / (24 * 60) > m_state.lastSaveTime)
            acSaveExecute();
        // 8. Game time is GMT.
        const TDateTime gameTime = TDateTime::now() - GmtOffsetSeconds() / kSecondsPerDay;
        // The offset in seconds is turned into a fraction of a day and subtracted: with 7200
        // seconds, 14:30 local time is shown as 12:30.
        Q_EMIT statusPanelText(3, gameTime.format(QStringLiteral("hh:nn")));
    });
}

void Controller::LoadExports()
{
    m_exports.SetAccounts(m_accounts.get());
    try {
        const TExportLoad load = m_exports.Load(m_cfg.exportAtStartup);
        AppLog(QStringLiteral("%1 export instructions loaded").arg(load.jobs));
        // An unreadable list does not throw; it comes back as a flag and is logged with its path,
        // so the user can find the file.
        if (load.unreadable)
            m_logger.LogAppError(QStringLiteral("main"),
                                 QStringLiteral("Exportlist: %1 could not be read; it is kept until the jobs are edited")
                                     .arg(m_exports.FilePath()),
                                 QStringLiteral("initialize:exports.load"));
    } catch (const std::exception &e) {
        m_logger.LogAppError(QStringLiteral("main"), QStringLiteral("Exportlist: ") + QString::fromUtf8(e.what()),
                             QStringLiteral("initialize:exports.load"));
    }
    const QString css = m_cfg.ExportDir() + QStringLiteral("export.css");
    // The style sheet is created only if it is missing, so a version edited by the user is kept.
    // It comes from the ExportCSS script, which is why the scripts must be loaded earlier.
    if (!QFileInfo::exists(css)) {
        try {
            QDir().mkpath(m_cfg.ExportDir());
            ReplaceFileIfChanged(css, m_scripts.GetScript(QStringLiteral("ExportCSS")).toUtf8());
        } catch (const std::exception &e) {
            m_logger.LogAppError(QStringLiteral("main"), QString::fromUtf8(e.what()), QStringLiteral("initialize:export.css"));
        }
    }
}

void Controller::LoadAccounts()
{
    // A new object replaces the old one, which is destroyed with its characters; pointers to them
    // must not be kept across this call. The callbacks are connected before loading, so that
    // errors and log lines from the load already arrive.
    m_accounts = std::make_unique<TAccounts>(m_cfg, m_skills);
    m_accounts->onError = [this](const QString &source, const QString &message, TAccount *, const QString &context) {
        m_logger.LogAppError(source, message, context);
    };
    m_accounts->onAppLog = [this](const QString &text) { AppLog(text); };
    m_accounts->onProgress = [this](const QString &text) { Q_EMIT statusMessage(text); };
    // The servers are assigned here, while the messages are handed over by address. A later change
    // to m_servers therefore has to be assigned again, as StartDemoSite does.
    m_accounts->servers = m_servers;
    m_accounts->messages = &m_messages;
    m_accounts->onConnectionLog = [this](const QString &line) { ConnectionLog(line); };
    m_accounts->scheduler.onLog = [this](const QString &line) { ConnectionLog(line); };
    m_accounts->onStatusCharacters = [this](const QString &text) { Q_EMIT statusPanelText(0, text); };
    m_accounts->onStatusMessage = [this](const QString &text) { Q_EMIT statusMessage(text); };
    m_accounts->onInformation = [this](const QString &text) { m_prompter.info(text); };
    m_accounts->onSafeConnect = [this] { ForceSafeConnect(); };
    m_accounts->onAskPassword = [this](const QString &user) {
        return m_prompter.password(QStringLiteral("password for account %1:").arg(user));
    };
    m_accounts->stopUpdateTimer = [this] { m_updateTimer.stop(); };
    // The accounts may ask for the timer at any time, but it starts only in smart mode and not
    // after shutdown, so an update finishing late cannot bring it back.
    m_accounts->startUpdateTimer = [this] {
        if (m_cfg.UpdateMode == TUpdateMode::Smart && !m_state.shutDownDone)
            m_updateTimer.start();
    };
    m_accounts->onRefresh = [this](TAccount *) { Q_EMIT trainingTicked(); };
    m_accounts->onUpdateFinished = [this] {
        RefreshCharacterList();
        Q_EMIT updateFinished();
    };
    // After a failed load the object stays in place with whatever it has read, so later steps
    // still find accounts to work with instead of a null pointer.
    try {
        m_accounts->LoadAccounts();
        AppLog(QStringLiteral("%1 accounts loaded").arg(m_accounts->count()));
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        m_prompter.error(QStringLiteral("an error occurred loading the accounts object: ") + message);
        m_logger.LogError(QStringLiteral("main"), message, TLogger::kCaughtException,
                          QStringLiteral("initialize:accounts.load"));
    }
}

void Controller::RefreshCharacterList()
{
    // Without accounts neither the list nor the views are touched. If building the list fails, the
    // previous one is kept and charactersChanged is sent all the same.
    if (!m_accounts)
        return;
    try {
        m_characterList = m_accounts->PrepareCharacterList();
    } catch (const std::exception &e) {
        m_prompter.error(QStringLiteral("an error occurred loading the character information: ") +
                         QString::fromUtf8(e.what()));
    }
    Q_EMIT charactersChanged();
}

// Only a successful start replaces the server addresses; after a failure the configured ones stay
// in force. Existing accounts get the new addresses too, so it works both before and after
// LoadAccounts.
bool Controller::StartDemoSite()
{
    QString error;
    if (!m_demoSite.Start(&error)) {
        // The accounts then meet an unreachable site, as they would a real one.
        AppLog(error);
        m_prompter.warning(error);
        return false;
    }
    m_servers = m_demoSite.Servers();
    if (m_accounts)
        m_accounts->servers = m_servers;
    AppLog(QStringLiteral("demo site started on %1").arg(m_servers.site));
    return true;
}

// Returns an empty string on success, otherwise the reason for the user.
QString Controller::UseDemoSite()
{
    if (!DemoSite::Available())
        return QStringLiteral("the demo site is not installed with this program");
    // The choice is stored before the site is started. Initialize reads the same key, so the next
    // program start tries the demo site again even if this attempt fails.
    m_cfg.settings().WriteBool(QStringLiteral("servers"), QStringLiteral("demo"), true);
    if (!StartDemoSite())
        return QStringLiteral("the demo site did not start");
    // The account is added only if it is not there yet, so repeated calls do not create
    // duplicates.
    if (m_accounts && !m_accounts->FindAccount(QStringLiteral("pilot")))
        m_accounts->AddAccount(QStringLiteral("pilot"), TSecure().Encipher(QStringLiteral("hunter2")), false, true);
    return {};
}

void Controller::ForceSafeConnect()
{
    // The window is opened by whoever listens to the signal. With no listener, as in a run without
    // a desktop, the emit would do nothing, so the user is told instead.
    if (!isSignalConnected(QMetaMethod::fromSignal(&Controller::safeConnectRequested))) {
        m_prompter.info(QStringLiteral("the safe-connect window needs the desktop: start the program with a display"));
        return;
    }
    Q_EMIT safeConnectRequested();
}

void Controller::SafeConnectClosed(bool stored)
{
    // A cancelled window changes nothing. After a successful one the accounts are saved at once
    // and the list is rebuilt.
    if (!stored)
        return;
    SaveAccounts();
    RefreshCharacterList();
}

bool Controller::SaveAccounts()
{
    // No accounts means nothing to save and counts as success. False stands for a failed save;
    // exceptions can come through as well, which is why SaveCharacters deals with both.
    return !m_accounts || m_accounts->SaveAccounts(false);
}

// The location names the caller in the error log, such as "save" or "close[2]". Neither kind of
// failure leaves this method, so callers can go on with their next step.
void Controller::SaveCharacters(const QString &location)
{
    try {
        if (!SaveAccounts())
            m_prompter.error(QStringLiteral("an error occurred saving character data, please see the exception log "
                                            "for more information"));
    } catch (const std::exception &e) {
        m_logger.LogAppError(QStringLiteral("main"), QString::fromUtf8(e.what()), location);
        m_prompter.error(QStringLiteral("an exception occurred saving the character data, please see the log for "
                                        "more information"));
    }
}

bool Controller::ConfirmManualChange()
{
    // With confirmation switched off the question is not asked and the answer is yes. Otherwise
    // the default answer is no, because the next update overwrites a manual change.
    return !m_cfg.confirmSetTraining ||
           m_prompter.question(QStringLiteral("Warning: this will modify the XML data, which will be overwritten after "
                                              "the next update. do you want to proceed?"),
                               false);
}

TCharacter *Controller::FindCharacter(const QString &name) const
{
    // The result may be null, and it points into the current accounts. It should be used at once
    // and not stored, since reloading the accounts or replacing the skills frees the character.
    return m_accounts ? m_accounts->FindCharacterByName(name) : nullptr;
}

// One line per character that is not deleted, with six tab-separated fields: name, ID, account
// user, total skill points, training skill with its level in Roman numerals, and training end.
QString Controller::CharacterListText() const
{
    QStringList lines;
    if (!m_accounts)
        return {};
    for (qsizetype a = 0; a < m_accounts->count(); ++a) {
        const TAccount *account = m_accounts->at(a);
        for (const auto &c : account->characters()) {
            if (c->deleted)
                continue;
            // Both pointers are needed for the skill name. If either is null, the last two fields
            // stay empty but their tabs remain, so every line has the same number of columns.
            const bool training = c->trainingSkill && c->trainingSkill->baseSkill;
            lines << QStringList{c->name,
                                 QString::number(c->characterID),
                                 account->userName,
                                 QString::number(c->TotalSkillPoints()),
                                 training ? c->trainingSkill->baseSkill->name + QLatin1Char(' ') +
                                                LevelToRoman(c->trainingToLevel)
                                          : QString(),
                                 training ? FormatStamp(c->trainingEnd) : QString()}
                         .join(QLatin1Char('\t'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void Controller::ShutDown()
{
    // Closing can be reached by more than one way, for instance a session end followed by a normal
    // close; only the first call does the work.
    if (m_state.shutDownDone)
        return;
    const QString source = QStringLiteral("main");
    // Every step is guarded on its own: a failure never stops the later ones.
    Guarded(source, QStringLiteral("close[0]"), [this] {
        Q_EMIT busyChanged(true);
        // All timers stop before anything else, so no tick starts new work while downloads are
        // ended and data is saved.
        for (QTimer *timer : {&m_trainingTimer, &m_updateTimer, &m_exportTimer, &m_corpTimer, &m_alertTimer,
                              &m_serverTimer})
            timer->stop();
        Q_EMIT statusMessage(QStringLiteral("shutting down, please wait.."));
        if (m_accounts)
            m_accounts->shuttingDown = true;
        // Running downloads end before the accounts they report to are saved and freed.
        TTCPThread::AbortRunning();
        ThreadList().RequestStop();
        ThreadList().WaitForWorkers(5000);
        // Mail and FTP jobs may finish what they are sending; nobody waits for their reports now.
        DeliveryJobs().ReleaseHandlers();
        // Deliveries get a grace period to finish on their own. Only if some are still running
        // after it are they asked to stop, with up to five more seconds to do so.
        if (!DeliveryJobs().WaitForWorkers(kDeliveryGraceMs)) {
            DeliveryJobs().RequestStop();
            DeliveryJobs().WaitForWorkers(5000);
        }
        ConnectionLog(QStringLiteral("%1 [ ] closing skillwright").arg(connectionTime()));
        AppLog(QStringLiteral("closing skillwright"));
        m_igb.Stop();
        m_demoSite.Stop();
        Q_EMIT statusMessage(QStringLiteral("shutting down, please wait..(saving layout)"));
    });
    // Set before the saving steps, so that late probe results and update callbacks do not start
    // timers again, and a second close request arriving meanwhile returns at once.
    m_state.shutDownDone = true;
    Q_EMIT trayDeactivated();
    try {
        Q_EMIT layoutSaving(); // windows hand their current sizes to m_layout
        // The layout has an update of its own, committed here, so it is stored even if saving the
        // characters or settings fails later.
        TIniUpdate update(m_cfg.settings());
        m_layout.SaveLayout(update.ini());
        update.Commit();
    } catch (const std::exception &e) {
        m_logger.LogAppError(source, QString::fromUtf8(e.what()), QStringLiteral("close[1]"));
        m_prompter.error(QStringLiteral("an error occurred saving the layout"));
    }
    Q_EMIT statusMessage(QStringLiteral("shutting down, please wait..(saving characters)"));
    SaveCharacters(QStringLiteral("close[2]"));
    Q_EMIT statusMessage(QStringLiteral("shutting down, please wait..(saving settings)"));
    try {
        SaveSettingsNow();
    } catch (const std::exception &e) {
        m_logger.LogAppError(source, QString::fromUtf8(e.what()), QStringLiteral("close[3]"));
        m_prompter.error(QStringLiteral("an error occurred saving the settings"));
    }
    // The snapshot is a diagnostic aid: what it could not write is recorded, it never holds up closing.
    try {
        // The snapshot is taken after the saves, so errors they logged are part of it.
        WriteRunDataTo(m_cfg.LogDir() + QStringLiteral("runData/"));
    } catch (const std::exception &e) {
        m_logger.LogAppError(source, QString::fromUtf8(e.what()), QStringLiteral("runData"));
    } catch (...) {
        m_logger.LogAppError(source, QStringLiteral("unknown exception"), QStringLiteral("runData"));
    }
    if (m_cfg.logging.deleteFiles) {
        try {
            DeleteOldFiles(m_cfg.LogDir(), QStringLiteral("log"), 7);
        } catch (const std::exception &e) {
            m_logger.LogAppError(source, QString::fromUtf8(e.what()), QStringLiteral("close[4]"));
        }
    }
    // The skill list window stores its column widths here: TODO (skill list window).
    FlushAppLog();
    Q_EMIT busyChanged(false);
}

void Controller::FormDestroy()
{
    AppLog(QStringLiteral("application done"));
    FlushAppLog();
}

// With minimizeOnClose set, closing the window is refused unless a real exit was requested. The
// setting is read afresh each time, so a change applies immediately.
bool Controller::FormCloseQuery()
{
    const bool minimizeOnClose = m_cfg.settings().ReadBool(QStringLiteral("application"),
                                                           QStringLiteral("minimizeOnClose"), false);
    const bool allowed = m_state.quitRequested || !minimizeOnClose;
    if (allowed)
        AppLog(QStringLiteral("closeQuery received"));
    return allowed;
}

// This only records the wish to quit; the caller still has to close the window, and FormCloseQuery
// then lets it through.
void Controller::acExitExecute()
{
    m_state.quitRequested = true;
}

void Controller::QueryEndSession()
{
    AppLog(QStringLiteral("skillwright WMEndSession received"));
    // The flag keeps minimizeOnClose from refusing a close that follows. The work is done right
    // here, without waiting for a window to close, because the session may end first.
    m_state.quitRequested = true;
    ShutDown();
}

// Serves both the save command and the periodic save. The characters go first, and a failure there
// does not keep the settings from being saved.
void Controller::acSaveExecute()
{
    Q_EMIT statusMessage(QStringLiteral("saving settings.."));
    Q_EMIT busyChanged(true);
    SaveCharacters(QStringLiteral("save"));
    try {
        // lastSaveTime moves on only if the settings were saved, so after a failure the periodic
        // save remains due.
        SaveSettingsNow();
        // The skill list window stores its column widths here: TODO (skill list window).
        m_state.lastSaveTime = TDateTime::now();
    } catch (const std::exception &e) {
        m_logger.LogAppError(QStringLiteral("main"), QString::fromUtf8(e.what()), QStringLiteral("save"));
        m_prompter.error(QStringLiteral("an error occurred saving the settings"));
    }
    Q_EMIT statusMessage(QString());
    Q_EMIT busyChanged(false);
}

void Controller::SetSourceFolder(const QString &settingsFile)
{
    const QFileInfo info(settingsFile);
    SetApplicationFolder(info.absolutePath());
    // SetApplicationFolder has just set the default name settings.dat, so the chosen file has to
    // be put in afterwards: for /data/copy.dat the folder is /data and the settings come from
    // copy.dat. Initialize then loads everything anew from there.
    m_cfg.SettingsFile = info.absoluteFilePath();
    Initialize();
}

// Returns an empty string on success, otherwise the error text, which has then also been logged.
// Exceptions from the export do not leave this method.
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
