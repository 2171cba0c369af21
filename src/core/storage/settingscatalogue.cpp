/*
 * Moves the program's settings between the settings file and a TCFG, driven by tables that pair a
 * section and key name with a pointer to the field. LoadSettings runs the load tables in numbered
 * steps and calls the caller's hooks between them, once the values they depend on are in place.
 * SaveSettings walks its own tables in file order, commits, and then runs the schedule and export
 * hooks. The same table function bound to a default TCFG supplies the fallback values. Any hook
 * may be left empty.
 */
#include "storage/settingscatalogue.h"

#include "storage/secure.h"
#include "util/errors.h"
#include "util/stamps.h"

#include <variant>

// GCC 12 at -O2 reports std::function members of the key tables' variants as maybe-uninitialized
// (a known false positive for std::function inside std::variant aggregates).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr char kApplication[] = "application";
constexpr char kSecurity[] = "security";
constexpr char kSMTP[] = "SMTP";
constexpr char kProxy[] = "Proxy";
constexpr char kLogging[] = "logging";
constexpr char kIGB[] = "IGB";
constexpr char kMinerals[] = "minerals";
constexpr char kUpdate[] = "update";
constexpr char kExport[] = "export";
constexpr char kLayout[] = "layout";
constexpr char kPlanner[] = "planner";
constexpr char kBubble[] = "bubble";
constexpr char kSpecial[] = "special";
constexpr char kAction[] = "action";
constexpr char kIncidentData[] = "incident data";
constexpr char kPassphraseKey[] = "dataFilePassphrase";

// A value kept as text in the file but typed in TCFG. A codec without `set` is written and never read.
struct Codec {
    // Left empty for a value that must not be taken from the file; readKey tests for that and
    // skips the row.
    std::function<void(const QString &)> set;
    // Must be filled in for every codec, since writeKeys calls it without a test.
    std::function<QString()> get;
};

using Field = std::variant<bool *, int *, double *, QString *, Codec>;

// One row of a table. The pointer in `field` leads into the TCFG the table was built from, so a
// row must not outlive that object, and the pointer's type selects the read and write call.
struct Key {
    const char *section;
    const char *name; // as read
    Field field;
    // Null means the same spelling both ways. Where it is set, reading back what was saved depends
    // on TIniFile treating both spellings as one key.
    const char *writtenAs = nullptr; // where SaveSettings spells it differently
};

using KeyList = QList<Key>;
// Builds a list bound to one TCFG; bound to a default TCFG as well it yields each key's default.
using KeyTable = KeyList (*)(TCFG &);

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

Codec updateModeCodec(TUpdateMode &mode)
{
    // Both functions hold a reference to the enum inside the TCFG, so they share the lifetime rule
    // of the plain pointers. Text is normalized on the way: a file value of "auto" is written back
    // as "smart".
    return {[&mode](const QString &text) { mode = ParseUpdateMode(text); },
            [&mode] { return UpdateModeText(mode); }};
}

Codec dateFormatCodec(TBubbleDateFormat &format)
{
    return {[&format](const QString &text) {
                // Letter case is ignored but blanks are not trimmed; any text other than "short",
                // the empty one included, selects Long.
                format = text.compare(QStringLiteral("short"), Qt::CaseInsensitive) == 0
                             ? TBubbleDateFormat::Short
                             : TBubbleDateFormat::Long;
            },
            [&format] {
                return format == TBubbleDateFormat::Short ? QStringLiteral("short") : QStringLiteral("long");
            }};
}

Codec alwaysOne()
{
    // With no `set`, the file's value has no effect on loading; LoadSettings assigns
    // logging.exception itself.
    return {{}, [] { return QStringLiteral("1"); }};
}

// Sections read and written in the same order.

KeyList smtpKeys(TCFG &c)
{
    // Shared by loading and saving. The rows include the mail passwords, and SaveSettings writes
    // this table in the ordinary save but not in an incident copy.
    TSMTPSettings &s = c.SMTP;
    return {
        {kSMTP, "host", &s.host},
        {kSMTP, "username", &s.username},
        {kSMTP, "password", &s.password},
        {kSMTP, "port", &s.port},
        {kSMTP, "loginrequired", &s.loginrequired, "LoginRequired"},
        {kSMTP, "senderaddress", &s.senderaddress, "SenderAddress"},
        {kSMTP, "authenticatePop", &s.authenticatePop},
        {kSMTP, "popUser", &s.popUser},
        {kSMTP, "popPass", &s.popPass},
        {kSMTP, "popPort", &s.popPort},
        {kSMTP, "popAuthServer", &s.popAuthServer},
    };
}

