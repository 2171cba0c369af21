/*
 * Builds a character's corporation document, saves it to disk and hands it to an FTP transfer that
 * reports back later. Tick and TriggerManual walk the list and pass enabled links to Upload, which
 * returns once the transfer is started; onResult then logs the outcome and emits the signal. The
 * list is borrowed by pointer, so both loops do nothing until SetCharacters has been called, and
 * onResult finds the name through the job's list position. The configuration and the log are held
 * by reference and must outlive the service.
 */
#include "corpupload.h"

#include "export/ftp.h"
#include "model/character.h"
#include "storage/cfg.h"
#include "storage/logger.h"
#include "storage/secure.h"
#include "util/errors.h"

#include <QCryptographicHash>
#include <QSaveFile>

namespace {

// In this pattern mm is the month and nn the minutes.
QString nowStamp()
{
    return TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

// QSaveFile writes to a temporary file and renames it over the target in commit, so a failed or
// short write leaves an earlier file at this path as it was.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(path);
}

// The document is iso-8859-1, as its declaration says; the digest covers those bytes.
QByteArray documentBytes(const QString &text)
{
    return text.toLatin1();
}

} // namespace

std::unique_ptr<TFTP> CorpUploadService::ftpJob(const TCorpLink &link, const QString &localFile,
                                                const QString &remoteName) const
{
    auto ftp = std::make_unique<TFTP>();
    ftp->host = link.host;
    ftp->port = link.port;
    ftp->user = link.user;
    ftp->password = link.pass;
    ftp->remoteFolder = link.folder;
    // Has to run before useProxy is combined below, because that expression reads the value set
    // here.
    ftp->SetProxyFrom(m_cfg.snapshot(), m_cfg.FTPthrottleConnections);
    // The link's own switch can only turn the program's proxy off.
    ftp->useProxy = link.useProxy && ftp->useProxy;
    ftp->localFile = localFile;
    ftp->remoteName = remoteName;
    return ftp;
}

CorpUploadService::CorpUploadService(const TCFG &cfg, TTextLog &actionLog, std::function<void(const QString &)> appLog,
                                     QObject *parent)
    : QObject(parent), m_cfg(cfg), m_actionLog(actionLog), m_appLog(std::move(appLog))
{
}

QString CorpUploadService::Document(const TCharacter &character)
{
    return character.CorpCharacterXML();
}

// The digest is written as 32 hexadecimal digits. It is taken from the Latin-1 bytes and not from
// the QString, whose UTF-16 data would give a different value.
QString CorpUploadService::ControlLine(const QString &document)
{
    const QByteArray digest = QCryptographicHash::hash(documentBytes(document), QCryptographicHash::Md5).toHex();
    return QStringLiteral("<!-- md5 control key: %1 -->").arg(QString::fromLatin1(digest));
}

QByteArray CorpUploadService::UploadFileBytes(const TCharacter &character)
{
    // Built once: the digest must cover exactly the text that follows it.
    const QString document = Document(character);
    // The CR LF that parts the control line from the document is itself outside the digest.
    const QString text = ControlLine(document) + QStringLiteral("\r\n") + document;
    const QString key = character.corpLink.SharedKey();
    if (key.isEmpty())
        return documentBytes(text);
    return TSecure(key).FileBytes(text);
}

QString CorpUploadService::UploadFilePath(const TCharacter &character) const
{
    return m_cfg.AppDir + character.FileSafeName() + QStringLiteral(".corp.swx");
}

bool CorpUploadService::due(const TCharacter &character) const
{
    const TCorpLink &link = character.corpLink;
    // The interval is in minutes and dates count in days: 60 becomes 60 / 1440.0 = 0.0417 day. The
    // divisor is a floating value because whole-number division would turn an interval under a day
    // into 0. The comparison is strict, so a link is not yet due at the exact moment the interval
    // ends.
    return TDateTime::now() - link.interval / 1440.0 > link.lastUpload;
}

void CorpUploadService::Tick()
{
    if (!m_characters)
        return;
    // Copied: an upload's completion never runs inside this loop, but the list may be rebuilt later.
    const QList<TCharacter *> characters = *m_characters;
    for (TCharacter *character : characters) {
        if (character->corpLink.enabled && due(*character))
            Upload(*character);
    }
}

// Upload sets lastUpload here as well, so a manual run also restarts the timer's waiting time for
// each link it sends.
void CorpUploadService::TriggerManual()
{
    if (m_appLog)
        m_appLog(QStringLiteral("CorpLink export loop triggered (manual)"));
    if (!m_characters)
        return;
    const QList<TCharacter *> characters = *m_characters;
    for (TCharacter *character : characters) {
        if (character->corpLink.enabled)
            Upload(*character);
    }
}

