#pragma once

#include "settingspage.h"

// The in-game browser server and its pages.
class IgbPage final : public SettingsPage {
public:
    explicit IgbPage(TCFG &cfg, QWidget *parent = nullptr);
};
