/*
 * Checks both ends of a mail's way through MailService: the job built from the SMTP settings, and
 * the handling of a finished job's result. Nothing is sent here; the second test fills in a job's
 * outcome by hand and passes it to OnMailResult. The interactive flag decides where an outcome
 * goes: a message box for a test mail, the action log for a reminder, and there only on failure.
 */
#include "mailservice.h"
#include "recordingprompter.h"
#include "storage/cfg.h"
#include "storage/logger.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// The service is built from the three members above it, so it must stay declared last: members are
// constructed in order of declaration and destroyed in reverse.
struct Mail {
    TCFG cfg;
    RecordingPrompter prompter;
    TTextLog actionLog;
    MailService service{cfg, prompter, actionLog};
};
} // namespace

TEST(MailService, reminderJobTakesTheSettingsAndLogsInOnlyWhenRequired) {
    for (const bool loginRequired : {false, true}) {
        Mail m;
        m.cfg.SMTP.host = QStringLiteral("mail.example.net");
        m.cfg.SMTP.port = 587;
        m.cfg.SMTP.loginrequired = loginRequired;
        m.cfg.SMTP.username = QStringLiteral("mailer");
        // The job is expected to carry this stored text unchanged.
        m.cfg.SMTP.password = QStringLiteral("ENCIPHERED");
        m.cfg.SMTP.authenticatePop = true;
        m.cfg.SMTP.popUser = QStringLiteral("alice");
        m.cfg.SMTP.popPort = 1110;
        const auto job = m.service.MakeReminderJob(QStringLiteral("Server Up"), QStringLiteral("body"),
                                                   QStringLiteral("a@x.net,b@y.org"), true);
        EXPECT_EQ(job->host, QStringLiteral("mail.example.net"));
        EXPECT_EQ(job->port, 587);
        EXPECT_EQ(job->userName, loginRequired ? QStringLiteral("mailer") : QString());
        EXPECT_EQ(job->password, loginRequired ? QStringLiteral("ENCIPHERED") : QString());
        // The POP settings are expected in both rounds; loginrequired governs just the SMTP user
        // name and password.
        EXPECT_TRUE(job->popBeforeSmtp);
        EXPECT_EQ(job->popUser, QStringLiteral("alice"));
        EXPECT_EQ(job->popPort, 1110);
        EXPECT_EQ(job->senderAddress, QStringLiteral("no-reply@skillwright.invalid"));
        EXPECT_EQ(job->senderName, QStringLiteral("Skillwright"));
        EXPECT_EQ(job->recipient, QStringLiteral("a@x.net,b@y.org"));
        EXPECT_TRUE(job->attachments.isEmpty());
        EXPECT_TRUE(job->interactive);
    }
}

TEST(MailService, resultsGoToABoxForTestsAndOnlyFailuresToTheActionLog) {
    struct Case {
        const char *name;
        bool interactive;
        int code;
        QStringList boxes;
        QString logPattern; // empty: nothing logged
    };
    const QList<Case> cases{
        {"test sent", true, 0, {QStringLiteral("send succesful")}, QString()},
        {"test failed", true, 202, {QStringLiteral("send error: RCPT failed: 550")}, QString()},
        {"reminder sent", false, 0, {}, QString()},
        {"reminder failed",
         false,
         201,
         {},
         QStringLiteral(
             "^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\[system\\] smtp error: RCPT failed: 550$")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mail m;
        // An earlier entry shows that lines() gives the newest first: a logged failure must appear
        // at first(), above this one.
        m.actionLog.Add(QStringLiteral("older line"));
        TSMTP job(m.cfg.SMTP);
        job.interactive = c.interactive;
        job.resultCode = c.code;
        job.errorText = c.code ? QStringLiteral("RCPT failed: 550") : QString();
        m.service.OnMailResult(job);
        EXPECT_EQ(m.prompter.messages, c.boxes);
        if (c.logPattern.isEmpty()) {
            EXPECT_EQ(m.actionLog.lines().size(), 1);
        } else {
            // ASSERT ends the test here on a wrong count, so first() is not read from an empty
            // list.
            ASSERT_EQ(m.actionLog.lines().size(), 2);
            EXPECT_TRUE(QRegularExpression(c.logPattern).match(m.actionLog.lines().first()).hasMatch())
                << m.actionLog.lines().first().toStdString();
        }
    }
}
