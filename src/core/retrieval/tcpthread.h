#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

struct TProbeResult;

// The game-server status probe: connects to the status port, reads the fixed greeting and reports the
// state (see retrieval/serverstatus.h) on the main thread. The probe object lives on the main thread
// and is freed there after its result; the work runs on a thread the registry owns and joins. One
// probe runs at a time.
class TTCPThread final : public QObject {
public:
    static constexpr int kDefaultPort = 26000;
    static constexpr int kReadTimeoutMs = 10000;

    // Status, number, the probe (valid during the call only), error text.
    using ResultCallback = std::function<void(int status, int number, TTCPThread *probe, const QString &error)>;

    // Main thread. Starts a probe of `address` ("host" or "host:port") unless one is running or no
    // thread can be made (nullptr then). `onResult` runs on the main thread, queued, and only while
    // `receiver` lives. Connecting and reading the greeting are each bounded by `readTimeoutMs`.
    static TTCPThread *Probe(const QString &address, QObject *receiver, ResultCallback onResult,
                             int readTimeoutMs = kReadTimeoutMs);

    // Any thread: whether a probe is between its start and its result.
    static bool IsRunning();
    // Main thread, at shutdown: a running probe ends at once and reports nothing; waits (bounded) for
    // its work to end. The registry's WaitForWorkers joins its thread.
    static void AbortRunning();

    ~TTCPThread() override;

private:
    TTCPThread(QString address, QObject *receiver, ResultCallback onResult, int readTimeoutMs);

    const QString m_address;
    const int m_readTimeoutMs;
    // Runs on the registry's thread; its last touch of the probe hands it to the main thread.
    void run();

    // Main thread only.
    QPointer<QObject> m_receiver;
    ResultCallback m_onResult;
    // Written by AbortRunning to wake a waiting connect or read.
    int m_wakePipe[2] = {-1, -1};
    std::atomic<bool> m_aborted{false};
};

// One probe of `address` on the calling thread, connecting and reading each bounded by `timeoutMs`;
// for callers that are themselves off the interface thread or must answer at once.
TProbeResult ProbeServerNow(const QString &address, int timeoutMs);
