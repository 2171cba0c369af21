#pragma once

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// The game-server status probe: connects to the status port, reads the fixed greeting and reports the
// state (see retrieval/serverstatus.h) on the main thread. One probe runs at a time; each frees itself.
class TTCPThread final : public QThread {
public:
    static constexpr int kDefaultPort = 26000;
    static constexpr int kReadTimeoutMs = 10000;

    // Status, number, the probe (valid during the call only), error text.
    using ResultCallback = std::function<void(int status, int number, TTCPThread *probe, const QString &error)>;

    // Main thread. Starts a probe of `address` ("host" or "host:port") unless one is running (nullptr
    // then). `onResult` runs on the main thread, queued, and only while `receiver` lives. Connecting and
    // reading the greeting are each bounded by `readTimeoutMs`.
    static TTCPThread *Probe(const QString &address, QObject *receiver, ResultCallback onResult,
                             int readTimeoutMs = kReadTimeoutMs);

    // Any thread: whether a probe is between its start and its result.
    static bool IsRunning();
    // Main thread, at shutdown: a running probe ends at once and reports nothing; waits (bounded) for
    // its thread to end.
    static void AbortRunning();

    ~TTCPThread() override;

protected:
    void run() override;

private:
    TTCPThread(QString address, QObject *receiver, ResultCallback onResult, int readTimeoutMs);

    const QString m_address;
    const int m_readTimeoutMs;
    // Main thread only.
    QPointer<QObject> m_receiver;
    ResultCallback m_onResult;
    // Written by AbortRunning to wake a waiting connect or read.
    int m_wakePipe[2] = {-1, -1};
    std::atomic<bool> m_aborted{false};
};
