#pragma once

#include "settingspage.h"

// How exports reach FTP servers: file-name rules and the cap on simultaneous uploads.
class ExportPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit ExportPage(TCFG &cfg, QWidget *parent = nullptr);
};
