/*
 * Runs export jobs: RunDue picks those that are due, RunJob produces the content, deliver names it
 * and passes it to a local folder, FTP or mail, and OnResult reports how the delivery went.
 * Content travels either as text, which deliver wraps and encodes, or as the path of a file
 * already produced. Local delivery is complete when RunJob returns, whereas FTP and mail report
 * through a callback and count in m_pending until they end. QuickExport takes the same path with a
 * job of its own.
 */
#include "exportservice.h"

#include "export/exportrenderer.h"
#include "export/ftp.h"
#include "mailservice.h"
#include "model/character.h"
#include "prompter.h"
#include "signatureimages.h"
#include "retrieval/accounts.h"
#include "storage/cfg.h"
#include "storage/logger.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/stamps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString nowStamp() {
    return TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

// A character name as a file name: it must not lead out of the folder it is put in.
QString fileSafe(QString name) {
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            c = QLatin1Char('_');
    // The loop leaves dots alone, but these two names mean the folder itself and its parent; ".."
    // becomes "__".
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    return name;
}

void writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(path);
}

// An empty folder comes back as "/", so a caller has to test for emptiness on the original value.
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

ExportService::ExportService(const TCFG &cfg, const TScriptProvider &scripts, MailService &mail,
                             TTextLog &actionLog, Prompter &prompter, QObject *parent)
    : QObject(parent)
    , m_cfg(cfg)
    , m_scripts(scripts)
    , m_mail(mail)
    , m_actionLog(actionLog)
    , m_prompter(prompter) {}

ExportService::~ExportService() = default;

QString ExportService::FilePath() const {
    return m_cfg.AppDir + QStringLiteral("exports.bfs");
}

// While the unreadable flag is set Save writes nothing, which keeps that file on disk as it is;
// changes to the jobs then live in memory only. A later Load that can read the file clears the
// flag.
TExportLoad ExportService::Load(bool startNow) {
    const TExportLoad load = m_list.loadFromFile(FilePath(), startNow);
    m_keepUnreadFile = load.unreadable;
    return load;
}

void ExportService::Save() {
    if (m_keepUnreadFile)
        return;
    m_list.saveToFile(FilePath());
}

// The renderer is given pointers to m_chartImages and m_signatures, so it must not outlive them.
// Without m_signatures no signature maker is set.
TExportRenderer ExportService::renderer() const {
    TExportRenderer render(m_accounts, m_scripts, m_cfg);
    if (const SignatureImages *signatures = m_signatures) {
        // Live, on this thread: the fetches and the probe are each bounded to a few seconds.
        // A failed render gives no path, which the delivery reports as "image file not available".
        render.setSignatureMaker([signatures](const TCharacter &character, const QString &path) {
            return signatures->Render(character, path, true).path;
        });
    }
    render.setChartImages(&m_chartImages);
    return render;
}

// A job with a positive frequency runs once the time reaches nextRun: one set for 12:00 is skipped
// at 11:59 and runs at the first call from 12:00 on. A job with frequency 0 runs only on a manual
// trigger, which does not hurry the timed ones.
void ExportService::RunDue(bool manual) {
    const TDateTime now = TDateTime::now();
    for (qsizetype i = 0; i < m_list.count(); ++i) {
        TExportItem &job = *m_list.at(i);
        // A frequency outside the known ones is "none chosen": it would be due at every tick.
        if (!job.active || !TExportItem::IsKnownFrequency(job.minutes))
            continue;
        const bool due =
            (job.minutes > 0 && now.value() >= job.nextRun.value()) || (job.minutes == 0 && manual);
        // RunJob has already set nextRun before working; a successful run computes it again at its
        // end. A failed one keeps the first value.
        if (due && RunJob(job, false))
            job.nextRun = job.nextRunTime();
    }
}

