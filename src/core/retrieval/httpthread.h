#pragma once

#include "retrieval/curlsession.h"
#include "retrieval/threadlist.h"
#include "storage/cfg.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct TServerSettings;

// One request as its owner asks for it.
struct THTTPRequest {
    QString key;           // the account's user name; empty for the main window's requests
    bool training = false; // handed back unchanged
    int retry = 0;
    int task = 0; // handed back unchanged; a portrait's is the negated character ID
    QString url;
    QString password; // enciphered as stored; deciphered inside the worker only
};

// What a worker reads of the configuration: copies taken on the interface thread.
struct THTTPSetup {
    TCFGSnapshot cfg;
    QString appDir;         // ends in "/"; data/skills.xml lives below it
    QString portraitDir;    // ends in "/"
    QString loginURL;       // the game site's "/login.asp"
    QString portraitFormat; // ends in "serv.asp?s=64&c=%d"
    QString versionURL;     // plain downloads: URLs containing it, "motd.asp", ...
    QString newsURL;        // ... the news file and the maker's home page (each ignored when empty)
    QString makerHome;
};

THTTPSetup MakeHTTPSetup(const TCFG &cfg, const TServerSettings &servers);

// What `OnResult` receives.
struct THTTPResult {
    int task = 0;
    QByteArray text; // the body as received, or the status's text ("exec[14]", "create: not allowed")
    bool training = false;
    int status = 0;
    QString url;
    QString error;
    QString key;
};

// One HTTP request on a thread of its own, owned by the registry: the skill database, a portrait, a
// plain download, or a login followed by a character document (one cookie store for both). The worker
// frees itself after its result has been handled; the registry joins its thread.
class THTTPthread {
public:
    static constexpr int kDone = 0;
    static constexpr int kReadTimeout = 102;
    static constexpr int kBadBytes = 404;
    static constexpr int kRefused = 405;
    static constexpr int kHTTPError = 801;
    static constexpr int kFailed = -999;
    static constexpr int kPlainDownloadFailed = 1315;
    // A body past this size ends the transfer with an error.
    static constexpr qint64 kMaxBody = 64 * 1024 * 1024;
    // How often a transfer looks at the registry's stop request, however quiet the connection.
    static constexpr int kStopCheckMs = TCurlSession::kStopCheckMs;

    using ResultHandler = std::function<void(const THTTPResult &)>;
    // Source ("THTTPThread"), message, stage ("create", "destroy", "exec", "exec:http.get").
    using ErrorHandler = std::function<void(const QString &, const QString &, const QString &)>;

    // Interface thread only. The handlers run on the interface thread, `OnResult` first, while the
    // worker waits; nothing runs once `receiver` is gone. A request equal to a running one younger than
    // 59 seconds still gets its own worker, which reports 405. A stop request of the registry ends a
    // running transfer within about kStopCheckMs.
    static void Start(const THTTPRequest &request, const THTTPSetup &setup, QObject *receiver,
                      ResultHandler OnResult, ErrorHandler OnError = {},
                      TMyThreadList &registry = ThreadList());

    // The registry's key of a request: key, task and retry count run together ("pilot2R0").
    static QString RequestKey(const QString &key, int task, int retry);

    ~THTTPthread();
    THTTPthread(const THTTPthread &) = delete;
    THTTPthread &operator=(const THTTPthread &) = delete;

    struct Handlers;

private:
    THTTPthread(const THTTPRequest &request, const THTTPSetup &setup, Handlers *handlers,
                TMyThreadList &registry);

    void run();
    void setUpClient();
    QByteArray fetch(const QString &url, QByteArray *form = nullptr);
    // False when the task has reported its result itself.
    bool runTask(THTTPResult &result, int &stage);
    // `wait`: until the handlers have run, or a stop is requested.
    void deliver(const THTTPResult &result, const QString &errorStage = QString(), bool wait = true);
    void writeDebugURL() const;

    THTTPRequest m_request;
    THTTPSetup m_setup;
    // Made, read and freed on the interface thread only; the worker hands it back once, untouched.
    Handlers *m_handlers;
    TMyThreadList &m_registry;
    bool m_allowed = false;
    std::unique_ptr<TCurlSession> m_session;
    void *m_headers = nullptr;
};
