#pragma once

#include "igb/everec.h"
#include "igb/httpresponder.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

// The page a request gets: built on the interface thread.
struct TIgbResponse {
    int status = 200;
    QString body;
};

// The in-game browser's HTTP server. Connections are answered on the server's own threads; each
// request's headers go into the one shared TEveRec, and its page is built on the interface thread
// while the connection's thread waits (bounded: a busy interface thread gives "503" instead of a hang).
class THTTPserver {
public:
    // The interface thread's side: the page for a request, or the "notrust" page when `untrusted`.
    using PageBuilder = std::function<QString(const TIgbRequest &request, bool untrusted)>;

    static constexpr int kDefaultPageWaitMs = 5000;
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr int kMaxHeaders = 64;
    static constexpr int kMaxHeaderBytes = 16 * 1024;
    static constexpr int kMaxParams = 64;
    static constexpr int kThreads = 32;

    // Must be created on the interface thread (the thread that builds the pages).
    explicit THTTPserver(PageBuilder builder);
    ~THTTPserver();
    THTTPserver(const THTTPserver &) = delete;
    THTTPserver &operator=(const THTTPserver &) = delete;

    // Take effect at the next start. Port 0 picks a free port (see Port()).
    void SetPort(int port) { m_port = port; }
    void SetAddress(const QString &address) { m_address = address; }
    void SetPageWait(int milliseconds) { m_pageWaitMs = milliseconds; }

    // Starts (restarting when the port or address changed) or stops. Starting throws std::runtime_error
    // with the system's reason when the server cannot listen; it is stopped then.
    void SetActive(bool active);
    bool Active() const { return m_thread.joinable(); }
    // The port it listens on while active.
    int Port() const { return m_boundPort; }
    // "address:port" as links to this server name it.
    QString OwnAddress() const;

    // A copy of the shared record, taken under its lock.
    TEveRec Record() const;

private:
    struct Pending;
    void start();
    void stop();
    void handle(const void *request, void *response);
    bool buildOnInterfaceThread(const TIgbRequest &request, bool untrusted, QString *page, int *status);

    PageBuilder m_builder;
    int m_port = 26000;
    QString m_address = QStringLiteral("127.0.0.1");
    std::atomic<int> m_pageWaitMs{kDefaultPageWaitMs};

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_boundPort = 0;
    QString m_boundAddress;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_recLock;
    TEveRec m_rec;
};
