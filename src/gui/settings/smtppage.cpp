/*
 * Builds the mail server page from a table of rows bound to fields of cfg.SMTP, leaving editors
 * and write-back to SettingsPage.
 */
#include "smtppage.h"

SmtpPage::SmtpPage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("smtp"), cfg, parent) {
    using B = TSettingBinding;
    // Must be a reference: the rows keep the addresses of these fields, and a local copy would
    // leave them dangling.
    TSMTPSettings &s = cfg.SMTP;
    // An editor's object name defaults to its caption, so the POP3 rows with repeated captions get
    // their own.
    addRows({
        B::text(QStringLiteral("server"), s.host),
        B::number(QStringLiteral("port"), s.port, 1, 99999),
        B::text(QStringLiteral("sender"), s.senderaddress),
        B::check(QStringLiteral("server requires login:"), s.loginrequired),
        B::text(QStringLiteral("username"), s.username),
        B::secret(QStringLiteral("password"), s.password),
        B::check(QStringLiteral("server requires POP3 authentication"), s.authenticatePop),
        B::text(QStringLiteral("server"), s.popAuthServer).named(QStringLiteral("pop server")),
        B::text(QStringLiteral("username"), s.popUser).named(QStringLiteral("pop username")),
        B::secret(QStringLiteral("password"), s.popPass).named(QStringLiteral("pop password")),
        B::number(QStringLiteral("port"), s.popPort, 1, 99999).named(QStringLiteral("pop port")),
    });
}
