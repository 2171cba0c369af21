/*
 * Downloads version, news and message-of-the-day data in the background and acts on the answers.
 * Requests go through start(), which gives the worker a task number; handle() uses that number to
 * pass the result to the matching method, which logs, asks or emits a signal. A version result can
 * lead to a second download, the skills file, whose arrival calls reloadSkillDatabase. Times and
 * the found flag in the shared run state decide in Tick() when to ask again, and m_pending counts
 * the outstanding workers until idle().
 */
#include "updatecheck.h"

#include "prompter.h"
#include "runstate.h"
#include "model/baseskillset.h"
#include "retrieval/updatescheduler.h"
#include "retrieval/versioncheck.h"
#include "storage/cfg.h"
#include "storage/inifile.h"
#include "storage/logger.h"
#include "storage/msgobj.h"
#include "storage/serversettings.h"
#include "util/strings.h"

#include <QTimer>
#include <QUrlQuery>

namespace {
const QString kSource = QStringLiteral("UpdateCheck");

// An address that fails the web-address test becomes an empty QUrl, so callers test isEmpty()
// before opening or announcing it.
QUrl webAddress(const QString &address)
{
    return IsWebAddress(address) ? QUrl(address.trimmed()) : QUrl();
}
} // namespace

UpdateCheckService::UpdateCheckService(TCFG &cfg, TRunState &state, const TServerSettings &servers,
                                       TTextLog &connectionLog, const TmsgObj &messages,
                                       const TBaseSkillSet &skills, Prompter &prompter, TLogger &logger,
                                       QObject *parent)
    : QObject(parent)
    , m_cfg(cfg)
    , m_state(state)
    , m_servers(servers)
    , m_connectionLog(connectionLog)
    , m_messages(messages)
    , m_skills(skills)
    , m_prompter(prompter)
    , m_logger(logger)
{
}

Prompter &UpdateCheckService::prompter() const
{
    return m_override ? *m_override : m_prompter;
}

void UpdateCheckService::log(const QString &text)
{
    m_connectionLog.Add(QStringLiteral("%1 %2").arg(ConnectionLogTime(), text));
}

void UpdateCheckService::StartupCheck()
{
    if (!m_cfg.checkForUpdatesStartup)
        return;
    m_state.newerVersionFound = false;
    const QString home = MakerHomePage(m_cfg.versionURL);
    if (!home.isEmpty())
        start(kHomePageTask, home);
    // The timer is bound to this object, so destroying the service during the delay cancels the
    // check.
    QTimer::singleShot(kStartDelayMs, this, [this] { VersionCheck(true, true); });
}

void UpdateCheckService::VersionCheck(bool automatic, bool atStart)
{
    // Stamped before a request goes out and whatever comes of it, so after a failed check Tick()
    // still waits a full hour before the next try.
    m_state.lastVersionCheck = TDateTime::now();
    const QString versionURL = m_cfg.versionURL.trimmed();
    if (versionURL.isEmpty()) {
        log(QStringLiteral("[V] check for update: no version address is set, nothing to check"));
        if (!automatic)
            prompter().info(QStringLiteral("no version address is set (settings, section update, versionURL)"));
    } else {
        start(automatic ? kAutomaticCheckTask : kManualCheckTask,
              versionURL + VersionQuery(QString::fromLatin1(SKW_VERSION), atStart, m_cfg.special.source));
    }
    const QString newsURL = m_cfg.infoXMLfile.trimmed();
    if (newsURL.isEmpty())
        log(QStringLiteral("[info XML] no news address is set, nothing to check"));
    else
        start(kNewsTask, newsURL);
}

void UpdateCheckService::Tick()
{
    const TDateTime now = TDateTime::now();
    // Date values count in days, so 1.0 / 24 is one hour: after a check at 10:00 the next one
    // starts at the first tick past 11:00. While newerVersionFound is set the hourly check rests,
    // which keeps the user from being asked again every hour.
    if (!m_state.newerVersionFound && m_cfg.checkForUpdatesRun && now > m_state.lastVersionCheck + 1.0 / 24)
        VersionCheck(true);
    if (m_cfg.TranquilityMOTD && now - 8.0 / 24 > m_state.lastMotdTime)
        RequestMotd();
}

