/*
 * Puts the page builder behind the web server and keeps that server in step with the settings. A
 * request goes from the server's callback to the responder, which finds its characters through the
 * callbacks the owner sets. Within the class, Apply starts the server; RequestAccess changes the
 * setting and leaves the starting to the caller's applySettings.
 */
#include "igbservice.h"

#include "model/character.h"
#include "prompter.h"
#include "storage/cfg.h"
#include "storage/logger.h"

IgbService::IgbService(TCFG &cfg, const TScriptProvider &scripts, Prompter &prompter, TLogger &logger)
    : m_cfg(cfg), m_prompter(prompter), m_logger(logger), m_responder(cfg, scripts),
      m_server([this](const TIgbRequest &request, bool untrusted) {
          try {
              return untrusted ? m_responder.NoTrustPage(request) : m_responder.Build(request);
          } catch (const std::exception &e) {
              // Logged here with the path cut to 100 characters, then rethrown, so the server
              // still learns that the page failed.
              m_logger.LogError(QStringLiteral("igb"), QString::fromUtf8(e.what()), TLogger::kCaughtException,
                                QStringLiteral("page ") + request.path.left(100));
              throw;
          }
      })
{
    m_responder.fileVersion = QString::fromLatin1(SKW_VERSION);
    // Both lambdas look at the owner's callbacks when called, so these may be set or changed after
    // construction.
    m_responder.findCharacter = [this](const QString &name) { return findCharacter ? findCharacter(name) : nullptr; };
    m_responder.shownCharacter = [this] { return shownCharacter(); };
}

TCharacter *IgbService::shownCharacter() const
{
    // A name that is no longer found is treated like an unset one; the result is null when the
    // list is missing or empty.
    if (!m_shownName.isEmpty() && findCharacter)
        if (TCharacter *c = findCharacter(m_shownName))
            return c;
    const QList<TCharacter *> list = characterList ? characterList() : QList<TCharacter *>();
    return list.isEmpty() ? nullptr : list.first();
}

void IgbService::Apply()
{
    if (!m_cfg.HTTPserverEnabled) {
        m_server.SetActive(false);
        return;
    }
    m_server.SetPort(m_cfg.HTTPserverPort);
    m_server.SetAddress(m_cfg.HTTPserverAddress);
    try {
        m_server.SetActive(true);
    } catch (const std::exception &e) {
        m_prompter.info(QStringLiteral("unable to start HTTP server: %1").arg(QString::fromUtf8(e.what())));
    }
}

void IgbService::Stop()
{
    m_server.SetActive(false);
}

QUrl IgbService::LocalAddress() const
{
    if (m_server.Active())
        return QUrl(QStringLiteral("http://%1/").arg(m_server.OwnAddress()));
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_cfg.HTTPserverPort));
}

bool IgbService::RequestAccess(const std::function<void()> &applySettings)
{
    if (!m_cfg.HTTPserverEnabled)
        m_cfg.HTTPserverEnabled = m_prompter.question(
            QStringLiteral("The HTTP server is not currently running, would you like to activate it?"), false);
    // Needed even after a yes: the answer only changes the setting, and the result depends on the
    // server really running.
    if (applySettings)
        applySettings();
    return m_cfg.HTTPserverEnabled && m_server.Active();
}