KeyList proxyKeys(TCFG &c)
{
    // Treated like the mail table: read in step 6 and left out when an incident copy is written,
    // as it also holds a password.
    TProxySettings &p = c.Proxy;
    return {
        {kProxy, "Authenticate", &p.Authenticate, "authenticate"},
        {kProxy, "enabled", &p.enabled},
        {kProxy, "host", &p.host},
        {kProxy, "port", &p.port},
        {kProxy, "username", &p.username},
        {kProxy, "password", &p.password},
        {kProxy, "FTPtype", &p.FTPtype},
    };
}

KeyList loggingKeys(TCFG &c)
{
    // Three of these flags, action, connection and server, also decide in SaveSettings which logs
    // are saved.
    TLoggingSettings &l = c.logging;
    return {
        {kLogging, "action", &l.action},
        {kLogging, "connection", &l.connection},
        {kLogging, "server", &l.server},
        {kLogging, "exception", alwaysOne()},
        {kLogging, "deleteFiles", &l.deleteFiles},
        {kLogging, "characterCash", &l.characterCash},
        {kLogging, "characterSP", &l.characterSP},
        {kLogging, "trainingHistory", &l.trainingHistory},
        {kLogging, "rollLogFiles", &l.rollLogFiles},
        {kLogging, "rollLogFilesSize", &l.rollLogFilesSize},
    };
}

KeyList igbKeys(TCFG &c)
{
    return {
        {kIGB, "ShowNoteDate", &c.ShowNoteDate},
        {kIGB, "ShowNoteLocation", &c.ShowNoteLocation},
        {kIGB, "ShowCorpInfo", &c.ShowCorpInfo},
        {kIGB, "ShowCharTitle", &c.ShowCharTitle},
    };
}

KeyList mineralKeys(TCFG &c)
{
    TMineralPrices &m = c.minerals;
    return {
        {kMinerals, "tritanium", &m.tritanium}, {kMinerals, "pyerite", &m.pyerite},
        {kMinerals, "mexallon", &m.mexallon},   {kMinerals, "isogen", &m.isogen},
        {kMinerals, "nocxium", &m.nocxium},     {kMinerals, "zydrine", &m.zydrine},
        {kMinerals, "megacyte", &m.megacyte},   {kMinerals, "morphite", &m.morphite},
    };
}

KeyList bubbleKeys(TCFG &c)
{
    // The one enum here goes through a codec; the other rows are plain fields. LoadSettings reads
    // this table last, as step 15.
    TBubbleSettings &b = c.bubble;
    return {
        {kBubble, "dateFormat", dateFormatCodec(b.dateFormat)},
        {kBubble, "visibleInterval", &b.visibleInterval},
        {kBubble, "showLevelInfo", &b.showLevelInfo},
        {kBubble, "active", &b.active},
        {kBubble, "transparancy", &b.transparancy},
        {kBubble, "transparant", &b.transparant},
    };
}

// LoadSettings, by step.

KeyList loadStep5(TCFG &c)
{
    // ServerStatusInterval is taken as stored here; LoadSettings raises it to its minimum right
    // after this table has been read.
    return {
        {kApplication, "UpdateMode", updateModeCodec(c.UpdateMode)},
        {kApplication, "AskForPassword", &c.AskForPassword},
        {kApplication, "ServerStatusInterval", &c.ServerStatusInterval},
        {kApplication, "UpdateServerStatus", &c.UpdateServerStatus},
        {kApplication, "HTTPserverEnabled", &c.HTTPserverEnabled},
        {kApplication, "HTTPserverPort", &c.HTTPserverPort},
        {kApplication, "HTTPserverAddress", &c.HTTPserverAddress},
        {kApplication, "UpdateOnStartup", &c.UpdateOnStartup},
        {kApplication, "DoubleCheckASP", &c.DoubleCheckASP},
    };
}