void UpdateCheckService::RequestMotd()
{
    // With the setting off the time is left alone, so a request made by hand does not push back
    // the first automatic one after the setting is switched on.
    if (m_cfg.TranquilityMOTD) {
        m_state.lastMotdTime = TDateTime::now();
        Q_EMIT motdChanged(QStringLiteral("retrieving MOTD.."));
    }
    QUrl url(MotdURL(m_servers));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("server"), StatusHost(m_servers));
    url.setQuery(query);
    start(kMotdTask, url.toString(QUrl::FullyEncoded));
}

void UpdateCheckService::start(int task, const QString &url)
{
    // Counted up before the worker starts and down only after handle() has run. When a version
    // result starts the skills file download, the count goes 1, 2, 1, so idle() waits for the
    // second worker too.
    ++m_pending;
    THTTPSetup setup = MakeHTTPSetup(m_cfg, m_servers);
    THTTPthread::Start(
        THTTPRequest{QString(), false, 0, task, url, QString()}, setup, this,
        [this](const THTTPResult &result) {
            // An exception from a result method ends here, so that the countdown below still runs;
            // without it pending() would never return to 0 and idle() would not be emitted.
            try {
                handle(result);
            } catch (const std::exception &e) {
                m_logger.LogAppError(kSource, QString::fromUtf8(e.what()), QStringLiteral("result %1").arg(result.task));
            }
            if (--m_pending == 0)
                Q_EMIT idle();
        },
        [this](const QString &source, const QString &message, const QString &stage) {
            m_logger.LogAppError(source, message, stage);
        },
        registry ? *registry : ThreadList());
}

void UpdateCheckService::handle(const THTTPResult &result)
{
    switch (result.task) {
    case kManualCheckTask:
    case kAutomaticCheckTask:
        // A question of this check is still open: what arrives meanwhile is not asked again.
        if (!m_questionOpen)
            versionResult(result);
        break;
    case kSkillsFileTask:
        skillsFileResult(result);
        break;
    case kNewsTask:
        newsResult(result);
        break;
    case kMotdTask:
        motdResult(result);
        break;
    default: // the home page is asked for, never read
        break;
    }
}

QString UpdateCheckService::failureLine(const QString &tag, const THTTPResult &result) const
{
    // The error text of the result is reduced to a socket error number, which then serves as the
    // key for a readable message.
    const int number = SocketErrorNumber(result.error);
    return QStringLiteral("[%1] unable to connect, error [%2]: %3")
        .arg(tag)
        .arg(number)
        .arg(m_messages.GetMsg(QStringLiteral("WINSOCK"), number));
}

bool UpdateCheckService::ask(const QString &text, const QString &linkText, const QString &link)
{
    // Results can arrive while the prompter waits for an answer. The flag makes handle() drop
    // version results during that time, so two questions never stack up.
    m_questionOpen = true;
    const bool yes = prompter().questionWithLink(text, false, linkText, webAddress(link));
    m_questionOpen = false;
    return yes;
}

