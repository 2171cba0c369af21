#pragma once

#include "settingspage.h"

// Which logs and histories are kept.
class LoggingPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit LoggingPage(TCFG &cfg, QWidget *parent = nullptr);
};
