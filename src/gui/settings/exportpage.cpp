#include "exportpage.h"

ExportPage::ExportPage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("export"), cfg, parent) {
    using B = TSettingBinding;
    addRows({
        B::check(QStringLiteral("only one dot in filename"), cfg.FTPNoDot),
        B::check(QStringLiteral("translate spaces in filenames"), cfg.FTPNoSpaces),
        B::number(QStringLiteral("FTP throttle (0 = off)"), cfg.FTPthrottleConnections, 0, 999),
    });
}
