#include "igb/httpserver.h"

#include "retrieval/resultdispatcher.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>

namespace {
const char *const kHtml = "text/html; charset=utf-8";

std::string statusPage(int status, const char *text)
{
    return "<HTML><HEAD><TITLE>" + std::to_string(status) + "</TITLE></HEAD><BODY><H1>" + std::to_string(status) +
           "</H1>" + text + "</BODY></HTML>";
}

// Headers the library adds to every request itself; they do not count against the client's limit.
bool addedByLibrary(const std::string &name)
{
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}
} // namespace

struct THTTPserver::Pending {
    enum class State { Waiting, Running, Done, Abandoned };
    std::mutex lock;
    std::condition_variable changed;
    State state = State::Waiting;
    int status = 200;
    QString page;
};

THTTPserver::THTTPserver(PageBuilder builder) : m_builder(std::move(builder))
{
    TResultDispatcher::instance(); // created on this, the interface thread
}

THTTPserver::~THTTPserver()
{
    stop();
}

void THTTPserver::SetActive(bool active)
{
    if (!active) {
        stop();
        return;
    }
    if (Active() && m_boundAddress == m_address && (m_port == 0 || m_port == m_boundPort))
        return;
    stop();
    start();
}

QString THTTPserver::OwnAddress() const
{
    // A server on every address is reached here through the loopback one.
    QString host = m_boundAddress;
    if (host.isEmpty() || host == QLatin1String("0.0.0.0"))
        host = QStringLiteral("127.0.0.1");
    else if (host == QLatin1String("::"))
        host = QStringLiteral("[::1]");
    else if (host.contains(u':'))
        host = u'[' + host + u']';
    return host + u':' + QString::number(m_boundPort);
}

TEveRec THTTPserver::Record() const
{
    std::lock_guard locker(m_recLock);
    return m_rec;
}

void THTTPserver::start()
{
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    // The library's default adds SO_REUSEPORT, which lets a second server (another copy of the program)
    // share the port unnoticed; a port in use must fail to bind.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_tcp_nodelay(true); // small pages: Nagle would hold each answer back for the delayed ACK
    server->set_payload_max_length(kMaxBodyBytes);
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    server->set_keep_alive_max_count(100);
    server->set_keep_alive_timeout(3);
    const auto handler = [this](const httplib::Request &req, httplib::Response &res) { handle(&req, &res); };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            res.set_content(statusPage(res.status, ""), kHtml);
    });
    server->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(statusPage(500, "the page could not be built"), kHtml);
    });

    const std::string host = m_address.toStdString();
    errno = 0;
    int port = m_port;
    bool bound = false;
    if (m_port == 0) {
        port = server->bind_to_any_port(host);
        bound = port > 0;
    } else {
        bound = server->bind_to_port(host, m_port);
    }
    if (!bound) {
        const int error = errno;
        const std::string where = " (" + host + ":" + std::to_string(m_port) + ")";
        throw std::runtime_error((error ? std::string(std::strerror(error)) : std::string("cannot listen")) + where);
    }
    m_boundPort = port;
    m_boundAddress = m_address;
    m_stopping = false;
    m_server = std::move(server);
    m_thread = std::thread([s = m_server.get()] { s->listen_after_bind(); });
    // The library's stop() does nothing until its loop runs: a stop right after the start would
    // otherwise leave the loop running and the join waiting for ever.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void THTTPserver::stop()
{
    if (!m_server)
        return;
    m_stopping = true; // connections waiting for a page give up now
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    m_boundPort = 0;
    m_stopping = false;
}

