#pragma once

#include "notify/smtp.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Prompter;
class TCFG;
class TTextLog;

// Reminder mails: each one a mail job made from the SMTP settings, sent on its own thread; its
// outcome comes back here on the interface thread.
class MailService final : public QObject {
    Q_OBJECT
public:
    // Used as the sender when the settings name none.
    static constexpr const char *kPlaceholderSender = "no-reply@skillwright.invalid";
    static constexpr const char *kSenderName = "Skillwright";

    // The reminder of a skill rule fired without a character, as its test sends it.
    static QString TestSubject() { return QStringLiteral("Skill Training Reminder"); }
    static QString NoCharacterText() { return QStringLiteral("\r\nno character data available\r\n"); }

    MailService(const TCFG &cfg, Prompter &prompter, TTextLog &actionLog, QObject *parent = nullptr);

    // The job for one reminder: server, POP3 switch, login only when the settings require one,
    // sender, subject, recipient and body; no attachments.
    std::unique_ptr<TSMTP> MakeReminderJob(const QString &subject, const QString &body,
                                           const QString &recipient, bool test) const;
    // Sends it; the outcome goes to OnMailResult, or to `done` when one is given.
    void SendReminderMail(const QString &subject, const QString &body, const QString &recipient, bool test,
                          TSMTP::Completion done = {});

    // A test reports in a message box; otherwise only a failure is noted, at the top of the action log.
    void OnMailResult(const TSMTP &job);
    // What the box of a test says.
    static QString ResultText(const TSMTP &job);

private:
    const TCFG &m_cfg;
    Prompter &m_prompter;
    TTextLog &m_actionLog;
};
