#pragma once

#include "settingspage.h"

// The program's folders, each with a folder chooser.
class FoldersPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit FoldersPage(TCFG &cfg, QWidget *parent = nullptr);
};
