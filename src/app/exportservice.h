#pragma once

#include "charts/chartimage.h"
#include "export/exportlist.h"

#include <QObject>
#include <QString>

class MailService;
class Prompter;
class SignatureImages;
class TAccounts;
class TCFG;
class TExportRenderer;
class TFTP;
class TSMTP;
class TScriptProvider;
class TTextLog;

// The export jobs: "exports.bfs", the five-second timer's runs, the manual trigger, and the delivery
// of each rendered file to a folder, an FTP server or a mail address, with one action-log line for
// every outcome.
class ExportService final : public QObject {
    Q_OBJECT
public:
    ExportService(const TCFG &cfg, const TScriptProvider &scripts, MailService &mail, TTextLog &actionLog,
                  Prompter &prompter, QObject *parent = nullptr);
    ~ExportService() override;

    // After the accounts are loaded: characters are looked up among them.
    void SetAccounts(const TAccounts *accounts) { m_accounts = accounts; }
    // Content 9 draws through these; without them no signature image is made.
    void SetSignatures(const SignatureImages *signatures) { m_signatures = signatures; }
    TExportList &list() { return m_list; }
    QString FilePath() const;
    // At start-up. Logs nothing itself; the caller reports the count.
    TExportLoad Load(bool startNow);
    // With the settings; throws as TExportList::saveToFile. A file that could not be read at start-up is
    // kept as it is until the jobs are edited.
    void Save();
    // The settings window replaced the jobs: from now on they are saved.
    void MarkEdited() { m_keepUnreadFile = false; }

    // The timer (manual false) and "Trigger Manual Exports" (true).
    void RunDue(bool manual);
    // Renders and delivers; true when something was delivered. Unless `test`, the next run is set first.
    bool RunJob(TExportItem &job, bool test);
    // "Quick Export": a local job of `content` for the character into the export folder, run once;
    // the written file's path, empty when nothing was written.
    QString QuickExport(int content, const QString &characterName);
    // Deliveries still on their way (FTP and mail jobs).
    int pending() const { return m_pending; }

    // The owner's result handler: a message box for tests, an action-log line always.
    void OnResult(int code, const QString &message, const QString &characterName, bool test,
                  const QString &jobName);

    // File names and texts of a delivery.
    static QString FileName(const TExportItem &job, const QString &characterName, const QString &producedFile,
                            const QString &ts);
    static QString RemoteName(QString name, bool noSpaces, bool noDot);
    static QString ResultBoxText(int code, const QString &message, const QString &jobName);
    // The action-log line of a result, after its time stamp.
    static QString ResultLogText(int code, const QString &message, const QString &jobName,
                                 const QString &characterName, bool test, int throttle);

Q_SIGNALS:
    // Every result as the owner's handler gets it (308 included); `last` is false for 308.
    void resultReported(int code, const QString &message, const QString &characterName, bool test,
                        const QString &jobName);

private:
    // `body` for a text, else `producedFile` (an image or an archive).
    void deliver(TExportItem &job, const QString &characterName, const QString &body,
                 const QString &producedFile);
    void deliverLocal(TExportItem &job, const QString &characterName, const QString &fileName,
                      const QByteArray &bytes, const QString &producedFile, bool test);
    void deliverFtp(TExportItem &job, const QString &characterName, const QString &fileName,
                    const QByteArray &bytes, const QString &producedFile, bool test);
    void deliverMail(TExportItem &job, const QString &characterName, const QString &fileName,
                     const QByteArray &bytes, const QString &producedFile, bool test);
    TExportRenderer renderer() const;

    const TCFG &m_cfg;
    const TScriptProvider &m_scripts;
    MailService &m_mail;
    TTextLog &m_actionLog;
    Prompter &m_prompter;
    const TAccounts *m_accounts = nullptr;
    const SignatureImages *m_signatures = nullptr;
    TExportList m_list;
    bool m_keepUnreadFile = false;
    bool m_testRun = false; // the run in progress is a test
    int m_pending = 0;
    TChartImageWriter m_chartImages;
};
