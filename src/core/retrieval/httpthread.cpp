/*
 * Carries out one HTTP request on a worker thread and reports the outcome to handlers on the
 * interface thread. Start() registers and launches the worker; run() sets up the libcurl session,
 * lets runTask() choose the kind of download by the URL, and turns failures into a status and
 * text. Skill files and portraits are installed on disk, some pages are fetched plainly, and any
 * other URL is fetched after a login on the same session. The handlers are handed over once, by
 * deliver(), and are deleted on the interface thread.
 */
#include "retrieval/httpthread.h"

#include "retrieval/curlerrors.h"
#include "retrieval/curlsession.h"
#include "retrieval/downloads.h"
#include "retrieval/resultdispatcher.h"
#include "retrieval/versioncheck.h"
#include "storage/secure.h"
#include "storage/serversettings.h"
#include "util/strings.h"

#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

const QString kSource = QStringLiteral("THTTPThread");

// A failed transfer; `message` is what the owner sees as the error text.
struct TransferError {
    QString message;
    // Set when the request was sent and the answer then timed out; run() reports that as
    // kReadTimeout without calling the error handler.
    bool readTimeout = false;
};

struct Reply {
    QByteArray body;
    QByteArray statusLine; // of the last answer, after redirects
    bool tooLarge = false;
};

size_t onBody(char *data, size_t size, size_t count, void *user) {
    auto *reply = static_cast<Reply *>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never grows past kMaxBody. Returning 0 for a non-empty
    // block makes libcurl fail the transfer, and the flag lets fetch() report the size as the
    // cause.
    if (reply->body.size() + qint64(bytes) > THTTPthread::kMaxBody) {
        reply->tooLarge = true;
        return 0;
    }
    reply->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t onHeader(char *data, size_t size, size_t count, void *user) {
    auto *reply = static_cast<Reply *>(user);
    const size_t bytes = size * count;
    const QByteArray line(data, qsizetype(bytes));
    // Each answer of a redirect chain starts with its own status line, so a later one overwrites
    // the earlier.
    if (line.startsWith("HTTP/"))
        reply->statusLine = line.trimmed();
    return bytes;
}

// "HTTP/1.1 <code> <reason>" whatever version the server answered with: the owners tell a protocol
// error by "HTTP/1.1" in the message.
QString protocolError(long code, const QByteArray &statusLine) {
    // The reason is what follows the first two words and their spaces: in "HTTP/1.1 404 Not Found"
    // it starts at 8 + 3 + 2 = 13, giving "Not Found". An answer such as "HTTP/2 503" has only two
    // parts and yields "HTTP/1.1 503".
    const QList<QByteArray> parts = statusLine.split(' ');
    const QByteArray reason =
        parts.size() > 2 ? statusLine.mid(parts[0].size() + parts[1].size() + 2) : QByteArray();
    return QStringLiteral("HTTP/1.1 %1 %2").arg(code).arg(QString::fromLatin1(reason)).trimmed();
}

// A user name may hold anything; the dump's file name must stay inside the debug folder.
QString fileSafe(QString text) {
    for (QChar &c : text)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            c = QLatin1Char('_');
    return text;
}


} // namespace

// Made on the interface thread and deleted there too, since the callbacks may hold objects that
// belong to that thread.
struct THTTPthread::Handlers {
    QPointer<QObject> receiver;
    ResultHandler onResult;
    ErrorHandler onError;
};

// Gathers the settings a request needs into one value before the worker starts, so the worker code
// reads this instead of the live configuration. The proxy password stays enciphered here and is
// deciphered only in setUpClient(). The version address must be set before makerHome, which is
// derived from it.
THTTPSetup MakeHTTPSetup(const TCFG &cfg, const TServerSettings &servers) {
    THTTPSetup s;
    s.cfg = cfg.snapshot();
    s.appDir = cfg.AppDir;
    s.portraitDir = cfg.PortraitDir();
    s.loginURL = LoginURL(servers);
    s.portraitFormat = PortraitFormat(servers);
    s.versionURL = cfg.versionURL.trimmed();
    s.newsURL = cfg.infoXMLfile.trimmed();
    s.makerHome = MakerHomePage(s.versionURL);
    return s;
}

