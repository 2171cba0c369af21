#pragma once

#include "retrieval/httpthread.h"
#include "retrieval/threadlist.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class Prompter;
class TBaseSkillSet;
class TCFG;
class TLogger;
class TTextLog;
class TmsgObj;
struct TRunState;
struct TServerSettings;

// The version check, the news check and the message of the day: plain downloads on worker threads
// whose results arrive on the interface thread. Questions are asked through the prompter; while one
// is open, version results that arrive are dropped.
class UpdateCheckService final : public QObject {
    Q_OBJECT
public:
    static constexpr int kHomePageTask = 0;
    static constexpr int kManualCheckTask = 1313;
    static constexpr int kAutomaticCheckTask = 1314;
    static constexpr int kSkillsFileTask = 1316;
    static constexpr int kNewsTask = 1317;
    static constexpr int kMotdTask = 1501;
    // How long the start-up check waits after the home page was asked for.
    static constexpr int kStartDelayMs = 1000;

    UpdateCheckService(TCFG &cfg, TRunState &state, const TServerSettings &servers, TTextLog &connectionLog,
                       const TmsgObj &messages, const TBaseSkillSet &skills, Prompter &prompter, TLogger &logger,
                       QObject *parent = nullptr);

    // Start-up: the home page, then the automatic check after kStartDelayMs; never waits itself.
    void StartupCheck();
    // "Check for Updates" (manual) and the periodic check (automatic).
    void VersionCheck(bool automatic, bool atStart = false);
    // The second-tick's share: the hourly version check and the eight-hourly message of the day.
    void Tick();
    // "Get Tranquility Message of the Day ".
    void RequestMotd();

    // Workers of this service that have not reported yet.
    int pending() const { return m_pending; }
    bool questionOpen() const { return m_questionOpen; }
    // Questions and messages go here instead of the program's prompter while set (null: the prompter).
    void setPrompter(Prompter *prompter) { m_override = prompter; }
    TMyThreadList *registry = nullptr; // tests; the process-wide list when null

    // A downloaded skill database is in place; true when it was loaded.
    std::function<bool()> reloadSkillDatabase;

Q_SIGNALS:
    // A news version greater than the last seen: the front end shows the address in a browser window
    // titled "Latest Skillwright Information".
    void newsAvailable(const QUrl &address);
    // The message-of-the-day panel's text (only while TranquilityMOTD is set).
    void motdChanged(const QString &text);
    // No worker of this service is outstanding any more.
    void idle();

private:
    Prompter &prompter() const;
    void log(const QString &text);
    void start(int task, const QString &url);
    void handle(const THTTPResult &result);
    void versionResult(const THTTPResult &result);
    void newsResult(const THTTPResult &result);
    void skillsFileResult(const THTTPResult &result);
    void motdResult(const THTTPResult &result);
    QString failureLine(const QString &tag, const THTTPResult &result) const;
    bool ask(const QString &text, const QString &linkText, const QString &link);

    TCFG &m_cfg;
    TRunState &m_state;
    const TServerSettings &m_servers;
    TTextLog &m_connectionLog;
    const TmsgObj &m_messages;
    const TBaseSkillSet &m_skills;
    Prompter &m_prompter;
    TLogger &m_logger;
    Prompter *m_override = nullptr;
    bool m_questionOpen = false;
    int m_pending = 0;
};