KeyList loadStep6(TCFG &c)
{
    // Joins five tables into one list. Since every part has the same rows for any TCFG, the joined
    // list still lines up with the one built from the defaults.
    return smtpKeys(c) + proxyKeys(c) + loggingKeys(c) + igbKeys(c) + mineralKeys(c);
}

KeyList loadStep8(TCFG &c)
{
    // Mixes application and layout keys, because a step groups what is loaded together and not
    // what shares a section. ShowBooks and ShowCharacterNotes must be read before their panels are
    // reported.
    return {
        {kApplication, "minimizeOnClose", &c.minimizeOnClose},
        {kApplication, "TTinCaption", &c.TTinCaption},
        {kApplication, "minimizeToTray", &c.minimizeToTray},
        {kApplication, "traySignalServer", &c.traySignalServer},
        {kApplication, "animateTrayIcons", &c.animateTrayIcons},
        {kApplication, "startMinimized", &c.startMinimized},
        {kApplication, "CaptionShowSkill", &c.CaptionShowSkill},
        {kLayout, "ShowBooks", &c.ShowBooks},
        {kLayout, "ShowCharacterNotes", &c.ShowCharacterNotes},
        {kApplication, "listStyle", &c.listStyle},
    };
}

KeyList loadStep9(TCFG &c)
{
    return {
        {kUpdate, "checkForUpdatesStartup", &c.checkForUpdatesStartup},
        {kUpdate, "checkForUpdatesRun", &c.checkForUpdatesRun},
        {kUpdate, "versionURL", &c.versionURL},
    };
}

KeyList loadStep10(TCFG &c)
{
    // Some key names contain blanks, such as "EVE client" and "save periodically". The save tables
    // repeat these spellings, and changing one side alone would lose the stored value.
    return {
        {kExport, "exportAtStartup", &c.exportAtStartup},
        {kExport, "QuickToText", &c.QuickToText},
        {kExport, "FTPNoSpaces", &c.FTPNoSpaces},
        {kExport, "FTPNoDot", &c.FTPNoDot},
        {kApplication, "ShowAlerts", &c.ShowAlerts},
        {kApplication, "ShowAlertsHighlight", &c.ShowAlertsHighlight},
        {kLayout, "ActionMessagesOnTop", &c.ActionMessagesOnTop},
        {kLayout, "DialogsOnTop", &c.DialogsOnTop},
        {kApplication, "PromptGlobalError", &c.PromptGlobalError},
        {kApplication, "AskedForAutoUpdate", &c.AskedForAutoUpdate},
        {kApplication, "HideEmptyQueues", &c.HideEmptyQueues},
        {kApplication, "AlwaysShowTrayIcons", &c.AlwaysShowTrayIcons},
        {kApplication, "StartWithWindows", &c.StartWithWindows},
        {kApplication, "HTTPtimeOut", &c.HTTPtimeOut},
        {kApplication, "AttrBreakdown", &c.AttrBreakdown},
        {kApplication, "DrawIndicator", &c.DrawIndicator},
        {kExport, "ISKgraphDays", &c.ISKgraphDays},
        {kExport, "SPGgraphDays", &c.SPGgraphDays},
        {kApplication, "EVE client", &c.EVEclient},
        {kExport, "embeddedCSS", &c.embeddedCSS},
        {kExport, "CSSfile", &c.CSSfile},
        {kPlanner, "CurrentColor", &c.CurrentColor},
        {kPlanner, "HelpColor", &c.HelpColor},
        {kPlanner, "SkillColor", &c.SkillColor},
        {kApplication, "save periodically", &c.savePeriodically},
        {kApplication, "HighlightBooks", &c.HighlightBooks},
    };
}

KeyList loadStep11(TCFG &c)
{
    // These three flags are passed to the panel hook directly after this step.
    return {
        {kLayout, "ShowSkillProperties", &c.ShowSkillProperties},
        {kLayout, "ShowCharacters", &c.ShowCharacters},
        {kLayout, "ShowPlanner", &c.ShowPlanner},
    };
}