void UpdateCheckService::versionResult(const THTTPResult &result)
{
    // A manual check reports failures and an up-to-date state to the user, while an automatic one
    // only logs them. The download questions are asked in both cases.
    const bool manual = result.task == kManualCheckTask;
    if (result.status != THTTPthread::kDone) {
        log(failureLine(QStringLiteral("version update"), result));
        if (manual)
            prompter().info(QStringLiteral("unable to connect to update URL"));
        return;
    }
    const TVersionFile file = TVersionFile::Parse(result.text);
    const QString description =
        file.description.isEmpty() ? QString() : QStringLiteral("%1description: %2").arg(QStringLiteral("\n"), file.description);
    bool newer = false;
    try {
        // Both version texts are parsed here, and a malformed one ends the check before any
        // question is asked.
        newer = IsNewerVersion(file.latestversion, QString::fromLatin1(SKW_VERSION));
    } catch (const EVersionFormat &e) {
        m_logger.LogAppError(kSource, e.message(), QStringLiteral("version check"));
        if (manual)
            prompter().error(e.message());
        return;
    }
    // A newer program takes precedence: whatever the answer, the method returns here, and the
    // skills database is looked at only when the program itself is current.
    if (newer) {
        m_state.newerVersionFound = true;
        log(QStringLiteral("[V] check for update: version %1 is available").arg(file.latestversion));
        const QString question =
            QStringLiteral("a newer version (%1) of the Skillwright is available, do you want to download it?%2")
                .arg(file.latestversion, description);
        if (ask(question, QStringLiteral("click here to view the changes"), file.versioninfo)) {
            const QUrl location = webAddress(file.location);
            if (location.isEmpty())
                prompter().error(QStringLiteral("the download address is not a web address: %1").arg(file.location));
            else
                prompter().openUrl(location);
        }
        return;
    }
    // A negative version on either side means there is nothing to compare, so no offer is made.
    // Local 12 against 12 also ends here; 12 against 13 goes on to the question.
    if (file.skillsversion < 0 || m_skills.version < 0 || m_skills.version >= file.skillsversion) {
        log(QStringLiteral("[V] check for SW update: your version is up-to-date"));
        if (manual)
            prompter().info(
                QStringLiteral("the latest available version is %1, your version of the Skillwright is up to date")
                    .arg(file.latestversion));
        return;
    }
    log(QStringLiteral("[V] check for update: a new skills database is available"));
    if (!ask(QStringLiteral("a newer version of the skills database is available, do you want to download it?"),
             QStringLiteral("view the changelog"), file.skillsinfo))
        return;
    // Only an address the worker stores as the skill database is fetched; any other would be taken
    // for a character page.
    if (!IsWebAddress(file.skillsfile) || !file.skillsfile.contains(QLatin1String("skills.xml"))) {
        m_logger.LogAppError(kSource, QStringLiteral("unusable skills file address: %1").arg(file.skillsfile),
                             QStringLiteral("version check"));
        prompter().info(QStringLiteral("unable to download the skills file"));
        return;
    }
    start(kSkillsFileTask, file.skillsfile.trimmed());
}

void UpdateCheckService::skillsFileResult(const THTTPResult &result)
{
    if (result.status != THTTPthread::kDone) {
        prompter().info(QStringLiteral("unable to download the skills file"));
        return;
    }
    // The result's text is not needed, because the worker has already put the file in place.
    // Without a callback the new database is not loaded here.
    if (reloadSkillDatabase)
        reloadSkillDatabase();
}

void UpdateCheckService::newsResult(const THTTPResult &result)
{
    if (result.status != THTTPthread::kDone) {
        log(failureLine(QStringLiteral("info XML"), result));
        return;
    }
    const int version = NewsVersion(result.text);
    if (version <= m_cfg.infoXMLversion) {
        log(QStringLiteral("[info XML] no new update since last check"));
        return;
    }
    // The number is raised in memory before it is written, so a failed write is only logged and
    // the news is still announced. The same version then counts as seen for the rest of this run.
    m_cfg.infoXMLversion = version;
    try {
        m_cfg.settings().WriteInteger(QStringLiteral("update"), QStringLiteral("infoXMLversion"), version);
    } catch (const std::exception &e) {
        m_logger.LogAppError(kSource, QString::fromUtf8(e.what()), QStringLiteral("news check"));
    }
    log(QStringLiteral("[info XML] version %1 is available").arg(version));
    // The signal carries the address of the news, not the downloaded text, from which only the
    // version number was read.
    const QUrl address = webAddress(result.url);
    if (!address.isEmpty())
        Q_EMIT newsAvailable(address);
}

void UpdateCheckService::motdResult(const THTTPResult &result)
{
    // The failure text is the default and gives way only to a finished download. Whether the panel
    // or a message box shows it depends on the setting at the time of arrival, not at the time of
    // the request.
    QString text = QStringLiteral("unable to retrieve message of the day");
    if (result.status == THTTPthread::kDone) {
        // Shown as text only; control bytes of a binary answer are left out.
        text = QString::fromLatin1(result.text);
        text.removeIf([](QChar c) { return c.unicode() < 32 && c != u'\n' && c != u'\t'; });
        text = text.trimmed();
    }
    if (m_cfg.TranquilityMOTD)
        Q_EMIT motdChanged(text);
    else
        prompter().info(text);
}
