/*
 * Sends one mail through libcurl on a worker thread, after a POP3 login if the job asks for it.
 * Start passes the job to the thread registry; there run logs in, sends, deletes the attachments
 * if told to, and reports the finished job through its completion. The helpers above the class
 * methods build header and body text and the libcurl callbacks. The outcome travels in resultCode
 * and errorText, which run presets to success and the failing step overwrites.
 */
#include "notify/smtp.h"

#include "retrieval/curlsession.h"
#include "storage/secure.h"
#include "util/strings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

const QString TSMTP::kPopFailedText = QStringLiteral("POP3 authentication failed");

namespace {

constexpr int kSmtpsPort = 465;
constexpr int kPop3sPort = 995;

// Header values come from settings and rules: a line break in one would start a header of its own.
QString oneLine(const QString &text) {
    // Each control character becomes one blank, so "Hi" CR LF "there" turns into "Hi", two blanks
    // and "there" on a single line.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += c.unicode() < 32 || c.unicode() == 127 ? QLatin1Char(' ') : c;
    return out.trimmed();
}

// Control characters below 32 pass this test, so callers run the text through oneLine first.
bool isAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() > 126)
            return false;
    return true;
}

// RFC 2047 encoded words of at most 75 characters, cut between characters.
QByteArray encodedWords(const QString &text) {
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        // The folded line break with its blank only separates the words; readers drop it when they
        // join neighbouring encoded words.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, since half of it cannot be converted to
        // UTF-8 on its own.
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        // 45 bytes become 60 base64 characters, and with the 12 of the frame a word has 72, within
        // the limit of 75.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
        i += length - 1;
    }
    flush();
    return out;
}

QByteArray headerText(const QString &text) {
    const QString line = oneLine(text);
    return isAscii(line) ? line.toUtf8() : encodedWords(line);
}

QByteArray mailbox(const QString &name, const QString &address) {
    const QString display = oneLine(name);
    const QByteArray angle = '<' + oneLine(address).toUtf8() + '>';
    if (display.isEmpty())
        return angle;
    // Encoded words are not recognised inside quotes, so such a name goes out unquoted.
    if (!isAscii(display))
        return encodedWords(display) + ' ' + angle;
    QString quoted = display;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would be doubled as well.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return '"' + quoted.toUtf8() + "\" " + angle;
}