// The next run is set before any work, so a job that fails still waits for its turn instead of
// being tried at every tick. A test leaves the schedule alone and stops after the first name,
// except for character data, where one document holds all names.
bool ExportService::RunJob(TExportItem &job, bool test) {
    if (!test)
        job.nextRun = job.nextRunTime();
    // Empty parts are dropped: "Ann,,Bob" gives two names. With no names the loop is skipped and
    // the result is false.
    const QStringList names = job.characters.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const TExportRenderer render = renderer();
    // Has to be set before the first deliver, which reads it. The transfer callbacks use the flag
    // carried by their own job, as another run may have changed this one by then.
    m_testRun = test;
    if (job.content == ExportContent::kCharacterData) {
        deliver(job, QString(), render.renderCharacterData(names), QString());
        return true;
    }
    bool result = false;
    for (const QString &name : names) {
        if (job.content == ExportContent::kSnapshot) {
            TCharacter *character = render.findCharacter(name);
            result = character != nullptr;
            if (character) {
                // "Ann" gives "Ann.snap.tar", with the stamp after the name if the job asks for
                // one. It is added here because FileName keeps a snapshot's name unchanged.
                const QString archive =
                    m_cfg.AppDir + fileSafe(name) +
                    (job.timestamp ? QLatin1Char('.') + FormatStamp(TDateTime::now()) : QString()) +
                    QStringLiteral(".snap.tar");
                try {
                    character->WriteSnapshot(archive);
                    deliver(job, name, QString(), archive);
                } catch (const std::exception &e) {
                    QFile::remove(archive);
                    OnResult(103, QString::fromUtf8(e.what()), name, test, job.name);
                }
            }
        } else if (ExportContent::IsImage(job.content)) {
            const QString image = render.renderImage(job.content, name);
            deliver(job, name, QString(), image);
            result = !image.isEmpty();
        } else {
            deliver(job, name, render.renderText(job.content, int(job.format), name), QString());
            result = true;
        }
        if (test)
            break;
    }
    return result;
}

// Chooses by content first and by format last. The stamp ts is empty or ends in its own dot, so
// the patterns have none before the extension: a queue file for "Ann" is "Ann.qf" without a stamp
// and "Ann.S.qf" with the stamp "S.". An empty result means that the format has no file name,
// which deliverLocal reports as an error.
QString ExportService::FileName(const TExportItem &job, const QString &characterName,
                                const QString &producedFile, const QString &ts) {
    const QString name = fileSafe(characterName);
    switch (job.content) {
    case ExportContent::kSnapshot:
        return QFileInfo(producedFile).fileName();
    case ExportContent::kQueueFile:
        return QStringLiteral("%1.%2qf").arg(name, ts);
    case ExportContent::kCharacterData:
        return QStringLiteral("jskwrit.xml");
    case ExportContent::kSignature:
        return QStringLiteral("sig.%1.%2").arg(name, QFileInfo(producedFile).suffix());
    default:
        break;
    }
    const QString prefix = ExportContent::Prefix(job.content);
    if (ExportContent::IsImage(job.content))
        return QStringLiteral("%1.%2.%3jpg").arg(prefix, name, ts);
    switch (job.format) {
    case TExportFormat::Text:
        return QStringLiteral("%1.%2.%3txt").arg(prefix, name, ts);
    case TExportFormat::Xml:
        return QStringLiteral("%1.%2.%3xml").arg(prefix, name, ts);
    case TExportFormat::Html:
        return QStringLiteral("%1.%2.%3html").arg(prefix, name, ts);
    case TExportFormat::None:
        break;
    }
    return QString();
}

// With both switches on, "a.Ann Lee.txt" becomes "a_Ann_Lee.txt": spaces are replaced first, then
// each dot before the last, which is kept for the extension. A name without a dot gives the index
// -1 and the loop does not run.
QString ExportService::RemoteName(QString name, bool noSpaces, bool noDot) {
    if (noSpaces)
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (noDot) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        for (qsizetype i = 0; i < dot; ++i)
            if (name.at(i) == QLatin1Char('.'))
                name[i] = QLatin1Char('_');
    }
    return name;
}

