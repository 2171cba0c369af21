#pragma once

#include "storage/cfg.h"

#include <functional>

// Panels whose visibility is a setting; LoadSettings shows or hides them through a hook.
enum class TSettingsPanel { Books, CharacterNotes, SkillProperties, Characters, Planner, Motd };
// The in-memory logs SaveSettings asks the owner to write.
enum class TSettingsLog { Action, Connection, Server };

// What LoadSettings and SaveSettings leave to the subsystems that own it. Every hook is optional; one that
// throws stops the load or save at that point and the exception escapes to the caller.
struct TSettingsHooks {
    // LoadSettings, in call order.
    // The logger's error file (log folder + "error" + stamp + ".log"); the logger saves after every entry.
    std::function<void(const QString &errorLogFile)> errorLogFile;
    std::function<void(bool shown)> debugMenu;
    // TCFG's four log paths are set; the owner points its text logs at them.
    std::function<void()> logFilesSet;
    // schedule.bfs in the application folder.
    std::function<void()> loadSchedule;
    // Books and CharacterNotes first (with the tray keys), the other three later.
    std::function<void(TSettingsPanel panel, bool shown)> panelShown;

    // SaveSettings, in call order.
    // Section `action` has just been erased; write one key per rule ("0", "1", ...). With `incident`
    // every e-mail rule's address is replaced by the removed-address placeholder.
    std::function<void(TIniFile &settings, bool incident)> writeActions;
    // Called for each log whose switch is on; the owner writes it when it holds lines.
    std::function<void(TSettingsLog log)> saveLog;
    // styles.dat in the application folder.
    std::function<void()> saveStyles;
    // schedule.bfs; what it throws escapes as "Agendalist: " + message.
    std::function<void()> saveSchedule;
    // exports.bfs; what it throws escapes as "Exportlist: " + message.
    std::function<void()> saveExports;
};

// Reads the catalogue of TCFG::SettingsFile into cfg and applies what takes effect at once: the data-file
// passphrase (first of all), folders created, log paths set, the schedule loaded, panels shown, and the
// worker snapshot refreshed last. Needs AppDir and SettingsFile. An unreadable or malformed file gives
// the defaults; it never throws.
void LoadSettings(TCFG &cfg, const TSettingsHooks &hooks = {});

// Writes cfg back to TCFG::SettingsFile, keys in the order a fresh file should get them. With `incident`
// the caller has pointed SettingsFile at the incident copy: that copy gets section `incident data` and no
// mail or proxy section, no passphrase; the hooks still write the logs, styles, schedule and exports to
// their usual places. A refused write throws EFileError.
void SaveSettings(TCFG &cfg, bool incident, const TSettingsHooks &hooks = {});

// "auto" and "smart" read as smart, "safe" as safe (any letter case), anything else as manual.
TUpdateMode ParseUpdateMode(const QString &text);
QString UpdateModeText(TUpdateMode mode);
