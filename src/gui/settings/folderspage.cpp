/*
 * Declares the editable folders as bindings to cfg.Stored; the base class shows them expanded and,
 * on apply(), stores a path that was changed and not emptied, creating the folder if needed.
 */
#include "folderspage.h"

FoldersPage::FoldersPage(TCFG &cfg, QWidget *parent)
    : SettingsPage(QStringLiteral("Folders"), cfg, parent) {
    using B = TSettingBinding;
    TStoredFolders &f = cfg.Stored;
    addRows({
        B::folder(QStringLiteral("character XML folder"), f.XMLDir),
        B::folder(QStringLiteral("portrait folder"), f.PortraitDir),
        B::folder(QStringLiteral("scripts folder"), f.ScriptDir),
        B::folder(QStringLiteral("log folder"), f.LogDir),
        B::folder(QStringLiteral("export folder"), f.ExportDir),
        B::folder(QStringLiteral("notes folder"), f.NotesDir),
        B::folder(QStringLiteral("signature folder"), f.SigDir),
        B::folder(QStringLiteral("debug folder"), f.DebugDir),
    });
}