void ExportService::deliver(TExportItem &job, const QString &characterName, const QString &body,
                            const QString &producedFile) {
    const bool test = m_testRun;
    // Cleared first, so a failed delivery does not leave the path of an earlier one in the job.
    job.lastFile.clear();
    if (ExportContent::IsImage(job.content) && producedFile.isEmpty()) {
        OnResult(101, QStringLiteral("image file not available"), characterName, test, job.name);
        return;
    }
    const QString ts = job.timestamp ? FormatStamp(TDateTime::now()) + QLatin1Char('.') : QString();
    const QString fileName = FileName(job, characterName, producedFile, ts);
    QByteArray bytes;
    // A produced file is passed on by path and bytes stays empty; only rendered text is wrapped
    // and encoded here.
    if (producedFile.isEmpty()) {
        const TExportRenderer render = renderer();
        bytes = TExportRenderer::fileBytes(job.content, int(job.format),
                                           render.wrap(job.content, int(job.format), body));
    }
    switch (job.location) {
    case TExportLocation::Local:
        deliverLocal(job, characterName, fileName, bytes, producedFile, test);
        break;
    case TExportLocation::Ftp:
        deliverFtp(job, characterName, fileName, bytes, producedFile, test);
        break;
    case TExportLocation::Email:
        deliverMail(job, characterName, fileName, bytes, producedFile, test);
        break;
    }
}

void ExportService::deliverLocal(TExportItem &job, const QString &characterName, const QString &fileName,
                                 const QByteArray &bytes, const QString &producedFile, bool test) {
    const QString folder = withSlash(job.localFolder);
    // The stored folder is tested rather than the slashed copy, because an empty one would have
    // become "/", which exists.
    if (job.localFolder.isEmpty() || !QFileInfo(job.localFolder).isDir()) {
        if (!producedFile.isEmpty())
            QFile::remove(producedFile);
        OnResult(103, QStringLiteral("invalid folder %1").arg(folder), characterName, test, job.name);
        return;
    }
    if (fileName.isEmpty()) {
        OnResult(103, QStringLiteral("unable to write file %1").arg(folder), characterName, test, job.name);
        return;
    }
    const QString target = folder + fileName;
    int code = 0;
    QString message;
    try {
        if (!producedFile.isEmpty()) {
            // The copy has a try of its own so that the produced file is removed below whether or
            // not the copy succeeded; the error waits in code and message until OnResult.
            try {
                CopyFileTo(producedFile, target);
            } catch (const std::exception &) {
                code = 103;
                message = QStringLiteral("unable to copy %1").arg(target);
            }
            QFile::remove(producedFile);
        } else {
            writeWhole(target, bytes);
        }
        if (code == 0 && job.content != ExportContent::kSnapshot)
            job.lastFile = target;
    } catch (const std::exception &) {
        code = 103;
        message = QStringLiteral("unable to write file %1").arg(target);
    }
    OnResult(code, message, characterName, test, job.name);
}

void ExportService::deliverFtp(TExportItem &job, const QString &characterName, const QString &fileName,
                               const QByteArray &bytes, const QString &producedFile, bool test) {
    QString local = producedFile;
    if (local.isEmpty()) {
        // The transfer sends a file from disk, so text is written out first, for example as
        // "Ann.qf.TMP". The remote name comes from fileName and does not carry the .TMP.
        local = m_cfg.AppDir + fileName + QStringLiteral(".TMP");
        try {
            writeWhole(local, bytes);
        } catch (const std::exception &) {
            OnResult(103, QStringLiteral("unable to write file %1").arg(local), characterName, test,
                     job.name);
            return;
        }
    }
    auto ftp = std::make_unique<TFTP>();
    ftp->localFile = local;
    ftp->remoteName = RemoteName(QFileInfo(fileName).fileName(), m_cfg.FTPNoSpaces, m_cfg.FTPNoDot);
    ftp->host = job.host;
    ftp->port = job.port;
    ftp->user = job.user;
    ftp->password = job.pass;
    ftp->passive = job.passive;
    ftp->remoteFolder = job.remoteFolder;
    ftp->SetProxyFrom(m_cfg.snapshot(), m_cfg.FTPthrottleConnections);
    // Reads the value SetProxyFrom has just set, so the two lines cannot be swapped.
    ftp->useProxy = job.proxy && ftp->useProxy;
    ftp->interactive = test;
    ftp->jobIndex = int(m_list.indexOf(&job));
    ftp->characterName = characterName;
    ftp->deleteAfter = true;
    ++m_pending;
    // The job may be edited or gone by the time the upload ends: its name travels with the upload.
    TFTP::Start(std::move(ftp), this, [this, name = job.name](const TFTP &done) {
        // A throttled upload is still waiting, so it stays in the count until the callback runs
        // again with its final result.
        if (done.resultCode != TFTP::kThrottled)
            --m_pending;
        OnResult(done.resultCode, done.errorText, done.characterName, done.interactive, name);
    });
}

