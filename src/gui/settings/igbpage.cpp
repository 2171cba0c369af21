/*
 * Binds the in-game browser server's switch, port and address, and four display options, to TCFG
 * fields.
 */
#include "igbpage.h"

IgbPage::IgbPage(TCFG &cfg, QWidget *parent) : SettingsPage(QStringLiteral("In-game browser"), cfg, parent) {
    using B = TSettingBinding;
    // The spin box clamps a stored port to its range, so 0 shows as 1 and OK writes back 1.
    addRows({
        B::check(QStringLiteral("enable InGame Browser server"), cfg.HTTPserverEnabled),
        B::number(QStringLiteral("port"), cfg.HTTPserverPort, 1, 65535),
        B::text(QStringLiteral("listen on address (127.0.0.1: this machine only)"), cfg.HTTPserverAddress),
        B::check(QStringLiteral("show date in notelist"), cfg.ShowNoteDate),
        B::check(QStringLiteral("show location info for notes"), cfg.ShowNoteLocation),
        B::check(QStringLiteral("show corporation information"), cfg.ShowCorpInfo),
        B::check(QStringLiteral("show character name in title"), cfg.ShowCharTitle),
    });
}
