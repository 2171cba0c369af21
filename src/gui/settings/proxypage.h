#pragma once

#include "settingspage.h"

// The proxy for downloads and FTP uploads.
class ProxyPage final : public SettingsPage {
    Q_OBJECT
public:
    explicit ProxyPage(TCFG &cfg, QWidget *parent = nullptr);
};
