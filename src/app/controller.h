#pragma once

#include "demosite.h"
#include "corpupload.h"
#include "exportservice.h"
#include "igbservice.h"
#include "mailservice.h"
#include "notifications.h"
#include "model/baseskillset.h"
#include "retrieval/accounts.h"
#include "runstate.h"
#include "schedule.h"
#include "updatecheck.h"
#include "signatureimages.h"
#include "shipservice.h"
#include "storage/cfg.h"
#include "storage/logger.h"
#include "storage/msgobj.h"
#include "storage/scriptprovider.h"
#include "storage/serverlog.h"
#include "storage/serversettings.h"
#include "storage/layoutsettings.h"
#include "storage/settingscatalogue.h"
#include "storage/rundata.h"
#include "storage/textstyles.h"

#include <QObject>
#include <QSize>
#include <QTimer>
#include <QString>
#include <functional>
#include <memory>

class Prompter;

// Owns every long-lived object of the program and runs start-up, the timers and shutdown.
// Front ends (windows or headless) show what it holds and call its commands.
class Controller final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFileVersion = SKW_VERSION;
    // How long shutdown lets running mail and FTP jobs finish before it cuts them off.
    static constexpr int kDeliveryGraceMs = 10000;

    explicit Controller(Prompter &prompter, QObject *parent = nullptr);
    ~Controller() override;

    // Program entry, before any window: the application folder and the settings file in it.
    void SetApplicationFolder(const QString &appDir);

    void FormCreate();
    void Initialize();
    void ShutDown();
    void FormDestroy();

    // Close path: whether a close request may really close (else the front end minimises).
    bool FormCloseQuery();
    void acExitExecute();
    // The session is ending (log-off or system shutdown): close for real and save.
    void QueryEndSession();

    void acSaveExecute();
    // After the settings dialog closed with OK: applied, saved, characters shown again; a new account may
    // be updated right away.
    void SettingsDialogClosed(bool newAccountConfigured);
    // One server probe unless one runs; its result arrives through ServerProbeFinished.
    void ProbeServer();
    const TServerSettings &servers() const { return m_servers; }
    QString ServerDisplayText() const { return m_serverDisplayText; }
    // A newer data/skills.xml is in place (downloaded): characters are saved, the database replaced and
    // the characters rebuilt on it. False when the new file does not load; nothing changes then.
    bool ReplaceSkillDatabase();
    // "use the demo site" of the New Account wizard: the bundled simulated site is started (now and at
    // every start) and its account added; an error text, empty on success.
    QString UseDemoSite();
    // "Force Safe Connect" and the safe update mode: the front end opens the safe-connect window.
    void ForceSafeConnect();
    // The safe-connect window closed; `stored`: it saved character documents.
    void SafeConnectClosed(bool stored);
    // "Retrieve Skill Data": one update cycle in manual mode.
    void RetrieveSkillData();
    // Puts the configuration into effect: timers, server probe, status panels, tray, autostart.
    void ApplySettings();
    // The caption of the main window and the taskbar.
    void UpdateCaption();
    QString Caption() const { return m_caption; }
    // Commands that rebuild a character pause the one-second tick around their work.
    void PauseTrainingTick(bool paused);
    // The training tick (every second); public so tests can drive it.
    void TrainingTimeUpdateTimerTimer();
    QTimer &updateTimer() { return m_updateTimer; }
    QTimer &serverTimer() { return m_serverTimer; }
    QTimer &trainingTimer() { return m_trainingTimer; }
    QTimer &alertTimer() { return m_alertTimer; }

    // "Export Incident": the archive's path; throws when it cannot be written.
    QString ExportIncidentArchive();
    static constexpr const char *kSupportAddress = "support@northgale.example";
    // The debug command: reloads the templates; the problem to show, empty when they loaded cleanly.
    QString ReloadScripts();
    void SetSourceFolder(const QString &settingsFile);

    // "export BaseSkills as XML"; returns an error text, empty on success.
    QString ExportBaseSkills(const QString &path);

    // Sibling programs of the "Northgale" menu: names to offer and launching one.
    QStringList SiblingMenuEntries() const;
    void LaunchSibling(const QString &name);

    // Help: opens the help file (at a context when > 0); false when there is none to open.
    bool ShowHelp(int context = 0);

    TCFG &cfg() { return m_cfg; }
    const TCFG &cfg() const { return m_cfg; }
    TBaseSkillSet &skills() { return m_skills; }
    const TBaseSkillSet &skills() const { return m_skills; }
    TLogger &logger() { return m_logger; }
    Schedule &schedule() { return m_schedule; }
    TmsgObj &messages() { return m_messages; }
    TScriptProvider &scripts() { return m_scripts; }
    TTextLog &appLog() { return m_appLog; }
    TTextLog &connectionLog() { return m_connectionLog; }
    TTextLog &actionLog() { return m_actionLog; }
    TServerLog &serverLog() { return m_serverLog; }
    MailService &mail() { return m_mail; }
    NotificationService &notifications() { return m_notifications; }
    ExportService &exports() { return m_exports; }
    const SignatureImages &signatures() const { return m_signatures; }
    IgbService &igb() { return m_igb; }
    UpdateCheckService &updateChecks() { return m_updateChecks; }
    const ShipService &ships() const { return m_ships; }
    CorpUploadService &corp() { return m_corp; }
    QTimer &corpTimer() { return m_corpTimer; }
    TRunState &state() { return m_state; }
    Prompter &prompter() { return m_prompter; }

    // An exception that escaped an event handler or timer: logged, then shown.
    void HandleGlobalException(const QString &message);
    // Text of a log window: "app", "connection", "action" or "error"; empty for another name.
    QString LogText(const QString &which) const;

    // Guards one step: an escaping error is recorded with code -999 at `location`.
    bool Guarded(const QString &source, const QString &location, const std::function<void()> &step);

    // What the built-in text styles are made from; the GUI sets its font and window colour.
    struct TStyleBasis {
        QString fontName = QStringLiteral("Sans Serif");
        int fontSize = 9;
        int windowColour = 0xFFFFFF;
        int fontColour = 0;
    };
    void SetStyleBasis(const TStyleBasis &basis) { m_styleBasis = basis; }
    void SetScreenSize(QSize size) { m_screenSize = size; }
    TTextStyle &styles() { return m_styles; }
    TLayoutSettings &layout() { return m_layout; }
    // Null until the accounts are loaded at start-up.
    TAccounts *accounts() const { return m_accounts.get(); }
    // The characters of the main window's list, in list order.
    const QList<TCharacter *> &characterList() const { return m_characterList; }
    TCharacter *FindCharacter(const QString &name) const;
    // Before a manual change of character data (asked while `confirmSetTraining` is on).
    bool ConfirmManualChange();
    // After characters were added or removed: the list rebuilt and shown again.
    void ReloadCharacterList() { RefreshCharacterList(); }
    // "character list": name, ID, account, skill points, skill in training and its end; one per line.
    QString CharacterListText() const;