// "Wed, 16 Dec 2026 16:30:00 +0100" in the zone of the machine.
QByteArray dateText(const QDateTime &now) {
    const QDateTime local = now.toLocalTime();
    // The sign is taken from the whole offset and the digits from its absolute value: -210 minutes
    // give "-0330".
    const int offset = local.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

bool isHostCharacter(QChar c) {
    // isLetterOrNumber also accepts letters of other scripts, hence the limit to ASCII.
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') || c == QLatin1Char('-');
}

// Gives the right-hand part of the Message-ID. The last "@" counts, and an address without one, or
// with no usable character after it, gets the fixed name.
QByteArray domainOf(const QString &address) {
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    QByteArray domain;
    for (const QChar c : address.mid(at + 1))
        if (isHostCharacter(c))
            domain += char(c.unicode());
    return at < 0 || domain.isEmpty() ? QByteArray("skillwright.localhost") : domain;
}

// The name this machine greets with: letters, digits, dots and hyphens only.
QByteArray helloName() {
    QByteArray name;
    for (const QChar c : QSysInfo::machineHostName())
        if (isHostCharacter(c))
            name += char(c.unicode());
    return name.isEmpty() ? QByteArray("localhost") : name;
}

// Quoted-printable (RFC 2045) of UTF-8 text; every line break becomes CR LF.
QByteArray quotedPrintable(const QString &text) {
    QString normalized = text;
    // Pairs are reduced before lone CRs; in the reverse order each CR LF would become two line
    // breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QList<QByteArray> lines = normalized.toUtf8().split('\n');
    QByteArray out;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray &line = lines.at(n);
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            // Unsigned, so that UTF-8 bytes above 127 are not negative in the comparisons and in
            // the hex digits.
            const auto byte = uchar(line.at(i));
            const bool last = i + 1 == line.size();
            // A blank at the end of a line would be lost in transit; so would a lone dot there.
            const bool plain = (byte >= 33 && byte <= 126 && byte != '=') || (byte == ' ' && !last);
            // An equals sign becomes "=3D" and a tab "=09"; the padding supplies the leading zero.
            const QByteArray piece =
                plain ? QByteArray(1, char(byte))
                      : '=' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
            // A line may have 76 characters. Before its last piece only 75 are used, which leaves
            // room for the "=" of a soft break.
            if (column + piece.size() > (last ? 76 : 75)) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        // Breaks go between lines only, so text without a final line break does not gain one.
        if (n + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

struct Upload {
    QByteArray bytes;
    qsizetype sent = 0;
};

// Hands libcurl the next part of the bytes, at most what its buffer holds. Once all are sent it
// returns 0, which libcurl takes as the end of the data.
size_t readUpload(char *buffer, size_t size, size_t count, void *user) {
    auto *upload = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->bytes.size() - upload->sent);
    const size_t n = qMin(room, left);
    memcpy(buffer, upload->bytes.constData() + upload->sent, n);
    upload->sent += qsizetype(n);
    return n;
}

void setCommonOptions(CURL *curl, int timeoutSeconds) {
    // curl_easy_setopt takes variable arguments and reads a long for these options, so the type
    // matters. Zero or a negative setting means the default.
    const long timeout = timeoutSeconds > 0 ? timeoutSeconds : TSMTP::kDefaultTimeoutSeconds;
    // An empty string switches proxies off, including one named in the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // Gives up when less than one byte per second passes for the whole timeout. This limits
    // silence rather than total time, so a large attachment may take longer than the timeout.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);
}

// Follows the dialogue far enough to tell a failed connection (up to the server's answer to our
// greeting) from a failed sending. Sees only the first word of each command: never a credential.
struct Dialogue {
    QByteArray lastCommand;
    bool greeted = false;
};

int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    auto *dialogue = static_cast<Dialogue *>(user);
    // The data is not null-terminated, so every access goes by `size`.
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArray start(data, qsizetype(qMin<size_t>(size, 8)));
        dialogue->lastCommand = start.left(4).toUpper();
    } else if (type == CURLINFO_HEADER_IN && size >= 3 && memcmp(data, "250", 3) == 0 &&
               (dialogue->lastCommand == "EHLO" || dialogue->lastCommand == "HELO")) {
        // Stays set once reached: a later refusal of sender, recipient or text then counts as a
        // failed sending.
        dialogue->greeted = true;
    }
    // libcurl expects 0 from this callback.
    return 0;
}

// TLS errors are listed separately because, when a plain connection is upgraded, the server has
// already answered the first greeting and `greeted` is true.
bool failedToConnect(CURLcode code, const Dialogue &dialogue) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return !dialogue.greeted;
    }
}

struct MimeDeleter {
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};

} // namespace

// Takes over only the POP3 fields; server, sender, recipient and text are not set from the
// settings here.
TSMTP::TSMTP(const TSMTPSettings &settings)
    : popAuthServer(settings.popAuthServer)
    , popPort(settings.popPort)
    , popUser(settings.popUser)
    , popPass(settings.popPass) {}

// Blank pieces are dropped, so a trailing or doubled comma adds no recipient.
QStringList TSMTP::Addresses(const QString &recipient) {
    QStringList out;
    for (const QString &piece : recipient.split(QLatin1Char(',')))
        if (const QString address = oneLine(piece); !address.isEmpty())
            out << address;
    return out;
}