KeyList loadStep12(TCFG &c)
{
    // An empty TimeServer is replaced after this table has been read, so the row itself accepts
    // it.
    return {
        {kApplication, "FTPthrottleConnections", &c.FTPthrottleConnections},
        {kApplication, "confirmSetTraining", &c.confirmSetTraining},
        {kApplication, "signature interval", &c.signatureInterval},
        {kApplication, "TranquilityMOTD", &c.TranquilityMOTD},
        {kUpdate, "VerifyTime", &c.VerifyTime},
        {kUpdate, "TimeServer", &c.TimeServer},
    };
}

KeyList loadStep14(TCFG &c)
{
    // The two infoXML keys and `source` are read here but appear in no table that SaveSettings
    // writes.
    return {
        {kApplication, "runOnlyOnce", &c.runOnlyOnce},
        // Not among the keys start-up re-reads, but SaveSettings writes it, so it must not depend on
        // LoadEarly having run.
        {kApplication, "hideSplashScreen", &c.hideSplashScreen},
        {kApplication, "useOutlookStyleReminder", &c.useOutlookStyleReminder},
        {kUpdate, "infoXMLversion", &c.infoXMLversion},
        {kUpdate, "infoXMLfile", &c.infoXMLfile},
        {kSpecial, "source", &c.special.source},
    };
}

// SaveSettings, by step.

KeyList saveStep2(TCFG &c)
{
    // Save tables list their rows separately from the load tables, and nothing checks one against
    // the other. A new setting needs a row on both sides, or it is either not stored or not read
    // back.
    return {
        {kApplication, "UpdateOnStartup", &c.UpdateOnStartup},
        {kApplication, "UpdateMode", updateModeCodec(c.UpdateMode), "updatemode"},
        {kApplication, "AskForPassword", &c.AskForPassword},
        {kApplication, "UpdateServerStatus", &c.UpdateServerStatus},
        {kApplication, "ServerStatusInterval", &c.ServerStatusInterval},
        {kApplication, "HTTPserverEnabled", &c.HTTPserverEnabled},
        {kApplication, "HTTPserverPort", &c.HTTPserverPort},
        {kApplication, "HTTPserverAddress", &c.HTTPserverAddress},
        {kApplication, "DoubleCheckASP", &c.DoubleCheckASP},
    };
}

KeyList folderKeys(TCFG &c, const char *section, bool withSigDir)
{
    // Writes the folder texts as stored, not the resolved paths that functions such as LogDir()
    // return. ScriptDir, which LoadSettings also loads, has no row here and so is not saved.
    TStoredFolders &f = c.Stored;
    KeyList keys{
        {section, "XMLdir", &f.XMLDir},     {section, "Portraitdir", &f.PortraitDir},
        {section, "logdir", &f.LogDir},     {section, "exportdir", &f.ExportDir},
        {section, "notesdir", &f.NotesDir},
    };
    // The signature folder goes into the ordinary save; the incident call passes false and leaves
    // it out.
    if (withSigDir)
        keys.append({section, "sigdir", &f.SigDir});
    return keys;
}

// The application keys step 2 and 3 have not written, in catalogue order; styles.dat goes between.
KeyList saveApplicationHead(TCFG &c)
{
    return {
        {kApplication, "runOnlyOnce", &c.runOnlyOnce},
        {kApplication, "startMinimized", &c.startMinimized},
        {kApplication, "hideSplashScreen", &c.hideSplashScreen},
        {kApplication, "minimizeToTray", &c.minimizeToTray},
        {kApplication, "minimizeOnClose", &c.minimizeOnClose},
        {kApplication, "TTinCaption", &c.TTinCaption},
        {kApplication, "traySignalServer", &c.traySignalServer},
        {kApplication, "animateTrayIcons", &c.animateTrayIcons},
        {kApplication, "CaptionShowSkill", &c.CaptionShowSkill},
        {kApplication, "listStyle", &c.listStyle},
        {kApplication, "ShowAlerts", &c.ShowAlerts},
        {kApplication, "ShowAlertsHighlight", &c.ShowAlertsHighlight},
        {kApplication, "PromptGlobalError", &c.PromptGlobalError},
        {kApplication, "AskedForAutoUpdate", &c.AskedForAutoUpdate},
        {kApplication, "HideEmptyQueues", &c.HideEmptyQueues},
        {kApplication, "AlwaysShowTrayIcons", &c.AlwaysShowTrayIcons},
        {kApplication, "StartWithWindows", &c.StartWithWindows},
        {kApplication, "HTTPtimeOut", &c.HTTPtimeOut},
        {kApplication, "AttrBreakdown", &c.AttrBreakdown},
        {kApplication, "DrawIndicator", &c.DrawIndicator},
        {kApplication, "EVE client", &c.EVEclient},
        {kApplication, "save periodically", &c.savePeriodically},
        {kApplication, "HighlightBooks", &c.HighlightBooks},
        {kApplication, "FTPthrottleConnections", &c.FTPthrottleConnections},
    };
}

