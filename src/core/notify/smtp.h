#pragma once

#include "retrieval/jobcompletion.h"
#include "retrieval/threadlist.h"
#include "storage/cfg.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// One e-mail: filled on the interface thread, sent over SMTP on a thread of its own (after a POP3
// login when asked), attachments deleted when asked, and the outcome handed back to the owner.
class TSMTP {
public:
    static constexpr int kSent = 0;
    static constexpr int kConnectFailed = 201;
    static constexpr int kSendFailed = 202;
    static constexpr int kPopFailed = 203;
    static constexpr int kDefaultTimeoutSeconds = 60;
    static const QString kPopFailedText;

    using Completion = TJobCompletion<TSMTP>::Handler;

    // Interface thread: the POP3 login of the settings is copied into the job here.
    explicit TSMTP(const TSMTPSettings &settings);

    QString host;
    int port = 25;
    QString recipient; // addresses separated by commas; each receives the message
    QString senderAddress;
    QString senderName;
    QString userName; // empty: no SMTP login
    QString password; // enciphered; deciphered on the job's thread only
    QString subject;
    QString body; // lines separated by CR LF
    bool interactive = false;
    bool popBeforeSmtp = false;
    QStringList attachments; // a path whose file is missing is left out
    bool deleteAttachments = false;
    int jobIndex = -1;
    QString characterName;
    // Every wait for the server (connecting, each answer, a stalled transfer) ends after this.
    int timeoutSeconds = kDefaultTimeoutSeconds;

    QString popAuthServer; // empty: the SMTP host
    int popPort = 110;
    QString popUser;
    QString popPass; // enciphered

    // Set by the run; the handler sees `errorText` without surrounding blanks and control characters.
    int resultCode = kSent;
    QString errorText;

    // Interface thread. The job runs on a thread of `registry` and is freed there after `onDone` has
    // run on the interface thread (nothing runs once `receiver` is gone).
    static void Start(std::unique_ptr<TSMTP> job, QObject *receiver, Completion onDone,
                      TMyThreadList &registry = DeliveryJobs());

    // The addresses of `recipient`, trimmed, empty pieces left out.
    static QStringList Addresses(const QString &recipient);
    // The header lines, each ended by CR LF; the body's type and encoding only for a message without
    // attachments (with them, the MIME parts carry their own).
    QByteArray Headers(const QDateTime &now, bool withBodyType) const;
    // The body as sent in a message without attachments: quoted-printable UTF-8, CR LF lines.
    QByteArray EncodedBody() const;

private:
    void run(const TMyThreadList &registry);
    bool popLogin(const TMyThreadList &registry) const;
    void send(const TMyThreadList &registry);

    TJobCompletion<TSMTP> m_completion;
};