// Ends after the last header without the empty line that must precede a body; send adds it. Each
// call makes a new Message-ID.
QByteArray TSMTP::Headers(const QDateTime &now, bool withBodyType) const {
    QByteArray out;
    out += "Date: " + dateText(now) + "\r\n";
    out += "From: " + mailbox(senderName, senderAddress) + "\r\n";
    out += "To: " + oneLine(recipient).toUtf8() + "\r\n";
    out += "Subject: " + headerText(subject) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
           domainOf(senderAddress) + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    // Left out for mail with attachments, where libcurl writes the types of the parts itself.
    if (withBodyType)
        out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n";
    return out;
}

QByteArray TSMTP::EncodedBody() const {
    return quotedPrintable(body);
}

// The registry is captured by reference and has to outlive the thread.
void TSMTP::Start(std::unique_ptr<TSMTP> job, QObject *receiver, Completion onDone, TMyThreadList &registry) {
    // Done on the calling thread, before the worker touches libcurl.
    TCurlSession::GlobalInit();
    // Set before the launch, because the worker may finish and report at once.
    job->m_completion = TJobCompletion<TSMTP>(receiver, std::move(onDone));
    // The worker's lambda takes ownership through this pointer and deletes the job after run.
    // `job` lets go only after Launch has returned; if Launch throws, it still owns the object and
    // the failure is posted from here.
    TSMTP *running = job.get();
    try {
        registry.Launch(TMyThreadList::kMail, nullptr, [running, &registry] {
            const std::unique_ptr<TSMTP> owned(running);
            owned->run(registry);
        });
        (void)job.release();
    } catch (const std::exception &e) {
        job->resultCode = kConnectFailed;
        job->errorText = QString::fromUtf8(e.what());
        job->m_completion.post(*job);
    }
}

void TSMTP::run(const TMyThreadList &registry) {
    // send writes a code only on failure, so success has to be in place beforehand.
    resultCode = kSent;
    errorText.clear();
    try {
        // A failed login ends the job without trying to send.
        if (popBeforeSmtp && !popLogin(registry)) {
            resultCode = kPopFailed;
            errorText = kPopFailedText;
        } else {
            send(registry);
        }
    } catch (const std::exception &e) {
        resultCode = kSendFailed;
        errorText = QString::fromUtf8(e.what());
    }
    // Runs after success and failure alike, and only after send, since libcurl reads the files
    // during the transfer.
    if (deleteAttachments)
        for (const QString &path : std::as_const(attachments))
            if (QFileInfo(path).isFile())
                QFile::remove(path);
    errorText = TrimControls(errorText);
    // Comes last, when result, text and files are in their final state.
    m_completion.report(*this, registry);
}

// Returns only whether the login worked; run supplies the message. Some mail servers accept mail
// from a machine for a while after such a login.
bool TSMTP::popLogin(const TMyThreadList &registry) const {
    TCurlSession session(registry);
    CURL *curl = static_cast<CURL *>(session.handle());
    // A blank POP3 server means the SMTP host serves both.
    const QString server = popAuthServer.trimmed().isEmpty() ? host : popAuthServer;
    // Port 995 speaks TLS from the first byte, which libcurl selects by the scheme.
    const QByteArray url = (popPort == kPop3sPort ? "pop3s://" : "pop3://") + UrlHost(server) + ':' +
                           QByteArray::number(popPort) + '/';
    setCommonOptions(curl, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    const QByteArray user = popUser.toUtf8();
    QByteArray secret = TSecure().Decipher(popPass).toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData()); // libcurl keeps its own copy
    // Must follow the setopt call above, which needs the text intact.
    WipeBytes(secret);
    // STAT answers in one line, so no body follows.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "STAT");
    // Without this libcurl would wait for a listing after the answer line.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    return session.perform() == CURLE_OK;
}

