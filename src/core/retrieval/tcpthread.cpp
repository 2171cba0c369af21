#include "retrieval/tcpthread.h"

#include "retrieval/resultdispatcher.h"
#include "retrieval/serverstatus.h"
#include "retrieval/socketerrors.h"
#include "retrieval/threadlist.h"
#include "util/strings.h"

#include <QDeadlineTimer>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>

namespace {

// Standard primitives, so that ThreadSanitizer sees the hand-over through them.
std::mutex runningLock;
std::condition_variable runningEnded;
TTCPThread *running = nullptr; // guarded by runningLock

// Error texts end in "# <number>" so that the result handler finds the catalogue entry; they never
// quote the address, which could itself hold a "#".
QString errorText(const char *stage, const QString &what, int number)
{
    return QStringLiteral("%1: %2 # %3").arg(QLatin1String(stage), what, QString::number(number));
}

QString errnoText(const char *stage, int err)
{
    return errorText(stage, QString::fromStdString(std::system_category().message(err)), SocketErrorFromErrno(err));
}

QString lookupText(int code)
{
    int number = kUnexpectedNetworkError;
    switch (code) {
    case EAI_NONAME:
        number = kWsaHostNotFound;
        break;
    case EAI_AGAIN:
        number = kWsaTryAgain;
        break;
    case EAI_FAIL:
        number = kWsaNoRecovery;
        break;
#ifdef EAI_NODATA
    case EAI_NODATA:
        number = kWsaNoData;
        break;
#endif
    case EAI_SYSTEM:
        return errnoText("lookup", errno);
    default:
        break;
    }
    return errorText("lookup", QString::fromLocal8Bit(gai_strerror(code)), number);
}

struct Endpoint {
    QByteArray host;
    QByteArray port;
};

// "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address (several colons) is a host.
bool parseAddress(const QString &address, Endpoint *out)
{
    const QString text = address.trimmed();
    QString host = text;
    QString port = QString::number(TTCPThread::kDefaultPort);
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return false;
            port = rest.mid(1);
        }
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    int portNumber = 0;
    if (host.isEmpty() || !ReadInteger(port, &portNumber) || portNumber < 1 || portNumber > 65535)
        return false;
    out->host = host.toUtf8();
    out->port = QByteArray::number(portNumber);
    return true;
}

