#pragma once

#include "settingspage.h"

// Start-up, window, tray and caption behaviour.
class GeneralPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit GeneralPage(TCFG &cfg, QWidget *parent = nullptr);
};
