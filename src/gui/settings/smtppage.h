#pragma once

#include "settingspage.h"

// The mail server for reminder mails and e-mailed exports, with its optional POP3 login.
class SmtpPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit SmtpPage(TCFG &cfg, QWidget *parent = nullptr);
};