class Socket {
public:
    Socket() = default;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket() { reset(); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

enum class Wait { Ready, TimedOut, Woken, Failed };

// Waits for `events` on `fd` until the deadline, or until the wake pipe is written (an abort).
Wait waitFor(int fd, short events, int wakeFd, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, int(deadline.remainingTime()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::Failed;
        if (n == 0)
            return Wait::TimedOut;
        return fds[1].revents != 0 ? Wait::Woken : Wait::Ready;
    }
}

// An aborted probe's result is never delivered.
const TProbeResult kAborted{kServerException, 0, errorText("probe", QStringLiteral("aborted"), kTransferAborted)};

// Connects to one of the host's addresses within the deadline; a failure gives the last error text.
bool connectTo(const Endpoint &endpoint, int wakeFd, const QDeadlineTimer &deadline, Socket *socket,
               QString *failure)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (const int rc = ::getaddrinfo(endpoint.host.constData(), endpoint.port.constData(), &hints, &found); rc != 0) {
        *failure = lookupText(rc);
        return false;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    for (const addrinfo *ai = found; ai; ai = ai->ai_next) {
        socket->reset(::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
        if (socket->fd() < 0) {
            *failure = errnoText("connect", errno);
            continue;
        }
        if (::connect(socket->fd(), ai->ai_addr, ai->ai_addrlen) == 0)
            return true;
        int err = errno;
        if (err == EINPROGRESS) {
            switch (waitFor(socket->fd(), POLLOUT, wakeFd, deadline)) {
            case Wait::Woken:
                *failure = kAborted.error;
                return false;
            case Wait::TimedOut:
                err = ETIMEDOUT;
                break;
            case Wait::Failed:
                err = errno;
                break;
            case Wait::Ready: {
                socklen_t size = sizeof err;
                if (::getsockopt(socket->fd(), SOL_SOCKET, SO_ERROR, &err, &size) != 0)
                    err = errno;
                if (err == 0)
                    return true;
                break;
            }
            }
        }
        *failure = errnoText("connect", err);
    }
    socket->reset();
    return false;
}

TProbeResult probeServer(const QString &address, int timeoutMs, int wakeFd)
{
    Endpoint endpoint;
    if (!parseAddress(address, &endpoint))
        return {kServerDown, 0, errorText("address", QStringLiteral("not a host or host:port"), kInvalidAddress)};

    Socket socket;
    QString failure;
    if (!connectTo(endpoint, wakeFd, QDeadlineTimer(timeoutMs), &socket, &failure))
        return {kServerDown, 0, failure};

    const QDeadlineTimer deadline(timeoutMs);
    QByteArray greeting(kGreetingSize, '\0');
    qsizetype have = 0;
    while (have < kGreetingSize) {
        const ssize_t n = ::recv(socket.fd(), greeting.data() + have, size_t(kGreetingSize - have), 0);
        if (n > 0) {
            have += n;
            continue;
        }
        if (n == 0)
            return {kServerException, 0,
                    errorText("read", QStringLiteral("the connection closed after %1 of %2 bytes").arg(have).arg(kGreetingSize),
                              kMalformedReply)};
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return {kServerException, 0, errnoText("read", errno)};
        switch (waitFor(socket.fd(), POLLIN, wakeFd, deadline)) {
        case Wait::Ready:
            break;
        case Wait::Woken:
            return kAborted;
        case Wait::TimedOut:
            return {kServerException, 0,
                    errorText("read", QStringLiteral("no complete greeting within %1 ms").arg(timeoutMs), kWsaTimedOut)};
        case Wait::Failed:
            return {kServerException, 0, errnoText("read", errno)};
        }
    }
    socket.reset(); // disconnect before the result is handed over
    return ReadGreeting(greeting);
}

} // namespace

TTCPThread::TTCPThread(QString address, QObject *receiver, ResultCallback onResult, int readTimeoutMs)
    : m_address(std::move(address))
    , m_readTimeoutMs(readTimeoutMs)
    , m_receiver(receiver)
    , m_onResult(std::move(onResult))
{
    // Without the pipe an abort only takes effect at the time-out.
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
}

TTCPThread::~TTCPThread()
{
    ThreadList().Unregister(TMyThreadList::kTCP, this);
    for (const int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
}

TTCPThread *TTCPThread::Probe(const QString &address, QObject *receiver, ResultCallback onResult, int readTimeoutMs)
{
    std::lock_guard lock(runningLock);
    if (running)
        return nullptr;
    TResultDispatcher::instance(); // made here, on the main thread, before the work posts to it
    auto probe =
        std::unique_ptr<TTCPThread>(new TTCPThread(address, receiver, std::move(onResult), readTimeoutMs));
    try {
        // Counted as running from here, so that a shutdown waiting for workers never misses it.
        ThreadList().Launch(TMyThreadList::kTCP, nullptr, [p = probe.get()] { p->run(); });
    } catch (const std::system_error &) {
        return nullptr; // the caller tries again later, as after a refused start
    }
    running = probe.get();
    return probe.release();
}

bool TTCPThread::IsRunning()
{
    std::lock_guard lock(runningLock);
    return running != nullptr;
}

void TTCPThread::AbortRunning()
{
    std::unique_lock lock(runningLock);
    if (!running)
        return;
    running->m_aborted = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(running->m_wakePipe[1], &wake, 1);
    runningEnded.wait_for(lock, std::chrono::milliseconds(2000), [] { return running == nullptr; });
}

TProbeResult ProbeServerNow(const QString &address, int timeoutMs)
{
    return probeServer(address, timeoutMs, -1); // poll() passes over the missing wake pipe
}

void TTCPThread::run()
{
    ThreadList().Register(TMyThreadList::kTCP, this, QString(), QStringLiteral("TCP"));
    const TProbeResult result = probeServer(m_address, m_readTimeoutMs, m_wakePipe[0]);
    ThreadList().Deactivate(TMyThreadList::kTCP, this);
    {
        std::lock_guard lock(runningLock);
        running = nullptr;
    }
    runningEnded.notify_all();
    // The last touch of the probe here: from now on it belongs to the main thread, which reports the
    // result (only there may the receiver's guard be looked at) and frees the probe, aborted or not.
    TResultDispatcher::instance().post([this, result] {
        const std::unique_ptr<TTCPThread> owned(this);
        if (m_receiver && m_onResult && !m_aborted)
            m_onResult(result.status, result.number, this, result.error);
    });
}