KeyList saveApplicationTail(TCFG &c)
{
    // Kept apart from the head so that SaveSettings can run the styles hook between the two.
    return {
        {kApplication, "confirmSetTraining", &c.confirmSetTraining},
        {kApplication, "signature interval", &c.signatureInterval},
        {kApplication, "TranquilityMOTD", &c.TranquilityMOTD},
        {kApplication, "useOutlookStyleReminder", &c.useOutlookStyleReminder},
    };
}

// infoXMLversion belongs to the news check, infoXMLfile is never written.
KeyList saveUpdate(TCFG &c)
{
    return {
        {kUpdate, "checkForUpdatesStartup", &c.checkForUpdatesStartup},
        {kUpdate, "checkForUpdatesRun", &c.checkForUpdatesRun},
        {kUpdate, "versionURL", &c.versionURL},
        {kUpdate, "VerifyTime", &c.VerifyTime},
        {kUpdate, "TimeServer", &c.TimeServer},
    };
}

KeyList saveExport(TCFG &c)
{
    return {
        {kExport, "exportAtStartup", &c.exportAtStartup}, {kExport, "QuickToText", &c.QuickToText},
        {kExport, "FTPNoSpaces", &c.FTPNoSpaces},         {kExport, "FTPNoDot", &c.FTPNoDot},
        {kExport, "ISKgraphDays", &c.ISKgraphDays},       {kExport, "SPGgraphDays", &c.SPGgraphDays},
        {kExport, "embeddedCSS", &c.embeddedCSS},         {kExport, "CSSfile", &c.CSSfile},
    };
}

KeyList saveLayoutAndPlanner(TCFG &c)
{
    // The five panel flags that LoadSettings reports in steps 8 and 11 are saved here together
    // with the window and planner color settings.
    return {
        {kLayout, "ShowBooks", &c.ShowBooks},
        {kLayout, "ShowCharacterNotes", &c.ShowCharacterNotes},
        {kLayout, "ActionMessagesOnTop", &c.ActionMessagesOnTop},
        {kLayout, "DialogsOnTop", &c.DialogsOnTop},
        {kLayout, "ShowSkillProperties", &c.ShowSkillProperties},
        {kLayout, "ShowCharacters", &c.ShowCharacters},
        {kLayout, "ShowPlanner", &c.ShowPlanner},
        {kPlanner, "CurrentColor", &c.CurrentColor},
        {kPlanner, "HelpColor", &c.HelpColor},
        {kPlanner, "SkillColor", &c.SkillColor},
    };
}

void readKey(const TIniFile &ini, const Key &key, const Field &def)
{
    // `def` must hold the same kind of field as `key`, since std::get throws on another
    // alternative. readKeys ensures this by taking both from one table function.
    const QString section = latin1(key.section);
    const QString name = latin1(key.name);
    // get_if returns a pointer to the stored pointer, hence the double dereference to reach the
    // TCFG field.
    if (bool *const *b = std::get_if<bool *>(&key.field)) {
        **b = ini.ReadBool(section, name, *std::get<bool *>(def));
    } else if (int *const *i = std::get_if<int *>(&key.field)) {
        **i = ini.ReadInteger(section, name, *std::get<int *>(def));
    } else if (double *const *d = std::get_if<double *>(&key.field)) {
        // An emptied value reads as the failure value; a price of -2147483647 helps nobody.
        const double value = ini.ReadFloat(section, name, *std::get<double *>(def));
        **d = value == kFloatFailure ? *std::get<double *>(def) : value;
    } else if (QString *const *s = std::get_if<QString *>(&key.field)) {
        **s = ini.ReadString(section, name, *std::get<QString *>(def));
    } else if (const Codec &codec = std::get<Codec>(key.field); codec.set) {
        // The default row is not consulted for codecs; the parser itself decides what unknown text
        // means, Manual for the update mode and Long for the date format.
        codec.set(ini.ReadString(section, name));
    }
}

