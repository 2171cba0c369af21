/*
 * Runs FTP uploads with libcurl, each on a thread of its own, directly or through a proxy's login
 * dialect. Start hands a filled job to the registry's thread, where run waits for a place under
 * the process-wide connection count, calls transfer and reports the outcome. transfer makes two
 * requests on one curl session: the first logs in and changes the folder, the second sends the
 * file over the same connection, so that a login, folder or upload failure gets its own result
 * code. The count and its lock are shared by the jobs; the place taken in waitForPlace is given
 * back at the end of run.
 */
#include "export/ftp.h"

#include "retrieval/curlsession.h"
#include "storage/cfg.h"
#include "storage/secure.h"
#include "util/strings.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Guards gOpenConnections, which the job threads change and OpenConnections reads.
std::mutex gThrottleLock;
int gOpenConnections = 0;

// What the control connection says first: where it goes, the login libcurl performs, and the commands
// that follow it before the folder is changed (the rest of a proxy's login dialect).
struct Login {
    QString connectHost;
    int connectPort = 21;
    QByteArray user;
    QByteArray password;
    QList<QByteArray> commands;

    // The commands are wiped as well as the password, because a PASS command carries one. As a
    // destructor this runs on each way out of transfer, exceptions included.
    ~Login() {
        WipeBytes(password);
        for (QByteArray &command : commands)
            WipeBytes(command);
    }
};