QString THTTPthread::RequestKey(const QString &key, int task, int retry) {
    // Key "bob", task 3 and retry 1 give "bob3R1", so a retry registers under a different key than
    // the first attempt.
    return key + QString::number(task) + QLatin1Char('R') + QString::number(retry);
}

THTTPthread::THTTPthread(const THTTPRequest &request, const THTTPSetup &setup, Handlers *handlers,
                         TMyThreadList &registry)
    : m_request(request)
    , m_setup(setup)
    , m_handlers(handlers)
    , m_registry(registry) {}

// Any handlers still held are posted to the interface thread for deletion rather than freed on the
// worker.
THTTPthread::~THTTPthread() {
    m_session.reset(); // the handle points at the header list
    curl_slist_free_all(static_cast<curl_slist *>(m_headers));
    // Never the case when every path reported: freed where it was made all the same.
    if (Handlers *handlers = std::exchange(m_handlers, nullptr))
        TResultDispatcher::instance().post([handlers] { delete handlers; });
}

// Returns once the worker is launched; the outcome arrives through the handlers. A request the
// registry does not allow still gets a thread, whose run() only delivers the refusal, so the
// caller hears of it in the same way as of other results.
void THTTPthread::Start(const THTTPRequest &request, const THTTPSetup &setup, QObject *receiver,
                        ResultHandler OnResult, ErrorHandler OnError, TMyThreadList &registry) {
    TCurlSession::GlobalInit();
    TResultDispatcher::instance(); // made here, on the interface thread, before any worker posts to it

    auto worker = std::unique_ptr<THTTPthread>(new THTTPthread(
        request, setup, new Handlers{receiver, std::move(OnResult), std::move(OnError)}, registry));
    // Set before the launch, so the worker finds the answer ready when run() begins.
    worker->m_allowed = registry.Register(TMyThreadList::kHTTP, worker.get(),
                                          RequestKey(request.key, request.task, request.retry), request.url);
    THTTPthread *running = worker.get();
    try {
        // The entry goes with the worker's end, after its clean-up.
        registry.Launch(TMyThreadList::kHTTP, running->m_allowed ? running : nullptr, [running] {
            running->run();
            delete running;
        });
        // The worker deletes itself at its end and may already be gone, so release() only gives up
        // the pointer. It must come after Launch(), because until then an exception leaves the
        // worker owned here.
        worker.release();
    } catch (const std::exception &e) {
        if (running->m_allowed)
            registry.Unregister(TMyThreadList::kHTTP, running);
        // Reported from the interface thread's next turn, as a worker's result would be.
        THTTPResult result{request.task,     "create: " + QByteArray(e.what()),
                           request.training, kFailed,
                           request.url,      QString(),
                           request.key};
        // Not waited for, because this runs on the interface thread, which has to return to its
        // own queue before the posted call can run.
        worker->deliver(result, QStringLiteral("create"), false);
    }
}

// Every path delivers before it calls Deactivate(). A refused worker returns without that call, as
// Start() likewise unregisters only allowed ones.
void THTTPthread::run() {
    THTTPResult result{m_request.task, {}, m_request.training, kDone, m_request.url, {}, m_request.key};
    if (!m_allowed) {
        result.status = kRefused;
        result.text = "create: not allowed";
        deliver(result);
        return;
    }
    writeDebugURL();
    // Passed to runTask() by reference so that its last value survives an exception and appears in
    // the text. "exec[3]" means the login failed, "exec[14]" the document after it, and "exec[5]"
    // a download without login.
    int stage = 5;
    try {
        setUpClient();
    } catch (const TransferError &e) {
        result.status = kFailed;
        result.text = "create: " + e.message.toUtf8();
        deliver(result, QStringLiteral("create"));
        m_registry.Deactivate(TMyThreadList::kHTTP, this);
        return;
    }
    try {
        if (runTask(result, stage))
            deliver(result);
    } catch (const TransferError &e) {
        if (e.readTimeout) {
            result.status = kReadTimeout;
            deliver(result);
        } else {
            result.text = QStringLiteral("exec[%1]").arg(stage).toLatin1();
            result.error = e.message;
            // protocolError() puts "HTTP/1.1" into its message, and that is what separates an
            // error status of the server from a network failure here.
            result.status = e.message.contains(QLatin1String("HTTP/1.1")) ? kHTTPError : kFailed;
            deliver(result, QStringLiteral("exec"));
        }
    } catch (const std::exception &e) {
        result.text = QStringLiteral("exec[%1]").arg(stage).toLatin1();
        result.error = QString::fromStdString(e.what());
        result.status = kFailed;
        deliver(result, QStringLiteral("exec"));
    }
    m_registry.Deactivate(TMyThreadList::kHTTP, this);
}