void THTTPserver::handle(const void *request, void *response)
{
    const auto &req = *static_cast<const httplib::Request *>(request);
    auto &res = *static_cast<httplib::Response *>(response);

    int headerCount = 0;
    size_t headerBytes = 0;
    for (const auto &[name, value] : req.headers) {
        if (addedByLibrary(name))
            continue;
        ++headerCount;
        headerBytes += name.size() + value.size() + 4;
    }
    if (headerCount > kMaxHeaders || headerBytes > size_t(kMaxHeaderBytes)) {
        res.status = 400;
        res.set_content(statusPage(400, "too many or too long headers"), kHtml);
        return;
    }

    // The unparsed parameter text: the query string, and a form-encoded body after it.
    const size_t question = req.target.find('?');
    const std::string path = req.target.substr(0, question);
    std::string params = question == std::string::npos ? std::string() : req.target.substr(question + 1);
    if (req.method == "POST" && !req.body.empty() && !req.is_multipart_form_data()) {
        if (!params.empty())
            params += '&';
        params += req.body;
    }
    if (std::count(params.begin(), params.end(), '&') >= kMaxParams) {
        res.status = 400;
        res.set_content(statusPage(400, "too many parameters"), kHtml);
        return;
    }

    TIgbRequest r;
    r.path = QString::fromLatin1(path.data(), qsizetype(path.size()));
    r.params = QString::fromLatin1(params.data(), qsizetype(params.size()));
    r.ownAddress = OwnAddress();
    {
        // Reading this request's headers and taking the copy is one step: two requests never mix.
        std::lock_guard locker(m_recLock);
        m_rec.BeginRequest();
        for (const auto &[name, value] : req.headers)
            if (!addedByLibrary(name))
                m_rec.ApplyHeader(QString::fromUtf8(name.data(), qsizetype(name.size())),
                                  QString::fromUtf8(value.data(), qsizetype(value.size())));
        r.rec = m_rec;
    }
    const bool untrusted = r.rec.NeedsTrust();
    if (untrusted) {
        // The host is a checked host[:port] form, so the header cannot carry anything else.
        const QString host = r.rec.host.isEmpty() ? r.ownAddress : r.rec.host;
        res.set_header("eve.trustMe", QStringLiteral("http://%1/").arg(host).toStdString());
    }
    QString page;
    int status = 200;
    if (!buildOnInterfaceThread(r, untrusted, &page, &status)) {
        res.status = 503;
        res.set_header("Retry-After", "2");
        res.set_content(statusPage(503, "Skillwright is busy, please try again"), kHtml);
        return;
    }
    res.status = status;
    res.set_content(page.toStdString(), kHtml);
}

bool THTTPserver::buildOnInterfaceThread(const TIgbRequest &request, bool untrusted, QString *page, int *status)
{
    auto pending = std::make_shared<Pending>();
    TResultDispatcher::instance().post([this, pending, request, untrusted] {
        {
            std::lock_guard locker(pending->lock);
            if (pending->state == Pending::State::Abandoned)
                return; // its connection has answered already; `this` may be gone
            pending->state = Pending::State::Running;
        }
        QString out;
        int code = 200;
        try {
            out = m_builder(request, untrusted);
        } catch (const std::exception &e) {
            code = 500;
            out = QStringLiteral("<HTML><BODY><H1>ERROR</H1>%1</BODY></HTML>").arg(QString::fromUtf8(e.what()).toHtmlEscaped());
        } catch (...) {
            code = 500;
            out = QStringLiteral("<HTML><BODY><H1>ERROR</H1></BODY></HTML>");
        }
        {
            std::lock_guard locker(pending->lock);
            pending->page = std::move(out);
            pending->status = code;
            pending->state = Pending::State::Done;
        }
        pending->changed.notify_all();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_pageWaitMs);
    std::unique_lock locker(pending->lock);
    while (pending->state != Pending::State::Done) {
        // Once the interface thread has started on the page it finishes it: only a page that has not
        // started is given up.
        if (pending->state == Pending::State::Waiting &&
            (m_stopping || std::chrono::steady_clock::now() >= deadline)) {
            pending->state = Pending::State::Abandoned;
            return false;
        }
        pending->changed.wait_for(locker, std::chrono::milliseconds(20));
    }
    *page = std::move(pending->page);
    *status = pending->status;
    return true;
}
