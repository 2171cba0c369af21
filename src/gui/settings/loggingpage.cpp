/*
 * Binds the logging switches and the size of a rolled logfile to cfg.logging, through rows that
 * the base class builds and applies.
 */
#include "loggingpage.h"

LoggingPage::LoggingPage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("Logging"), cfg, parent) {
    using B = TSettingBinding;
    TLoggingSettings &l = cfg.logging;
    // The line count is clamped to its range when shown: a stored 0 appears as 1, and OK then
    // stores 1.
    addRows({
        B::check(QStringLiteral("save action log"), l.action),
        B::check(QStringLiteral("save connection log"), l.connection),
        B::check(QStringLiteral("save server status"), l.server),
        B::check(QStringLiteral("delete old logfiles (7 days)"), l.deleteFiles),
        B::check(QStringLiteral("log character ISK"), l.characterCash),
        B::check(QStringLiteral("log character skillpoints"), l.characterSP),
        B::check(QStringLiteral("log training history"), l.trainingHistory),
        B::check(QStringLiteral("roll logfiles"), l.rollLogFiles),
        B::number(QStringLiteral("lines per rolled logfile"), l.rollLogFilesSize, 1, 10000000),
    });
}
