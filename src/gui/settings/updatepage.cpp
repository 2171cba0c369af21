/*
 * Builds the page for update and version check options as rows bound straight to TCFG fields, with
 * SettingsPage doing the editing and the write-back.
 */
#include "updatepage.h"

#include <limits>

UpdatePage::UpdatePage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("Update"), cfg, parent) {
    using B = TSettingBinding;
    // A number row needs an upper bound, and the largest int leaves the status interval without a
    // practical one.
    constexpr int kMax = std::numeric_limits<int>::max();
    // A choice row stores the enum value beside its text, so the list order here need not follow
    // the enum's numbering. The time-out runs from 1 second to 3600, one hour, which keeps 0 out.
    addRows({
        B::choice<TUpdateMode>(QStringLiteral("update mode"), cfg.UpdateMode,
                               {{QStringLiteral("smart"), TUpdateMode::Smart},
                                {QStringLiteral("manual"), TUpdateMode::Manual},
                                {QStringLiteral("safe"), TUpdateMode::Safe}}),
        B::check(QStringLiteral("ask for password"), cfg.AskForPassword),
        B::check(QStringLiteral("update at startup"), cfg.UpdateOnStartup),
        B::check(QStringLiteral("update server status"), cfg.UpdateServerStatus),
        // Below 60 is raised when the settings are applied, so any value is accepted here.
        B::number(QStringLiteral("server status interval (seconds)"), cfg.ServerStatusInterval, 0, kMax),
        B::number(QStringLiteral("HTTP time-out (seconds)"), cfg.HTTPtimeOut, 1, 3600),
        B::check(QStringLiteral("check for application updates on start"), cfg.checkForUpdatesStartup),
        B::check(QStringLiteral("check periodically"), cfg.checkForUpdatesRun),
        B::text(QStringLiteral("version check address"), cfg.versionURL),
        B::check(QStringLiteral("display Tranquility MOTD"), cfg.TranquilityMOTD),
    });
}