void TSMTP::send(const TMyThreadList &registry) {
    if (host.trimmed().isEmpty()) {
        resultCode = kConnectFailed;
        errorText = QStringLiteral("no SMTP server is set");
        return;
    }
    TCurlSession session(registry);
    CURL *curl = static_cast<CURL *>(session.handle());
    // On port 465 TLS starts at once; other ports begin in plain SMTP.
    const bool implicitTls = port == kSmtpsPort;
    // libcurl uses the path of an SMTP URL as the name in its greeting, hence helloName at the
    // end.
    const QByteArray url = (implicitTls ? "smtps://" : "smtp://") + UrlHost(host) + ':' +
                           QByteArray::number(port) + '/' + helloName();
    setCommonOptions(curl, timeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // libcurl keeps a bare pointer to this, so it has to live until perform returns.
    Dialogue dialogue;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &onDebug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &dialogue);
    // The debug callback is called only in verbose mode; being set, it also replaces the output to
    // stderr.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    const QByteArray from = '<' + oneLine(senderAddress).toUtf8() + '>';
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl does not copy the list, so it is declared at function level to last through perform.
    TCurlList recipients;
    for (const QString &address : Addresses(recipient))
        recipients.append('<' + address.toUtf8() + '>');
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(recipients.get()));

    QStringList secrets;
    // Without a user name no login is attempted and there is nothing to remove from the error
    // text.
    if (!userName.isEmpty()) {
        const QByteArray user = userName.toUtf8();
        const QString plain = TSecure().Decipher(password);
        QByteArray secret = plain.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.constData());
        // The base64 form is included because SMTP logins send credentials encoded that way. It
        // has to be taken before the wipe below.
        secrets << plain << QString::fromLatin1(secret.toBase64());
        WipeBytes(secret);
    }

    const QDateTime now = QDateTime::currentDateTime();
    // Files that have gone missing are left out and the mail is still sent; if none remain it goes
    // out as plain text.
    QStringList present;
    for (const QString &path : std::as_const(attachments))
        if (QFileInfo(path).isFile())
            present << path;

    // These three are declared outside the branches because libcurl reads from them during
    // perform.
    Upload upload;
    TCurlList headers;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (present.isEmpty()) {
        // The added CR LF makes the empty line between headers and body.
        upload.bytes = Headers(now, true) + "\r\n" + EncodedBody(); // libcurl ends the data itself
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        // The option reads a curl_off_t, so the cast fixes the argument's size.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.bytes.size()));
    } else {
        for (const QByteArray &line : Headers(now, false).split('\n'))
            if (const QByteArray trimmed = line.trimmed(); !trimmed.isEmpty())
                headers.append(trimmed);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(headers.get()));
        mime.reset(curl_mime_init(curl));
        curl_mimepart *text = curl_mime_addpart(mime.get());
        QString lines = body;
        // Reduced to LF first, so that an existing CR LF does not end up as CR CR LF.
        lines.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        const QByteArray bodyBytes = lines.toUtf8();
        // libcurl copies these bytes, so the local array may go out of scope.
        curl_mime_data(text, bodyBytes.constData(), size_t(bodyBytes.size()));
        curl_mime_type(text, "text/plain; charset=UTF-8");
        curl_mime_encoder(text, "quoted-printable");
        for (const QString &path : std::as_const(present)) {
            curl_mimepart *part = curl_mime_addpart(mime.get());
            const QByteArray local = QFile::encodeName(path);
            const QByteArray name = oneLine(QFileInfo(path).fileName()).toUtf8();
            // Only the path is handed over; the file is read during perform. The recipient sees
            // the cleaned name set below instead of the local one.
            curl_mime_filedata(part, local.constData());
            curl_mime_filename(part, name.constData());
            curl_mime_encoder(part, "base64");
        }
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    }

    const auto code = CURLcode(session.perform());
    // resultCode still holds the success that run put there.
    if (code == CURLE_OK)
        return;
    resultCode = failedToConnect(code, dialogue) ? kConnectFailed : kSendFailed;
    // Server replies may repeat what was sent, so password and encoded form are passed for removal
    // before the text is reported.
    errorText = ScrubSecrets(session.errorText(code), secrets);
}