void readKeys(const TIniFile &ini, TCFG &cfg, TCFG &defaults, KeyTable table)
{
    // The two lists are paired by index, so a table must return the same rows in the same order
    // for every TCFG. In loadStep5, index 2 is ServerStatusInterval in both: one pointer receives
    // the value, the other supplies the fallback. A row added under a condition on the TCFG would
    // shift the pairs.
    const KeyList keys = table(cfg);
    const KeyList defaultKeys = table(defaults);
    for (qsizetype i = 0; i < keys.size(); ++i)
        readKey(ini, keys[i], defaultKeys[i].field);
}

void writeKeys(TIniFile &ini, const KeyList &keys)
{
    for (const Key &key : keys) {
        const QString section = latin1(key.section);
        // In saveStep2 the row "UpdateMode" has writtenAs "updatemode", so that is the name used
        // here; rows without it use the name they are read by.
        const QString name = latin1(key.writtenAs ? key.writtenAs : key.name);
        // The order of the list is the order of the write calls. Codec is the one alternative left
        // for the final branch, so a new type in Field needs a branch of its own before it.
        if (bool *const *b = std::get_if<bool *>(&key.field))
            ini.WriteBool(section, name, **b);
        else if (int *const *i = std::get_if<int *>(&key.field))
            ini.WriteInteger(section, name, **i);
        else if (double *const *d = std::get_if<double *>(&key.field))
            ini.WriteFloat(section, name, **d);
        else if (QString *const *s = std::get_if<QString *>(&key.field))
            ini.WriteString(section, name, **s);
        else
            ini.WriteString(section, name, std::get<Codec>(key.field).get());
    }
}

QString logFileName(const TCFG &cfg, const char *kind)
{
    // The parts are joined without a separator, so LogDir() has to end in one. The folder settings
    // must be loaded before this is called, and as each call takes the time anew, names made one
    // after another can carry different stamps.
    return cfg.LogDir() + latin1(kind) + FormatStamp(TDateTime::now()) + QStringLiteral(".log");
}

void showPanel(const TSettingsHooks &hooks, TSettingsPanel panel, bool shown)
{
    // A caller without panels leaves the hook empty, and the flags are then loaded without being
    // reported.
    if (hooks.panelShown)
        hooks.panelShown(panel, shown);
}

void loadPassphrase(const TIniFile &ini, TCFG &cfg)
{
    const QString stored = ini.ReadString(latin1(kSecurity), latin1(kPassphraseKey));
    // An empty passphrase would leave every enciphered value in clear text.
    cfg.dataFilePassphrase = stored.isEmpty() ? TCFG::BuiltInPassphrase() : stored;
    // Changes the default for the whole process. TSecure objects built from here on pick it up,
    // while those built earlier keep the passphrase they have, so this has to run before any
    // reader of enciphered data is created.
    TSecure::SetDefaultPassphrase(cfg.dataFilePassphrase);
}

void savePassphrase(TIniFile &ini, const TCFG &cfg)
{
    const QString section = latin1(kSecurity);
    const QString key = latin1(kPassphraseKey);
    // Only a passphrase that differs from the built-in one is written. When the setting is back at
    // the built-in value or empty, a key left from an earlier save is deleted; otherwise the next
    // load would bring the old passphrase back. With nothing stored, the file is left alone.
    if (!cfg.dataFilePassphrase.isEmpty() && cfg.dataFilePassphrase != TCFG::BuiltInPassphrase())
        ini.WriteString(section, key, cfg.dataFilePassphrase);
    else if (!ini.ReadString(section, key).isEmpty())
        ini.DeleteKey(section, key);
}

