/*
 * Turns a reminder into a mail job, starts it and reports how it ended. SendReminderMail builds
 * the job from the current settings and hands it to TSMTP with a completion. The finished job
 * comes back in that completion with its own result code, error text and test flag, so nothing
 * about a running mail is stored here.
 */
#include "mailservice.h"

#include "prompter.h"
#include "storage/cfg.h"
#include "storage/logger.h"
#include "util/datetime.h"

MailService::MailService(const TCFG &cfg, Prompter &prompter, TTextLog &actionLog, QObject *parent)
    : QObject(parent)
    , m_cfg(cfg)
    , m_prompter(prompter)
    , m_actionLog(actionLog) {}

std::unique_ptr<TSMTP> MailService::MakeReminderJob(const QString &subject, const QString &body,
                                                    const QString &recipient, bool test) const {
    const TSMTPSettings &s = m_cfg.SMTP;
    auto job = std::make_unique<TSMTP>(s);
    job->host = s.host;
    job->port = s.port;
    job->popBeforeSmtp = s.authenticatePop;
    if (s.loginrequired) {
        job->userName = s.username;
        job->password = s.password;
    }
    job->subject = subject;
    // A sender of blanks only counts as none; any other is used untrimmed.
    job->senderAddress =
        s.senderaddress.trimmed().isEmpty() ? QString::fromLatin1(kPlaceholderSender) : s.senderaddress;
    job->senderName = QString::fromLatin1(kSenderName);
    job->recipient = recipient;
    job->body = body;
    // Travels with the job until OnMailResult reads it to choose between message box and log.
    job->interactive = test;
    return job;
}

void MailService::SendReminderMail(const QString &subject, const QString &body, const QString &recipient,
                                   bool test, TSMTP::Completion done) {
    // A caller's own `done` replaces this one, so it has to call OnMailResult itself if the usual
    // report is still wanted.
    if (!done)
        done = [this](const TSMTP &job) { OnMailResult(job); };
    TSMTP::Start(MakeReminderJob(subject, body, recipient, test), this, std::move(done));
}

QString MailService::ResultText(const TSMTP &job) {
    return job.resultCode == TSMTP::kSent ? QStringLiteral("send succesful")
                                          : QStringLiteral("send error: %1").arg(job.errorText);
}

void MailService::OnMailResult(const TSMTP &job) {
    if (job.interactive) {
        m_prompter.info(ResultText(job));
        return;
    }
    if (job.resultCode != TSMTP::kSent)
        m_actionLog.Add(
            QStringLiteral("%1 [system] smtp error: %2")
                .arg(TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss")), job.errorText));
}
