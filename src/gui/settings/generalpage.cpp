/*
 * Ties the program's start-up, window, tray and caption switches to check boxes, which the base
 * class fills from TCFG and writes back on apply().
 */
#include "generalpage.h"

GeneralPage::GeneralPage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("General"), cfg, parent) {
    using B = TSettingBinding;
    // The first row is shown negated: with runOnlyOnce true the box is unticked, and ticking it
    // stores false. The other rows map straight to their field. The bindings point into cfg, so it
    // must outlive the page.
    addRows({
        B::inverseCheck(QStringLiteral("allow multiple instances"), cfg.runOnlyOnce),
        B::check(QStringLiteral("start minimized"), cfg.startMinimized),
        B::check(QStringLiteral("hide splash screen"), cfg.hideSplashScreen),
        B::check(QStringLiteral("minimize sends to system tray"), cfg.minimizeToTray),
        B::check(QStringLiteral("minimize on application close button"), cfg.minimizeOnClose),
        B::check(QStringLiteral("display training time in application caption"), cfg.TTinCaption),
        B::check(QStringLiteral("display skill name"), cfg.CaptionShowSkill),
        B::check(QStringLiteral("show server status"), cfg.traySignalServer),
        B::check(QStringLiteral("animated icons"), cfg.animateTrayIcons),
        B::check(QStringLiteral("always show icons"), cfg.AlwaysShowTrayIcons),
        B::check(QStringLiteral("start with the system"), cfg.StartWithWindows),
        B::check(QStringLiteral("save periodically"), cfg.savePeriodically),
        B::check(QStringLiteral("ask before a manual change of character data"), cfg.confirmSetTraining),
        B::check(QStringLiteral("identify queue items for which no book is owned"), cfg.HighlightBooks),
        B::check(QStringLiteral("show attribute breakdown"), cfg.AttrBreakdown),
    });
}
