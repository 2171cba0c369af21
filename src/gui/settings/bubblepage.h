#pragma once

#include "settingspage.h"

// The information bubble of the training tray icon.
class BubblePage final : public SettingsPage {
    Q_OBJECT
public:
    explicit BubblePage(TCFG &cfg, QWidget *parent = nullptr);
};
