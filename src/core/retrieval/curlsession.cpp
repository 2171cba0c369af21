/*
 * Runs blocking libcurl transfers that a stop request can cut short, and holds small helpers for
 * header lists, secrets and URL hosts. The constructor joins an easy and a multi handle to the
 * registry's stop flag; callers then set options on the easy handle, call perform() and, on
 * failure, ask errorText() for the detail. GlobalInit() has to come before the first session.
 */
#include "retrieval/curlsession.h"

#include "retrieval/threadlist.h"

#include <QByteArray>
#include <QStringList>

#include <curl/curl.h>

#include <mutex>
#include <new>
#include <stdexcept>

// libcurl is not told the length of the error buffer and may write up to CURL_ERROR_SIZE bytes
// into it.
static_assert(CURL_ERROR_SIZE <= 256, "the session's error buffer is too small");

namespace {

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const TMyThreadList *>(user)->StopRequested() ? 1 : 0;
}

} // namespace

void TCurlSession::GlobalInit() {
    static std::once_flag ready;
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TCurlSession::TCurlSession(const TMyThreadList &registry)
    : m_registry(registry) {
    CURL *easy = curl_easy_init();
    CURLM *multi = curl_multi_init();
    if (!easy || !multi) {
        // The destructor does not run when the constructor throws, so whichever handle was made is
        // freed here.
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        throw std::runtime_error("unable to create the network client");
    }
    m_easy = easy;
    m_multi = multi;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_error);
    // libcurl calls the progress function only while NOPROGRESS is off. The registry's address
    // goes with it, so the registry must outlive the session.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &m_registry);
}

TCurlSession::~TCurlSession() {
    curl_multi_cleanup(static_cast<CURLM *>(m_multi));
    curl_easy_cleanup(static_cast<CURL *>(m_easy));
}

int TCurlSession::perform() {
    CURL *easy = static_cast<CURL *>(m_easy);
    CURLM *multi = static_cast<CURLM *>(m_multi);
    // Cleared so that errorText() cannot return the detail of an earlier transfer.
    m_error[0] = '\0';
    if (curl_multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        // The multi handle drives one easy handle, so a DONE message is about this transfer. Its
        // result is copied out before the handle is removed, which invalidates the message.
        if (const CURLMsg *message = curl_multi_info_read(multi, &queued);
            message && message->msg == CURLMSG_DONE) {
            code = message->data.result;
            break;
        }
        // Each turn runs the progress callback, which ends the transfer once a stop is requested; on
        // its own libcurl would call it about once a second while the peer is silent.
        if (curl_multi_poll(multi, nullptr, 0, kStopCheckMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    // Detaching on every way out of the loop lets the next perform() add the handle again.
    curl_multi_remove_handle(multi, easy);
    return code;
}

QString TCurlSession::errorText(int code) const {
    return m_error[0] ? QString::fromUtf8(m_error) : QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
}

void WipeBytes(QByteArray &bytes) {
    bytes.fill('\0');
    bytes.clear();
}

QString ScrubSecrets(QString text, const QStringList &secrets) {
    // Empty secrets are skipped because replacing an empty string would put asterisks between all
    // the characters.
    for (const QString &secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("****"));
    return text;
}

TCurlList::~TCurlList() {
    clear();
}

void TCurlList::append(const QByteArray &line) {
    // On failure libcurl returns null and leaves the old list intact, so m_list changes only after
    // the check and the destructor can still free it.
    curl_slist *grown = curl_slist_append(static_cast<curl_slist *>(m_list), line.constData());
    if (!grown)
        throw std::bad_alloc();
    m_list = grown;
}

void TCurlList::clear() {
    curl_slist_free_all(static_cast<curl_slist *>(m_list));
    m_list = nullptr;
}

QByteArray UrlHost(const QString &host) {
    // "::1" becomes "[::1]", and "[::1]" stays as it is. Any other text with a colon is bracketed
    // too, so a port must not be part of `host`.
    const QString h = host.trimmed();
    return h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')) ? '[' + h.toUtf8() + ']'
                                                                           : h.toUtf8();
}