// A snapshot is attached from where it was written and gets a covering text. Other content is
// first put in the application folder under its delivery name and goes out with an empty body.
void ExportService::deliverMail(TExportItem &job, const QString &characterName, const QString &fileName,
                                const QByteArray &bytes, const QString &producedFile, bool test) {
    QString attachment = producedFile;
    QString body;
    if (job.content == ExportContent::kSnapshot) {
        body = QStringLiteral(
                   "job name: %1\r\ntime: %2\r\n\r\nplease find attached the requested export file.\r\n\r\n"
                   "best regards,\r\nSkillwright (%3)")
                   .arg(job.name, TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn")),
                        QString::fromLatin1(SKW_VERSION));
    } else {
        attachment = m_cfg.AppDir + fileName;
        try {
            if (!producedFile.isEmpty()) {
                CopyFileTo(producedFile, attachment);
                QFile::remove(producedFile);
            } else {
                writeWhole(attachment, bytes);
            }
        } catch (const std::exception &) {
            QFile::remove(producedFile);
            OnResult(103, QStringLiteral("unable to write file %1").arg(attachment), characterName, test,
                     job.name);
            return;
        }
    }
    auto mail = m_mail.MakeReminderJob(QStringLiteral("Skillwright export: ") + fileName, body,
                                       job.emailAddress, test);
    mail->attachments = {attachment};
    mail->deleteAttachments = true;
    mail->jobIndex = int(m_list.indexOf(&job));
    mail->characterName = characterName;
    ++m_pending;
    TSMTP::Start(std::move(mail), this, [this, name = job.name](const TSMTP &done) {
        --m_pending;
        OnResult(done.resultCode, done.errorText, done.characterName, done.interactive, name);
    });
}

QString ExportService::ResultBoxText(int code, const QString &message, const QString &jobName) {
    return code == 0 ? QStringLiteral("test of export \"%1\"  succesful").arg(jobName)
                     : QStringLiteral("test of export \"%1\" resulted in error [%2]: %3")
                           .arg(jobName)
                           .arg(code)
                           .arg(message);
}

QString ExportService::ResultLogText(int code, const QString &message, const QString &jobName,
                                     const QString &characterName, bool test, int throttle) {
    const QString tag = test ? QStringLiteral("[export test]") : QStringLiteral("[export]");
    // Tested before the general error case, so a waiting upload is not logged as failed. The names
    // go in last and together, so a percent sign in them is not taken for a place marker.
    if (code == TFTP::kThrottled)
        return QStringLiteral("%1 FTP export throttle hit (max %2), waiting 15 seconds: \"%3\" for %4")
            .arg(tag)
            .arg(throttle)
            .arg(jobName, characterName);
    if (code != 0)
        return QStringLiteral("%1 export error: %2 \"%3\" for %4").arg(tag, message, jobName, characterName);
    return QStringLiteral("%1 export completed: \"%2\" for %3").arg(tag, jobName, characterName);
}

// A test shows its box only for a final result, since a throttled upload reports again; the log
// line and the signal follow for every result.
void ExportService::OnResult(int code, const QString &message, const QString &characterName, bool test,
                             const QString &jobName) {
    if (test && code != TFTP::kThrottled)
        m_prompter.info(ResultBoxText(code, message, jobName));
    m_actionLog.Add(nowStamp() + QLatin1Char(' ') +
                    ResultLogText(code, message, jobName, characterName, test, m_cfg.FTPthrottleConnections));
    Q_EMIT resultReported(code, message, characterName, test, jobName);
}

// Returns the path of the written file, or an empty string if the delivery failed or the content
// is a snapshot. It relies on local delivery, which finishes inside RunJob, so lastFile is already
// set when it is read.
QString ExportService::QuickExport(int content, const QString &characterName) {
    TExportItem job;
    job.name = ExportContent::Label(content);
    job.active = true;
    job.location = TExportLocation::Local;
    job.content = content;
    job.format = m_cfg.QuickToText ? TExportFormat::Text : TExportFormat::Html;
    job.localFolder = m_cfg.ExportDir();
    job.characters = characterName;
    RunJob(job, false);
    return job.lastFile;
}