Q_SIGNALS:
    void debugMenuShown(bool shown);
    void panelShown(TSettingsPanel panel, bool shown);
    void skillIconSetChanged(int set);
    void layoutLoaded();
    void layoutSaving();
    void charactersChanged(); // the character list was rebuilt
    void trainingTicked();    // live figures are due for a refresh
    void plannerTicked();     // the planner strip is due for a redraw
    void captionChanged(const QString &caption);
    void statusPanelText(int panel, const QString &text);
    void trayRefreshRequested(int serverState);
    void logCommandsEnabled(bool connection, bool server, bool action, bool exception);
    void blinkChanged(bool on);
    void serverProbeFinished(const QString &displayText);
    void characterCleared();
    void updateFinished(); // no worker of the update chains is left
    void safeConnectRequested();
    void trayDeactivated(); // shutdown: both tray icons go // the displayed character goes away (its objects are about to be freed)
    void skillTreeCleared();
    void skillTreeRebuilt();
    void statusMessage(const QString &text); // the last status-bar panel
    void initializeStarted();                // layout style 1, splash closed
    void busyChanged(bool busy);

private:
    void AppLog(const QString &text);
    void ReportAppLogWrite(TTextLog::Write result);
    // Writes the application log's pending lines now.
    void FlushAppLog();
    // rollLogFiles / rollLogFilesSize of the configuration, for the application, connection and action logs.
    void ApplyLogRolling();
    void ConnectionLog(const QString &text) { m_connectionLog.Add(text); }
    void WriteTimeZoneLine();
    void IntegrateSiblings();
    void LocateHelpFile();
    void LoadMessageCatalogue();
    QString ScriptsPath() const;
    void LoadScripts();
    void LoadSkillDatabase();
    void LoadAccounts();
    void LoadExports();
    void ServerProbeResult(int status, int number, const QString &error);
    void RefreshCharacterList();
    bool SaveAccounts();
    // Saves the characters and tells the user when that failed; what raises is recorded at `location`.
    void SaveCharacters(const QString &location);
    TSettingsHooks SettingsHooks();
    void ReportUnwritableLogFolder();
    void SaveSettingsNow();
    bool StartDemoSite();
    TRunDataHooks RunDataHooks();
    void WriteRunDataTo(const QString &folder);

    Prompter &m_prompter;
    TCFG m_cfg;
    TLogger m_logger;
    Schedule m_schedule{m_logger};
    TTextLog m_appLog{TTextLog::Stamp::TimeOfDay};
    TTextLog m_connectionLog;
    TTextLog m_actionLog;
    MailService m_mail{m_cfg, m_prompter, m_actionLog};
    NotificationService m_notifications{m_cfg, m_mail, m_actionLog, m_logger};
    TServerLog m_serverLog;
    TmsgObj m_messages;
    TScriptProvider m_scripts;
    ExportService m_exports{m_cfg, m_scripts, m_mail, m_actionLog, m_prompter};
    SignatureImages m_signatures{m_cfg};
    CorpUploadService m_corp{m_cfg, m_actionLog, [this](const QString &line) { AppLog(line); }};
    TBaseSkillSet m_skills;
    ShipService m_ships{m_skills, m_prompter};
    // After the skill database: characters reference its skills.
    std::unique_ptr<TAccounts> m_accounts;
    QList<TCharacter *> m_characterList;
    // Freed before the accounts: its connections wait for pages that read the characters.
    IgbService m_igb{m_cfg, m_scripts, m_prompter, m_logger};
    TTextStyle m_styles;
    TLayoutSettings m_layout;
    TStyleBasis m_styleBasis;
    QSize m_screenSize{1920, 1080};
    QString m_caption;
    TServerSettings m_servers;
    QString m_serverDisplayText;
    // Event-loop timers of the interface thread; never run inside a start-up or shutdown step.
    QTimer m_trainingTimer;
    QTimer m_updateTimer;
    QTimer m_serverTimer;
    QTimer m_exportTimer;
    QTimer m_corpTimer;
    QTimer m_alertTimer;
    TRunState m_state;
    DemoSite m_demoSite;
    UpdateCheckService m_updateChecks{m_cfg,      m_state,  m_servers,  m_connectionLog,
                                      m_messages, m_skills, m_prompter, m_logger};
    QString m_helpViewer;
};

// The GMT offset line of the application log, e.g. "GMT-3.5", "GMT+0", "GMT+5.8".
QString TimeZoneText(int gmtOffsetSeconds);