void runPrefixed(const std::function<void()> &step, const QString &prefix)
{
    // A missing hook counts as success.
    if (!step)
        return;
    try {
        step();
    } catch (const EFileError &e) {
        // EFileError has its own handler placed first, so callers can still tell a file failure by
        // its type. Other standard exceptions become SkwError and keep their text alone; anything
        // not derived from std::exception passes through without the prefix.
        throw EFileError(prefix + e.message());
    } catch (const std::exception &e) {
        throw SkwError(prefix + QString::fromUtf8(e.what()));
    }
}

} // namespace

TUpdateMode ParseUpdateMode(const QString &text)
{
    // " Auto " and "smart" both give Smart. Empty or unknown text ends as Manual, the mode that
    // needs no match.
    const QString mode = text.trimmed().toLower();
    if (mode == QStringLiteral("auto") || mode == QStringLiteral("smart"))
        return TUpdateMode::Smart;
    if (mode == QStringLiteral("safe"))
        return TUpdateMode::Safe;
    return TUpdateMode::Manual;
}

QString UpdateModeText(TUpdateMode mode)
{
    // Without a default label, the compiler can warn when a new mode has no case. The return after
    // the switch serves Manual and any value outside the enum.
    switch (mode) {
    case TUpdateMode::Smart:
        return QStringLiteral("smart");
    case TUpdateMode::Safe:
        return QStringLiteral("safe");
    case TUpdateMode::Manual:
        break;
    }
    return QStringLiteral("manual");
}

void LoadSettings(TCFG &cfg, const TSettingsHooks &hooks)
{
    // Loading goes through a const reference and does not call Commit, since nothing is written to
    // the settings here.
    TIniUpdate update(cfg.settings());
    const TIniFile &ini = update.ini();
    // A fresh object supplies the fallbacks, not `cfg`. On a repeated load, a key that has
    // vanished from the file therefore returns to the program default instead of keeping its last
    // value.
    TCFG defaults;
    const QString application = latin1(kApplication);

    // Before anything enciphered is read.
    loadPassphrase(ini, cfg);

    // 1
    cfg.UserDebug = ini.ReadBool(application, QStringLiteral("UserDebug"), defaults.UserDebug);
    if (!cfg.AppDir.isEmpty())
        cfg.setAppDir(cfg.AppDir);

    // 2
    for (QString TStoredFolders::*folder :
         {&TStoredFolders::XMLDir, &TStoredFolders::PortraitDir, &TStoredFolders::ScriptDir,
          &TStoredFolders::LogDir, &TStoredFolders::ExportDir, &TStoredFolders::NotesDir,
          &TStoredFolders::SigDir})
        cfg.LoadFolder(ini, folder);
    // Depends on the folder loop above, because the name is built from LogDir().
    if (hooks.errorLogFile)
        hooks.errorLogFile(logFileName(cfg, "error"));

    // 3
    cfg.debugmode = ini.ReadBool(application, QStringLiteral("debugmode"), defaults.debugmode);
    // Called for both states, so the menu also learns that debug mode is off.
    if (hooks.debugMenu)
        hooks.debugMenu(cfg.debugmode);
    // The debug folder is loaded in debug mode only; SaveSettings applies the same condition when
    // writing it.
    if (cfg.debugmode)
        cfg.LoadFolder(ini, &TStoredFolders::DebugDir);

    // 4: a fresh stamp for each name.
    cfg.ConnectionLogFile = logFileName(cfg, "connection");
    cfg.AppLogFile = logFileName(cfg, "app");
    cfg.ActionLogFile = logFileName(cfg, "action");
    cfg.ServerLogFile = logFileName(cfg, "server");
    // Told after all four names are set, so a listener does not see a mix of new and old names.
    if (hooks.logFilesSet)
        hooks.logFilesSet();

    // 5
    readKeys(ini, cfg, defaults, loadStep5);
    // Has to follow the read, which would overwrite it. A stored 10 becomes 60, while 300 stays;
    // zero and negative values are raised to 60 as well.
    cfg.ServerStatusInterval = std::max(cfg.ServerStatusInterval, 60);

    // 6
    readKeys(ini, cfg, defaults, loadStep6);
    // The table row for this flag has no setter, so the value is fixed here whatever the file
    // says.
    cfg.logging.exception = true;

    // 7
    if (hooks.loadSchedule)
        hooks.loadSchedule();

    // 8
    readKeys(ini, cfg, defaults, loadStep8);
    // Reported after the step's values are read, so the panels follow the file and not the state
    // from before the load.
    showPanel(hooks, TSettingsPanel::Books, cfg.ShowBooks);
    showPanel(hooks, TSettingsPanel::CharacterNotes, cfg.ShowCharacterNotes);

    // 9: VersionCheckInterval is fixed at one hour.
    readKeys(ini, cfg, defaults, loadStep9);

    // 10
    readKeys(ini, cfg, defaults, loadStep10);

    // 11
    readKeys(ini, cfg, defaults, loadStep11);
    showPanel(hooks, TSettingsPanel::SkillProperties, cfg.ShowSkillProperties);
    showPanel(hooks, TSettingsPanel::Characters, cfg.ShowCharacters);
    showPanel(hooks, TSettingsPanel::Planner, cfg.ShowPlanner);

    // 12, 13
    readKeys(ini, cfg, defaults, loadStep12);
    // A key that is present but empty does not get the default from the table, so the empty text
    // is replaced here.
    if (cfg.TimeServer.isEmpty())
        cfg.TimeServer = TCFG::DefaultTimeServer();

    // 14
    readKeys(ini, cfg, defaults, loadStep14);

    // 15
    readKeys(ini, cfg, defaults, bubbleKeys);

    // Comes after the last readKeys, so it runs with every setting already loaded.
    cfg.refreshSnapshot();
}