// Sets the options that hold for all transfers of this worker, so the login and the document
// fetched after it share time-outs, proxy and cookies. fetch() adds only what differs per request.
void THTTPthread::setUpClient() {
    try {
        m_session = std::make_unique<TCurlSession>(m_registry);
    } catch (const std::exception &) {
        throw TransferError{QStringLiteral("unable to create the HTTP client")};
    }
    CURL *curl = static_cast<CURL *>(m_session->handle());
    const TCFGSnapshot &cfg = m_setup.cfg;
    // Zero would switch off libcurl's low-speed check, so a missing or negative setting becomes 30
    // seconds.
    const long timeout = cfg.HttpTimeout > 0 ? cfg.HttpTimeout : 30;

    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited separately, so a server cannot send the transfer on to another scheme
    // such as file.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // An empty cookie file turns the store on; it lives as long as the handle.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Lets libcurl refuse a body whose announced length is too large before reading it; onBody()
    // covers bodies that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBody));
    // A server that stops sending ends the transfer after the time-out however long the body is.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    // Less than one byte per second for the whole time-out ends the transfer, while a slow body
    // that keeps moving may take longer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);

    // The settings decide; the environment's proxy variables do not.
    if (!cfg.ProxyEnabled || cfg.ProxyHost.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(curl, CURLOPT_PROXY, cfg.ProxyHost.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(cfg.ProxyPort > 0 ? cfg.ProxyPort : 8080));
    if (cfg.ProxyAuthenticate) {
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, cfg.ProxyUser.toUtf8().constData());
        QByteArray password = TSecure().Decipher(cfg.ProxyPassword).toUtf8();
        // libcurl copies this string, so the local buffer can be wiped straight away.
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.constData());
        WipeBytes(password);
    }
}

