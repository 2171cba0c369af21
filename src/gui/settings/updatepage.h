#pragma once

#include "settingspage.h"

// How and when character data and the server status are fetched.
class UpdatePage final : public SettingsPage {
    Q_OBJECT
public:
    explicit UpdatePage(TCFG &cfg, QWidget *parent = nullptr);
};
