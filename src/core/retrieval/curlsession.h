#pragma once

#include <QByteArray>
#include <QString>

class TMyThreadList;

// One libcurl easy handle driven through a multi handle of its own, so that a stop request of the
// registry ends a transfer within kStopCheckMs however quiet the peer is. Connections stay open
// between transfers of one session. Used on the worker's thread only.
class TCurlSession {
public:
    static constexpr int kStopCheckMs = 50;

    // Once per process, on the interface thread before the first worker starts.
    static void GlobalInit();

    // Throws std::runtime_error when libcurl cannot make its handles.
    explicit TCurlSession(const TMyThreadList &registry);
    ~TCurlSession();
    TCurlSession(const TCurlSession &) = delete;
    TCurlSession &operator=(const TCurlSession &) = delete;

    // The easy handle (a CURL *), with signals off and the stop check installed.
    void *handle() const { return m_easy; }
    // Runs the transfer set up on the handle; the CURLcode. The error buffer is filled on failure.
    int perform();
    // libcurl's detail of the last failure, else the code's general text.
    QString errorText(int code) const;

private:
    const TMyThreadList &m_registry;
    void *m_easy = nullptr;
    void *m_multi = nullptr;
    char m_error[256] = {}; // CURL_ERROR_SIZE
};

// A libcurl string list (recipients, headers, commands), freed with its owner.
class TCurlList {
public:
    TCurlList() = default;
    ~TCurlList();
    TCurlList(const TCurlList &) = delete;
    TCurlList &operator=(const TCurlList &) = delete;

    // Throws std::bad_alloc when libcurl cannot add the line.
    void append(const QByteArray &line);
    // The curl_slist *, null while empty.
    void *get() const { return m_list; }
    void clear();

private:
    void *m_list = nullptr;
};

// The host part of a URL: an IPv6 literal goes in brackets.
QByteArray UrlHost(const QString &host);

// Bytes of a secret (a deciphered password) that are overwritten before they are freed.
void WipeBytes(QByteArray &bytes);
// `text` with every occurrence of each non-empty secret replaced by "****": server answers that
// echo a login must not carry it into logs or message boxes.
QString ScrubSecrets(QString text, const QStringList &secrets);