bool CorpUploadService::Upload(TCharacter &character)
{
    TCorpLink &link = character.corpLink;
    if (!link.enabled)
        return false;
    // Set before the transfer: a slow or failing upload waits for the next interval.
    link.lastUpload = TDateTime::now();
    const QString path = UploadFilePath(character);
    try {
        // The bytes are built inside the try too, so a standard exception from that step is
        // reported the same way and the calling loop goes on to the next character.
        writeWhole(path, UploadFileBytes(character));
    } catch (const std::exception &) {
        m_actionLog.Add(nowStamp() + u' ' +
                        ResultLogText(TFTP::kNoLocalFile, character.name, QStringLiteral("unable to write file %1").arg(path)));
        Q_EMIT resultReported(TFTP::kNoLocalFile, character.name);
        return false;
    }
    auto ftp = ftpJob(link, path, character.FileSafeName() + QStringLiteral(".swx"));
    ftp->interactive = false;
    ftp->deleteAfter = false;
    // The index is -1 when no list is set or the character is not in it; onResult then logs the
    // name as "unknown".
    ftp->jobIndex = m_characters ? int(m_characters->indexOf(&character)) : -1;
    ftp->characterName = character.name;
    ++m_pending;
    TFTP::Start(std::move(ftp), this, [this](const TFTP &done) { onResult(done); });
    return true;
}

void CorpUploadService::onResult(const TFTP &job)
{
    // A throttled job is only waiting and reports again, so it stays counted until its final
    // result.
    if (job.resultCode != TFTP::kThrottled)
        --m_pending;
    // The list may have changed while the upload ran: the name is the one at the upload's position now.
    QString name = QStringLiteral("unknown");
    if (m_characters && job.jobIndex >= 0 && job.jobIndex < m_characters->size())
        name = m_characters->at(job.jobIndex)->name;
    m_actionLog.Add(nowStamp() + u' ' + ResultLogText(job.resultCode, name, job.errorText));
    Q_EMIT resultReported(job.resultCode, name);
}

QString CorpUploadService::ResultLogText(int code, const QString &characterName, const QString &error)
{
    if (code == TFTP::kUploaded)
        return QStringLiteral("[CorpUpload] upload for character %1 successful").arg(characterName);
    if (code == TFTP::kThrottled)
        return QStringLiteral("[CorpUpload] upload for character %1 throttle hit. waiting..").arg(characterName);
    // Both texts go in with one arg call, so a percent sign in the character name is not taken for
    // a place marker.
    return QStringLiteral("[CorpUpload] upload for character %1 not successful: %2").arg(characterName, error);
}

QString CorpUploadService::WriteExample(const TCharacter &character) const
{
    const QString path = m_cfg.ExportDir() + character.FileSafeName() + QStringLiteral(".corp.xml");
    writeWhole(path, documentBytes(Document(character)));
    return path;
}

// Runs apart from the uploads: it neither raises m_pending nor writes to the action log. The
// callback is called right here if the file cannot be written, otherwise when the transfer ends.
void CorpUploadService::TestLink(const TCorpLink &link, std::function<void(const QString &)> done)
{
    const QString path = m_cfg.AppDir + QStringLiteral("temp.txt");
    try {
        writeWhole(path, "just testing the connection :-)");
    } catch (const std::exception &) {
        done(QStringLiteral("FTP error: unable to write file %1").arg(path));
        return;
    }
    auto ftp = ftpJob(link, path, QStringLiteral("test.txt"));
    ftp->interactive = true;
    ftp->deleteAfter = true;
    TFTP::Start(std::move(ftp), this, [done = std::move(done)](const TFTP &job) {
        if (job.resultCode == TFTP::kThrottled)
            return;
        done(job.resultCode == TFTP::kUploaded ? QStringLiteral("FTP upload succesful")
                                               : QStringLiteral("FTP error: ") + job.errorText);
    });
}

// The target keeps its own enabled flag and lastUpload, so cloning neither switches a link on nor
// changes when it last uploaded.
void CorpUploadService::CloneSettings(TCorpLink &target, const TCorpLink &source)
{
    target.host = source.host;
    target.port = source.port;
    target.user = source.user;
    target.pass = source.pass;
    target.key = source.key;
    target.interval = source.interval;
    target.useProxy = source.useProxy;
    target.folder = source.folder;
}