void SaveSettings(TCFG &cfg, bool incident, const TSettingsHooks &hooks)
{
    // Values are written through this object until Commit further down. A hook that throws before
    // that point, such as writeActions or saveStyles, leaves the function without reaching Commit.
    TIniUpdate update(cfg.settings());
    TIniFile &ini = update.ini();

    // A secret: never in an incident copy.
    if (!incident)
        savePassphrase(ini, cfg);

    // 1
    if (cfg.debugmode)
        ini.WriteString(latin1(kApplication), QStringLiteral("DebugDir"), cfg.Stored.DebugDir);

    // 2
    writeKeys(ini, saveStep2(cfg));

    // 3
    if (incident) {
        // In an incident copy the folders go to a section of their own instead of "application",
        // and the mail and proxy tables are not written.
        writeKeys(ini, folderKeys(cfg, kIncidentData, false));
    } else {
        writeKeys(ini, folderKeys(cfg, kApplication, true));
        writeKeys(ini, smtpKeys(cfg));
        writeKeys(ini, proxyKeys(cfg));
    }

    // 4
    ini.EraseSection(latin1(kAction));
    if (hooks.writeActions)
        hooks.writeActions(ini, incident);

    // 5
    writeKeys(ini, loggingKeys(cfg));

    // 6
    if (hooks.saveLog) {
        // Each log is saved only while its own logging flag is on; the three are independent of
        // each other.
        if (cfg.logging.action)
            hooks.saveLog(TSettingsLog::Action);
        if (cfg.logging.connection)
            hooks.saveLog(TSettingsLog::Connection);
        if (cfg.logging.server)
            hooks.saveLog(TSettingsLog::Server);
    }

    // 7
    writeKeys(ini, igbKeys(cfg));
    writeKeys(ini, mineralKeys(cfg));

    // 8
    writeKeys(ini, saveApplicationHead(cfg));
    // Runs while the settings update is still open, between the two application tables.
    if (hooks.saveStyles)
        hooks.saveStyles();
    writeKeys(ini, saveApplicationTail(cfg));
    writeKeys(ini, saveUpdate(cfg));
    writeKeys(ini, saveExport(cfg));
    writeKeys(ini, saveLayoutAndPlanner(cfg));
    writeKeys(ini, bubbleKeys(cfg));
    // Everything above is committed before the schedule and export hooks run, so a failure in
    // either is reported after the settings themselves have been committed.
    update.Commit();

    // 9, 10
    runPrefixed(hooks.saveSchedule, QStringLiteral("Agendalist: "));
    // Not reached when the schedule hook throws, as runPrefixed passes the failure on with its
    // prefix.
    runPrefixed(hooks.saveExports, QStringLiteral("Exportlist: "));
}
