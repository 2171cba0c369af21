#pragma once

#include "igb/httpresponder.h"
#include "igb/httpserver.h"

#include <QString>
#include <QUrl>
#include <functional>

class Prompter;
class TCFG;
class TCharacter;
class TLogger;
class TScriptProvider;

// The in-game browser server with its page builder: started and stopped from the settings, and the
// "IGB Access" command. Interface thread.
class IgbService {
public:
    IgbService(TCFG &cfg, const TScriptProvider &scripts, Prompter &prompter, TLogger &logger);

    // Start, restart or stop as the settings say; a start that fails is shown to the person and the
    // program goes on without the server.
    void Apply();
    void Stop();
    bool Running() const { return m_server.Active(); }
    // The server's own address for a browser on this machine, "http://127.0.0.1:26000/".
    QUrl LocalAddress() const;

    // "IGB Access": offers to turn the server on when it is off; `applySettings` runs either way.
    // True when the server is running afterwards (the front end then opens LocalAddress()).
    bool RequestAccess(const std::function<void()> &applySettings);

    // The character the main window shows, by name; the first of the character list when none is set.
    void SetShownCharacter(const QString &name) { m_shownName = name; }
    std::function<TCharacter *(const QString &)> findCharacter;
    std::function<QList<TCharacter *>()> characterList;

    THTTPresponder &responder() { return m_responder; }
    THTTPserver &server() { return m_server; }

private:
    TCharacter *shownCharacter() const;

    TCFG &m_cfg;
    Prompter &m_prompter;
    TLogger &m_logger;
    QString m_shownName;
    THTTPresponder m_responder;
    THTTPserver m_server;
};
