#pragma once

#include "retrieval/jobcompletion.h"
#include "retrieval/threadlist.h"

#include <QString>

#include <memory>

struct TCFGSnapshot;

// One FTP upload: filled on the interface thread, run on a thread of its own (through an FTP proxy when
// asked), the local file deleted when asked, and the outcome handed back to the owner. A process-wide
// count of open connections caps how many run at once.
class TFTP {
public:
    static constexpr int kUploaded = 0;
    static constexpr int kLoginFailed = 301;
    static constexpr int kUploadFailed = 302;
    static constexpr int kNoLocalFile = 303;
    static constexpr int kDisconnectFailed = 304;
    static constexpr int kFolderFailed = 305;
    static constexpr int kThrottled = 308; // an interim report: the job waits and tries again
    static constexpr int kThrottleWaitMs = 15000;
    static constexpr int kDefaultTimeoutSeconds = 60;

    // The login dialects through an FTP proxy.
    enum ProxyType { None = 0, UserSite = 1, Site = 2, Open = 3, UserPass = 4, Transparent = 5 };

    using Completion = TJobCompletion<TFTP>::Handler;

    TFTP() = default;

    QString host;
    int port = 21;
    QString user;
    QString password; // enciphered; deciphered on the job's thread only
    bool passive = true;
    QString remoteFolder; // empty: the login folder
    QString localFile;
    QString remoteName;
    bool deleteAfter = false;
    bool useProxy = false;
    QString proxyHost;
    int proxyPort = 8080;
    QString proxyUser;
    QString proxyPassword; // enciphered
    int proxyType = None;  // any other value counts as None
    int throttle = 0;      // the most connections at once; 0 = no limit
    bool interactive = false;
    int jobIndex = -1;
    QString characterName;
    // Every wait for the server (connecting, each answer, a stalled transfer) ends after this.
    int timeoutSeconds = kDefaultTimeoutSeconds;
    int throttleWaitMs = kThrottleWaitMs;

    // Set by the run; the handler sees `errorText` without surrounding blanks and control characters.
    int resultCode = kUploaded;
    QString errorText;

    // The proxy and throttle of the settings: `useProxy` when the proxy is enabled and names a host.
    void SetProxyFrom(const TCFGSnapshot &settings, int throttleConnections);

    // Interface thread. The job runs on a thread of `registry` and is freed there; `onDone` runs on the
    // interface thread for each 308 and once for the final result (nothing once `receiver` is gone).
    static void Start(std::unique_ptr<TFTP> job, QObject *receiver, Completion onDone,
                      TMyThreadList &registry = DeliveryJobs());

    // The process-wide count of jobs between passing the throttle and their end.
    static int OpenConnections();

private:
    void run(const TMyThreadList &registry);
    void waitForPlace(const TMyThreadList &registry);
    void transfer(const TMyThreadList &registry);

    TJobCompletion<TFTP> m_completion;
};