// Does one GET, or a POST when `form` is given, and returns the body of a 2xx answer; everything
// else throws TransferError. The form is wiped whether or not the transfer succeeded, so it cannot
// be sent twice.
QByteArray THTTPthread::fetch(const QString &url, QByteArray *form) {
    CURL *curl = static_cast<CURL *>(m_session->handle());
    Reply reply;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // `reply` lives only for this call, so both pointers are set again before each transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    if (form) {
        // Not copied by libcurl, so the one copy of the password is ours to wipe.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form->size()));
    } else {
        // The handle keeps its last method, so the fetch after a login must switch back from POST.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    const auto code = CURLcode(m_session->perform());
    if (form) {
        // The handle must let go of the buffer before WipeBytes() frees it.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, static_cast<const char *>(nullptr));
        WipeBytes(*form);
    }
    if (code != CURLE_OK) {
        long sent = 0;
        curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
        // The request went out (on a new or a kept connection) and the answer stopped coming.
        if (code == CURLE_OPERATION_TIMEDOUT && sent > 0)
            throw TransferError{QStringLiteral("Read Timeout"), true};
        long osErrno = 0;
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
        const QString text = m_session->errorText(code);
        throw TransferError{NetworkErrorMessage(text, reply.tooLarge
                                                          ? SocketErrorFromCurl(CURLE_FILESIZE_EXCEEDED)
                                                          : SocketErrorFromCurl(code, osErrno))};
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Redirects are followed by libcurl, so a 3xx status that still arrives here, such as one
    // without a Location header, counts as an error.
    if (status < 200 || status >= 300)
        throw TransferError{protocolError(status, reply.statusLine)};
    return reply.body;
}

// Returns true when run() still has to deliver `result`, and false when it was delivered here. The
// tests run in order, so a URL containing "skills.xml" is treated as the skill database whatever
// else it matches.
bool THTTPthread::runTask(THTTPResult &result, int &stage) {
    const QString &url = m_request.url;
    if (url.contains(QLatin1String("skills.xml"))) {
        // The download finishes before the installer is entered, so a failed transfer throws
        // without touching the data folder.
        InstallSkillDatabase(m_setup.appDir, fetch(url));
        return true;
    }
    const bool plain = (!m_setup.versionURL.isEmpty() && url.contains(m_setup.versionURL)) ||
                       url.contains(QLatin1String("motd.asp")) ||
                       (!m_setup.newsURL.isEmpty() && url == m_setup.newsURL) ||
                       (!m_setup.makerHome.isEmpty() && url == m_setup.makerHome);
    if (plain) {
        try {
            result.text = fetch(url);
        } catch (const TransferError &e) {
            // Covers every transfer failure of a plain page, so read time-outs and error statuses
            // also get this status instead of the ones run() would choose.
            result.status = kPlainDownloadFailed;
            result.error = e.message;
            deliver(result, QStringLiteral("exec:http.get"));
            return false;
        }
        return true;
    }
    QString portraitBase = m_setup.portraitFormat;
    // A format "p?c=%d" becomes "p?c=", which the URL "p?c=42" contains.
    portraitBase.remove(QStringLiteral("%d"));
    if (!portraitBase.isEmpty() && url.contains(portraitBase)) {
        // Portrait requests carry the character ID as a negative task number: task -42 installs
        // the portrait of character 42.
        InstallPortrait(m_setup.portraitDir, -m_request.task, fetch(url));
        return true;
    }

    stage = 3;
    QByteArray password = TSecure().Decipher(m_request.password).toUtf8();
    // Percent-encoding keeps a "&" or "=" in the name or password from splitting the form; "a&b"
    // is sent as "a%26b".
    QByteArray form = "username=" + QUrl::toPercentEncoding(m_request.key) +
                      "&password=" + QUrl::toPercentEncoding(QString::fromUtf8(password)) +
                      "&Check=OK&Login=login";
    WipeBytes(password);
    // The body of the answer is dropped. The cookies it set stay in the handle and go out with the
    // next fetch.
    fetch(m_setup.loginURL, &form);
    stage = 13;
    if (m_registry.StopRequested())
        return true;
    auto *headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // libcurl keeps only a pointer to the list, so the worker owns it and frees it after the
    // session.
    m_headers = headers;
    curl_easy_setopt(static_cast<CURL *>(m_session->handle()), CURLOPT_HTTPHEADER, headers);
    stage = 14;
    result.text = fetch(url);
    stage = 15;
    // Latin-1 turns each byte into exactly one character, so the check sees the bytes as they
    // came. The text is kept and only the status changes.
    if (!IsPrintable(QString::fromLatin1(result.text)))
        result.status = kBadBytes;
    return true;
}

void THTTPthread::deliver(const THTTPResult &result, const QString &errorStage, bool wait) {
    // Taking the pointer out makes a second delivery do nothing.
    Handlers *handlers = std::exchange(m_handlers, nullptr);
    if (!handlers)
        return;
    // The receiver's guard is looked at on the interface thread only, where the receiver is freed.
    auto call = [handlers, result, errorStage] {
        const std::unique_ptr<Handlers> owned(handlers);
        if (!owned->receiver)
            return;
        if (owned->onResult)
            owned->onResult(result);
        // The error handler runs after the result handler, and only when a stage is named. For
        // "create" the message is the result text without its first 8 characters, the length of
        // "create: ".
        if (!errorStage.isEmpty() && owned->onError)
            owned->onError(kSource,
                           errorStage == QLatin1String("create") ? QString::fromUtf8(result.text.mid(8))
                                                                 : result.error,
                           errorStage);
    };
    if (wait)
        TResultDispatcher::instance().postAndWait(
            std::move(call), [this] { return m_registry.StopRequested(); }, kStopCheckMs);
    else
        TResultDispatcher::instance().post(std::move(call));
}

void THTTPthread::writeDebugURL() const {
    if (!m_setup.cfg.debugMode || m_setup.cfg.DebugDir.isEmpty())
        return;
    QDir().mkpath(m_setup.cfg.DebugDir);
    QSaveFile file(m_setup.cfg.DebugDir +
                   QStringLiteral("thread.%1.%2.txt").arg(fileSafe(m_request.key)).arg(m_request.task));
    // A debug dump is a convenience: failing to write it must not fail the request.
    if (file.open(QIODevice::WriteOnly)) {
        // A user name or password inside the URL is left out of the dump. The file name holds key
        // and task but not the retry, so a retry overwrites the earlier dump.
        file.write(QUrl(m_request.url).toString(QUrl::RemoveUserInfo).toUtf8());
        file.commit();
    }
}
