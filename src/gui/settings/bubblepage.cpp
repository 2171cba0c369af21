/*
 * Lays out the bubble settings as rows bound to the fields of cfg.bubble, leaving apply to
 * SettingsPage.
 */
#include "bubblepage.h"

BubblePage::BubblePage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("Bubble"), cfg, parent) {
    using B = TSettingBinding;
    // Taken by reference, so the rows are bound to the settings in cfg and not to a local copy.
    TBubbleSettings &b = cfg.bubble;
    addRows({
        B::check(QStringLiteral("enabled"), b.active),
        B::choice<TBubbleDateFormat>(QStringLiteral("date format"), b.dateFormat,
                                     {{QStringLiteral("long"), TBubbleDateFormat::Long},
                                      {QStringLiteral("short"), TBubbleDateFormat::Short}}),
        B::number(QStringLiteral("visible for (ms, 0: until clicked)"), b.visibleInterval, 0, 3600000),
        B::check(QStringLiteral("include level information"), b.showLevelInfo),
        B::check(QStringLiteral("opacity"), b.transparant),
        B::number(QStringLiteral("transparency of the info bubble"), b.transparancy, 0, 255),
    });
}