// "ftp://host:port/folder/" with every path piece escaped; an absolute folder keeps its leading slash.
QByteArray folderUrl(const QString &host, int port, const QString &folder) {
    QByteArray url = "ftp://" + UrlHost(host) + ':' + QByteArray::number(port) + '/';
    QString path = folder.trimmed();
    // The path of an FTP URL is relative to the login folder, so the root has to be written as an
    // escaped slash.
    if (path.startsWith(QLatin1Char('/')))
        url += "%2F";
    for (const QString &piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += QUrl::toPercentEncoding(piece) + '/';
    return url;
}

// libcurl's read callback. Zero at the end of the file ends the upload; a read error is negative
// and must become the abort code, or the cast would make a huge byte count of it.
size_t readFile(char *buffer, size_t size, size_t count, void *user) {
    const qint64 n = static_cast<QFile *>(user)->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

void wipeAll(QStringList &secrets) {
    // Overwrites the characters before the list is emptied. The fill works in place only while no
    // other QString shares the buffer.
    for (QString &secret : secrets)
        secret.fill(QLatin1Char(' '));
    secrets.clear();
}

} // namespace

void TFTP::SetProxyFrom(const TCFGSnapshot &settings, int throttleConnections) {
    useProxy = settings.ProxyEnabled && !settings.ProxyHost.trimmed().isEmpty();
    proxyHost = settings.ProxyHost;
    // A port of zero or less falls back to 8080. The proxy type is taken over unchecked here;
    // transfer decides whether it is usable.
    proxyPort = settings.ProxyPort > 0 ? settings.ProxyPort : 8080;
    proxyUser = settings.ProxyUser;
    proxyPassword = settings.ProxyPassword;
    proxyType = settings.ProxyFTPtype;
    throttle = throttleConnections;
}

int TFTP::OpenConnections() {
    std::lock_guard locker(gThrottleLock);
    return gOpenConnections;
}

void TFTP::Start(std::unique_ptr<TFTP> job, QObject *receiver, Completion onDone, TMyThreadList &registry) {
    // Done before the job's thread exists, so that curl's global set-up does not first happen
    // there.
    TCurlSession::GlobalInit();
    job->m_completion = TJobCompletion<TFTP>(receiver, std::move(onDone));
    TFTP *running = job.get();
    // The job stays owned here until Launch has returned: if that throws, the failure can still be
    // posted from it. After a launch the thread owns the job and may already have freed it, so
    // release just drops the pointer.
    try {
        registry.Launch(TMyThreadList::kFTP, nullptr, [running, &registry] {
            const std::unique_ptr<TFTP> owned(running);
            owned->run(registry);
        });
        (void)job.release();
    } catch (const std::exception &e) {
        job->resultCode = kLoginFailed;
        job->errorText = QString::fromUtf8(e.what());
        job->m_completion.post(*job);
    }
}

void TFTP::run(const TMyThreadList &registry) {
    // Counts this job in even when a stop was requested, which is why the count is lowered below
    // without a condition.
    waitForPlace(registry);
    resultCode = kUploaded;
    errorText.clear();
    if (registry.StopRequested()) {
        resultCode = kLoginFailed;
        errorText = QStringLiteral("the upload was cancelled");
    } else {
        try {
            transfer(registry);
        } catch (const std::exception &e) {
            // An exception can arrive before transfer has set a code; the initial kUploaded would
            // then read as a success.
            if (resultCode == kUploaded)
                resultCode = kLoginFailed;
            errorText = QString::fromUtf8(e.what());
        }
    }
    // Applies to failed and cancelled uploads too, not just to finished ones.
    if (deleteAfter && QFileInfo(localFile).isFile())
        QFile::remove(localFile);
    {
        // The place is freed before the final report, so a handler that asks OpenConnections no
        // longer finds this job counted.
        std::lock_guard locker(gThrottleLock);
        --gOpenConnections;
    }
    errorText = TrimControls(errorText);
    m_completion.report(*this, registry);
}

void TFTP::waitForPlace(const TMyThreadList &registry) {
    for (;;) {
        {
            // One step under the lock: no two jobs take the same free place.
            std::lock_guard locker(gThrottleLock);
            // With a throttle of 2 and two jobs open, a third waits until the count drops to 1. A
            // stop request takes a place over the limit, so that run can finish at once and its
            // decrement still has a match.
            if (throttle < 1 || gOpenConnections < throttle || registry.StopRequested()) {
                ++gOpenConnections;
                return;
            }
        }
        resultCode = kThrottled;
        errorText.clear();
        m_completion.report(*this, registry);
        // Sleeps in short slices so that a stop request is noticed after about one of them; the
        // lock is not held meanwhile.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(throttleWaitMs);
        while (std::chrono::steady_clock::now() < until && !registry.StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(TCurlSession::kStopCheckMs));
    }
}

void TFTP::transfer(const TMyThreadList &registry) {
    Login login;
    // The plain passwords, kept so that they can be cut out of curl's error text.
    QStringList secrets;
    {
        // This block ends the local copies before the wiping further down: Qt strings share their
        // buffers, and overwriting a shared one would detach and leave the old text in memory.
        const TSecure cipher;
        const QString plain = cipher.Decipher(password);
        secrets << plain;
        const QByteArray pass = plain.toUtf8();
        const QByteArray name = user.toUtf8();
        // A type outside UserSite to Transparent or a blank proxy host means a direct connection,
        // even with useProxy set.
        const bool proxied =
            useProxy && proxyType >= UserSite && proxyType <= Transparent && !proxyHost.trimmed().isEmpty();
        if (!proxied) {
            login.connectHost = host;
            login.connectPort = port;
            login.user = name;
            login.password = pass;
        } else {
            const QString proxyPlain = cipher.Decipher(proxyPassword);
            secrets << proxyPlain;
            const QByteArray proxyName = proxyUser.toUtf8();
            const QByteArray proxyPass = proxyPlain.toUtf8();
            // Port 21 is FTP's default and is left out: host "h" gives "h", with port 2121
            // "h:2121".
            const QByteArray target = port == 21 ? host.trimmed().toUtf8()
                                                 : host.trimmed().toUtf8() + ':' + QByteArray::number(port);
            login.connectHost = proxyHost;
            login.connectPort = proxyPort;
            // The proxy's own login first where the dialect has one; an empty proxy user logs in
            // anonymously.
            login.user = proxyName.isEmpty() ? QByteArray("anonymous") : proxyName;
            login.password = proxyName.isEmpty() ? QByteArray() : proxyPass;
            switch (proxyType) {
            case UserSite:
                if (proxyName.isEmpty()) {
                    login.user = name + '@' + target;
                    login.password = pass;
                } else {
                    // With user "joe", target "h" and proxy user "p", the login is "p", followed
                    // by "USER joe@h" and its PASS. Without a proxy user, "joe@h" is the login
                    // itself.
                    login.commands = {"USER " + name + '@' + target, "PASS " + pass};
                }
                break;
            case Site:
                login.commands = {"SITE " + target, "USER " + name, "PASS " + pass};
                break;
            case Open:
                login.commands = {"OPEN " + target, "USER " + name, "PASS " + pass};
                break;
            case UserPass:
                login.user = name + '@' + proxyName + '@' + target;
                login.password = pass + '@' + proxyPass;
                break;
            case Transparent:
                if (proxyName.isEmpty()) {
                    login.user = name;
                    login.password = pass;
                } else {
                    login.commands = {"USER " + name, "PASS " + pass};
                }
                break;
            }
        }
    }

    TCurlSession session(registry);
    CURL *curl = static_cast<CURL *>(session.handle());
    const long timeout = timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds;
    // An empty string also switches off proxies from the environment; the FTP proxy is reached as
    // the host of the URL instead.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000);
    // Less than one byte per second for the whole timeout ends a stalled transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    // Active mode: the server connects back to the address of the control connection.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, passive ? nullptr : "-");
    curl_easy_setopt(curl, CURLOPT_USERNAME, login.user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login.password.constData());
    TCurlList commands;
    for (const QByteArray &command : std::as_const(login.commands))
        commands.append(command);
    // Curl runs these after the login and before the folder change. It keeps the pointer without
    // copying the list, so the list must live until the request is over.
    curl_easy_setopt(curl, CURLOPT_QUOTE, static_cast<curl_slist *>(commands.get()));

    // Connect, log in and change the folder, without a transfer.
    const QByteArray folder = folderUrl(login.connectHost, login.connectPort, remoteFolder);
    curl_easy_setopt(curl, CURLOPT_URL, folder.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    auto code = CURLcode(session.perform());
    // The login commands ran on this connection; the upload below reuses it.
    curl_easy_setopt(curl, CURLOPT_QUOTE, static_cast<curl_slist *>(nullptr));
    commands.clear();
    if (code != CURLE_OK) {
        // Curl reports a refused folder change as access denied; without a folder to change to,
        // that counts as a failed login.
        resultCode = code == CURLE_REMOTE_ACCESS_DENIED && !remoteFolder.trimmed().isEmpty() ? kFolderFailed
                                                                                             : kLoginFailed;
        errorText = ScrubSecrets(session.errorText(code), secrets);
        wipeAll(secrets);
        return;
    }
    wipeAll(secrets);

    QFile file(localFile);
    // Checked after the login, so kNoLocalFile also tells that the server and the folder were
    // reached.
    if (!QFileInfo(localFile).isFile()) {
        resultCode = kNoLocalFile;
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        resultCode = kUploadFailed;
        errorText = file.errorString();
        return;
    }
    const QByteArray target = folder + QUrl::toPercentEncoding(remoteName);
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    code = CURLcode(session.perform());
    file.close();
    if (code != CURLE_OK) {
        resultCode = kUploadFailed;
        errorText = session.errorText(code);
    }
}
