/*
 * Holds the accounts with their characters, loads and saves them through the settings file, and
 * runs the update cycle that fetches character XML. UpdateLoop picks the accounts that are due,
 * StartUpdate requests an account's list, and startWorker launches a request whose answer comes
 * back to HandleResult. From there handleList starts one link per visible character, and
 * handleDocument stamps, stores and parses a document, then requests the training XML and a
 * missing portrait. Requests carry a user name and a task number instead of pointers, so account
 * and character are looked up again when the answer arrives. Two members tie the chain together:
 * m_pending counts open requests, and m_timerStopped records that the update timer still has to be
 * restarted.
 */
#include "accounts.h"

#include "model/character.h"
#include "retrieval/charsheetprocessor.h"
#include "retrieval/httpthread.h"
#include "retrieval/threadlist.h"
#include "storage/msgobj.h"
#include "storage/secure.h"
#include "storage/cfg.h"
#include "storage/inifile.h"
#include "storage/scriptprovider.h"
#include "util/errors.h"
#include "util/stamps.h"
#include "util/usermessage.h"
#include "util/versioninfo.h"

#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace {

// This section has one line per account; its character names and client path go to a section of
// its own, named by accountSection.
const QString kAccountsSection = QStringLiteral("accounts");
const QString kCharactersKey = QStringLiteral("characters");
const QString kClientKey = QStringLiteral("EVE client");

QString accountSection(const QString &userName)
{
    return QStringLiteral("account.") + userName;
}

// Searched for byte by byte with exact case: handleList tries to read an answer as a character
// list only if it contains this tag.
const QByteArray kSheetTag = "<charactersheet>";
const QByteArray kLoginFormTag = R"(<form name="LoginForm" method="post" action="/login.asp?">)";
// Takes the place of a URL when a character's document came out of the list answer. It cannot be
// downloaded, so handleDocument swaps in a real URL before a retry.
const QString kInternalXML = QStringLiteral("[internal XML]");
// Limit for one character's retryCount, which failed downloads and failed parsing both use up.
// handleList sets the count back to 0.
constexpr int kMaxRetries = 3;
// Task numbers 1 to 3 concern a whole account. The same field also carries a character ID (101 and
// up) for a document, or its negative (-101 and down) for a portrait, so new task numbers must
// stay within 100.
constexpr int kTrainingListTask = 1;
constexpr int kListTask = 2;
constexpr int kReasonTask = 3;

// Saving the stamped document failed: reported as it is, never retried.
class EWriteFailed : public SkwError {
public:
    using SkwError::SkwError;
};

// What one status code shows and does. A code with endsStep set lets ReportStatus restart a
// stopped update timer; character is the one-letter mark kept per account and written to the
// connection log.
struct TStatusRow {
    const char *text;    // "%1" takes the name
    const char *barText; // "%1" takes the text; null: none
    bool endsStep;
    char character;
};

// The position is the status code, so rows may not be moved or inserted in between: code 0 is
// "idle", 9 is "error: %1" and 20, the last, is the training XML row. Callers pass these codes as
// plain numbers.
constexpr std::array<TStatusRow, 21> kStatusRows{{
    {"idle", nullptr, true, '.'},
    {"connecting", nullptr, false, '>'},
    {"got account (connected)", nullptr, false, 'A'},
    {"parse character %1", nullptr, false, 'C'},
    {"parse ASP %1", nullptr, false, 'S'},
    {"portrait download OK", nullptr, true, '.'},
    {"character %1 done", "HTTP request completed OK", true, '.'},
    {"done parsing", nullptr, false, ':'},
    {"ask for reason %1", nullptr, false, '?'},
    {"error: %1", "%1", true, '!'},
    {"exception: %1", "an exception occurred", true, 'X'},
    {"timed out", "HTTP request timed out", true, 'T'},
    {"portrait for %1", nullptr, false, 'P'},
    {"login failed for account %1", "login failed (%1)", true, '!'},
    {"%1", nullptr, false, 'R'},
    {"invalid character(s) in XML", nullptr, true, '#'},
    {"request ignored, similar thread already active", nullptr, false, ' '},
    {"HTTP error: %1", "%1", true, 'H'},
    {"using available XML for %1", nullptr, false, '+'},
    {"retrieving Skill XML for %1", nullptr, false, '+'},
    {"retrieving Training XML for %1", nullptr, false, '+'},
}};

// Null for a code outside the table. The lower bound is tested before the cast, as a negative code
// would turn into a huge index.
const TStatusRow *statusRow(int code)
{
    return code >= 0 && code < int(kStatusRows.size()) ? &kStatusRows[size_t(code)] : nullptr;
}

// An answer that holds no character list, first match wins.
QString classify(const QByteArray &text)
{
    // Written in lower case because it is searched for in a lower-cased copy. That copy has the
    // same length as the answer, so the position found also fits the original, from which the
    // reason is cut with its case kept.
    const QByteArray heading = "<h1>character info</h1>";
    const qsizetype at = text.toLower().indexOf(heading);
    if (at >= 0) {
        QByteArray reason = text.mid(at + heading.size());
        // The reason runs to the next tag, or to the end if there is none. A CR LF inside it
        // becomes one blank: "not\r\navailable" turns into "not available".
        reason.truncate(reason.indexOf('<') < 0 ? reason.size() : reason.indexOf('<'));
        reason.replace('\r', ' ');
        reason.replace("\n", "");
        return QString::fromLatin1(reason);
    }
    if (text.contains("Temporarily Disabled"))
        return QStringLiteral("Playerwebsite Temporarily Disabled");
    if (text.contains("Save password"))
        return QStringLiteral("invalid login");
    if (text.contains("error>Access Denied</error>"))
        return QStringLiteral("XML access denied");
    return QStringLiteral("unexpected response from server");
}

// Format "stamp=value". handleDocument reads the number back from behind the first equals sign, so
// the stamp must not contain one.
QString historyLine(qint64 value)
{
    return QStringLiteral("%1=%2").arg(FormatStamp(TDateTime::now())).arg(value);
}

} // namespace

TAccount::TAccount(TAccounts &owner, const QString &userName)
    : userName(userName), xmlFolder(owner.cfg().XMLDir()), m_owner(owner)
{
}

TAccount::~TAccount() = default;

void TAccount::Progress(const QString &text) const
{
    if (m_owner.onProgress)
        m_owner.onProgress(text);
}

// Does not look for duplicates; both callers search by name and ID first. The returned pointer
// survives later additions, because the list holds owning pointers and not the characters
// themselves.
TCharacter *TAccount::AddCharacter(const QString &name, qint32 characterID)
{
    auto character = std::make_unique<TCharacter>(name, m_owner.cfg(), &m_owner.database(), this);
    character->characterID = characterID;
    // Folder and ID are joined without a separator, so xmlFolder has to end with one.
    character->sheetFile = QStringLiteral("%1%2.xml").arg(xmlFolder).arg(characterID);
    character->trainingFile = QStringLiteral("%1%2.training.xml").arg(xmlFolder).arg(characterID);
    m_characters.push_back(std::move(character));
    return m_characters.back().get();
}

// Ignores case and returns the first match, or null. Characters marked as deleted are not filtered
// out here.
TCharacter *TAccount::FindCharacter(const QString &name) const
{
    for (const auto &c : m_characters) {
        if (c->name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

TCharacter *TAccount::FindCharacterByID(qint32 characterID) const
{
    for (const auto &c : m_characters) {
        if (c->characterID == characterID)
            return c.get();
    }
    return nullptr;
}

void TAccount::LoadCharacters()
{
    const TIniFile ini = m_owner.cfg().settings();
    // Names are separated by '#', and empty pieces are dropped: "Ann##Bob#" gives Ann and Bob. A
    // name containing '#' would be read back as two.
    const QStringList names = ini.ReadString(accountSection(userName), kCharactersKey).split(u'#', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        // Keeps the objects already loaded, so a second call neither doubles nor replaces them.
        if (FindCharacter(name))
            continue;
        auto character = std::make_unique<TCharacter>(name, m_owner.cfg(), &m_owner.database(), this);
        // The character joins the list only after its settings were read. If that throws, the
        // unfinished object is freed, the error is shown, and loading goes on with the next name.
        try {
            character->LoadFromSettings(name);
            m_characters.push_back(std::move(character));
        } catch (const SkwError &e) {
            ShowUserMessage(QStringLiteral("an error occurred adding character %1: %2").arg(name, e.message()));
            if (m_owner.onError)
                m_owner.onError(QStringLiteral("TAccount"), e.message(), this, QStringLiteral("Load"));
        }
    }
}

// Only marks the character; the object stays in the list, so pointers to it remain valid.
// SaveAccounts and PrepareCharacterList test the deleted flag to leave such characters out.
void TAccount::DeleteCharacter(TCharacter &character)
{
    character.MarkDeleted();
}

// A character that fails is reported and the others are still saved; the result is false if at
// least one failed.
bool TAccount::SaveCharacters(bool anonymised)
{
    bool ok = true;
    for (const auto &c : m_characters) {
        try {
            c->SaveToSettings(anonymised);
        } catch (const SkwError &e) {
            ok = false;
            if (m_owner.onError)
                m_owner.onError(QStringLiteral("TAccount.save"), e.message(), this,
                                QStringLiteral("saveCharacter(%1)").arg(c->name));
        }
    }
    return ok;
}

TAccounts::TAccounts(const TCFG &cfg, const TBaseSkillSet &database) : m_cfg(cfg), m_database(database) {}

TAccounts::~TAccounts() = default;

qsizetype TAccounts::IndexOf(const TAccount *account) const
{
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        if (m_accounts[i].get() == account)
            return qsizetype(i);
    }
    return -1;
}

// The password must arrive enciphered already and is stored as given. Duplicates are not checked,
// so call FindAccount first. The account belongs to m_accounts, and the returned pointer is good
// until DeleteAccount removes it.
TAccount *TAccounts::AddAccount(const QString &userName, const QString &encipheredPassword, bool madeBySafeConnect,
                                bool enabled)
{
    auto account = std::make_unique<TAccount>(*this, userName);
    account->password = encipheredPassword;
    account->madeBySafeConnect = madeBySafeConnect;
    account->enabled = enabled;
    m_accounts.push_back(std::move(account));
    return m_accounts.back().get();
}

// User names are compared without case. Answers of the update cycle find their account through
// this lookup, so two accounts must not differ in case only.
TAccount *TAccounts::FindAccount(const QString &userName) const
{
    for (const auto &a : m_accounts) {
        if (a->userName.compare(userName, Qt::CaseInsensitive) == 0)
            return a.get();
    }
    return nullptr;
}

TCharacter *TAccounts::FindCharacterByName(const QString &name) const
{
    for (const auto &a : m_accounts) {
        if (TCharacter *c = a->FindCharacter(name))
            return c;
    }
    return nullptr;
}

TCharacter *TAccounts::FindCharacterByID(qint32 characterID) const
{
    for (const auto &a : m_accounts) {
        if (TCharacter *c = a->FindCharacterByID(characterID))
            return c;
    }
    return nullptr;
}

// Characters that are not visible do not count towards the sum.
qint64 TAccounts::TotalBalance() const
{
    qint64 total = 0;
    for (const auto &a : m_accounts) {
        for (const auto &c : a->characters()) {
            if (c->visible)
                total += c->isk;
        }
    }
    return total;
}

// Can be called again: accounts already known are refreshed in place, new ones are added together
// with their characters.
void TAccounts::LoadAccounts()
{
    TIniUpdate update(m_cfg.settings());
    const TIniFile &ini = update.ini();
    for (const QString &line : ini.ReadSectionValues(kAccountsSection)) {
        // Split at the first equals sign, so a password may contain one but a user name may not.
        // Lines without a name are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString userName = line.first(eq);
        const QString value = line.mid(eq + 1);
        // The value has fixed positions: enabled flag, '#', safe-connect flag, '#', then up to 99
        // characters of enciphered password. "1#0#XYZ" is an enabled account, not made by safe
        // connect, with password "XYZ".
        const bool enabled = value.mid(0, 1) == u"1";
        const bool safe = value.mid(2, 1) == u"1";
        const QString password = m_cfg.AskForPassword ? QString() : value.mid(4, 99);
        // A known account takes over only password and enabled flag; its characters and client
        // path stay. With AskForPassword set the password becomes empty, so the next update asks
        // for it again.
        if (TAccount *existing = FindAccount(userName)) {
            existing->password = password;
            existing->enabled = enabled;
            continue;
        }
        TAccount *account = AddAccount(userName, password, safe, enabled);
        account->clientPath = ini.ReadString(accountSection(userName), kClientKey);
        account->LoadCharacters();
    }
}

// The result tells only whether the characters could be saved. The accounts are written and
// committed even if one of the characters failed.
bool TAccounts::SaveAccounts(bool anonymised)
{
    bool ok = true;
    // One write of the file for every character and account.
    TIniUpdate update(m_cfg.settings());
    TIniFile &ini = update.ini();
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        TAccount &a = *m_accounts[i];
        // SaveCharacters stands first in the condition on purpose: the other way round, one
        // failure would keep all later accounts from saving their characters.
        ok = a.SaveCharacters(anonymised) && ok;

        QStringList names;
        for (const auto &c : a.characters()) {
            if (!c->deleted)
                names.append(c->name);
        }
        // Numbered from 1 when anonymised: the third account gets the key "account3" and the
        // section "account.account3". Its flags are then written as "0#0#" with no password, and
        // the client path is left out.
        const QString key = anonymised ? QStringLiteral("account%1").arg(i + 1) : a.userName;
        // Must match the fixed positions LoadAccounts reads. With AskForPassword the value ends
        // after the second '#', so a password typed for this run never reaches the file.
        QString value = QStringLiteral("%1#%2#").arg(a.enabled ? 1 : 0).arg(a.madeBySafeConnect ? 1 : 0);
        if (anonymised)
            value = QStringLiteral("0#0#");
        else if (!m_cfg.AskForPassword)
            value += a.password;
        ini.WriteString(kAccountsSection, key, value);
        ini.WriteString(accountSection(key), kCharactersKey, names.join(u'#'));
        if (!anonymised)
            ini.WriteString(accountSection(key), kClientKey, a.clientPath);
    }
    update.Commit();
    return ok;
}

void TAccounts::DeleteAccount(const QString &userName)
{
    TAccount *account = FindAccount(userName);
    if (!account)
        return;
    TIniUpdate update(m_cfg.settings());
    for (const auto &c : account->characters())
        account->DeleteCharacter(*c);
    // Takes the stored spelling, not the parameter: FindAccount ignores case, so "bob" may have
    // found "Bob", whose key is the one in the file.
    update.ini().DeleteKey(kAccountsSection, account->userName);
    update.ini().EraseSection(accountSection(account->userName));
    update.Commit();
    // Comes last because it frees the account and its characters, and the lines above still read
    // the user name from it. The index cannot be -1, as the account was just found in this list.
    m_accounts.erase(m_accounts.begin() + IndexOf(account));
}

// The pointers still belong to the accounts and must not be used after DeleteAccount. A character
// whose queue cannot be tidied is reported and left out, and the others still make the list.
QList<TCharacter *> TAccounts::PrepareCharacterList()
{
    QList<TCharacter *> list;
    for (const auto &a : m_accounts) {
        for (const auto &c : a->characters()) {
            if (!c->visible || c->deleted)
                continue;
            try {
                c->queue.TidyQueue();
                // Filled in only when empty, so a portrait chosen earlier is kept.
                if (c->portraitFile.isEmpty())
                    c->portraitFile = QStringLiteral("%1%2.jpg").arg(m_cfg.PortraitDir()).arg(c->characterID);
                list.append(c.get());
            } catch (const SkwError &e) {
                ShowUserMessage(QStringLiteral("an error occurred loading character %1: %2").arg(c->name, e.message()));
                if (onError)
                    onError(QStringLiteral("updateCharacterInfo"), e.message(), a.get(),
                            QStringLiteral("loading ") + c->name);
            }
        }
    }
    return list;
}

// Returns an empty string on success and otherwise the reason for the refusal. The checks come
// before the first change, so refused input leaves the accounts as they were. Name and ID must be
// new among the characters of all accounts, not just this one. A sheet that cannot be written is
// thrown as EFileError.
QString TAccounts::AddBlankCharacter(const QString &userName, const QString &characterName, qint32 characterID,
                                     const TAttributes &baseAttributes, const TScriptProvider &scripts)
{
    if (userName.trimmed().isEmpty())
        return QStringLiteral("account cannot be empty");
    if (characterName.trimmed().isEmpty())
        return QStringLiteral("character name cannot be empty");
    if (FindCharacterByName(characterName))
        return QStringLiteral("a character with this name already exists");
    if (FindCharacterByID(characterID))
        return QStringLiteral("a character with this ID already exists");

    TAccount *account = FindAccount(userName);
    if (!account)
        account = AddAccount(userName, QString(), false, true);
    TCharacter *character = account->AddCharacter(characterName, characterID);

    QString sheet = scripts.GetScript(QStringLiteral("blankCharacterSheet")).trimmed();
    // The name is escaped because it ends up inside XML, where a bare ampersand or angle bracket
    // would make the sheet unreadable. The other values are numbers and stamps or come from the
    // version data.
    const struct {
        const char *placeholder;
        QString value;
    } fills[] = {
        {"@@CHARNAME@@", characterName.toHtmlEscaped()},
        {"@@CHARID@@", QString::number(characterID)},
        {"@@VERSION@@", VersionString(QStringLiteral("FileVersion"))},
        {"@@DATETIME@@", FormatStamp(TDateTime::now())},
        {"@@INT@@", QString::number(baseAttributes.intelligence)},
        {"@@PER@@", QString::number(baseAttributes.perception)},
        {"@@WIL@@", QString::number(baseAttributes.willpower)},
        {"@@CHA@@", QString::number(baseAttributes.charisma)},
        {"@@MEM@@", QString::number(baseAttributes.memory)},
    };
    for (const auto &f : fills)
        sheet.replace(QLatin1String(f.placeholder), f.value);

    // The template declares UTF-8.
    const QByteArray bytes = sheet.toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no half-written sheet behind.
    QSaveFile file(character->sheetFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(character->sheetFile, file.errorString()));
    character->loadSkills();
    return QString();
}

// The update cycle.

QString TAccounts::StatusText(int code, const QString &name)
{
    const TStatusRow *row = statusRow(code);
    if (!row)
        return QString();
    const QString text = QString::fromLatin1(row->text);
    // The test avoids calling arg() on a text without a place marker, for which Qt prints a
    // warning. Code 6 with "Ann" gives "character Ann done".
    return text.contains(QLatin1String("%1")) ? text.arg(name) : text;
}

// An empty result means there is nothing to show, and ReportStatus then leaves the status bar
// alone. Code 13 with "bob" gives "login failed (bob)".
QString TAccounts::StatusBarText(int code, const QString &text)
{
    const TStatusRow *row = statusRow(code);
    if (!row || !row->barText)
        return QString();
    const QString bar = QString::fromLatin1(row->barText);
    return bar.contains(QLatin1String("%1")) ? bar.arg(text) : bar;
}

bool TAccounts::EndsStep(int code)
{
    const TStatusRow *row = statusRow(code);
    return row && row->endsStep;
}

// Yields 0 for an unknown code, which StatusCharacters takes as no mark.
char TAccounts::StatusCharacter(int code)
{
    const TStatusRow *row = statusRow(code);
    return row ? row->character : 0;
}

// Accounts without a mark are skipped, so a position in the result is not an account index.
QString TAccounts::StatusCharacters() const
{
    QString all;
    for (const auto &a : m_accounts) {
        if (a->statusCharacter)
            all += QLatin1Char(a->statusCharacter);
    }
    return all;
}

void TAccounts::connectionLog(const QString &text) const
{
    if (onConnectionLog)
        onConnectionLog(QStringLiteral("%1 %2").arg(ConnectionLogTime(), text));
}

// Every step of the cycle reports here. It updates the account's mark and text, writes the log,
// informs the callbacks and may restart the timer. The account may be null, as when it was deleted
// before its answer came.
void TAccounts::ReportStatus(int code, const QString &text, TAccount *account)
{
    QString name = text;
    bool isNumber = false;
    const qint64 number = text.toLongLong(&isNumber);
    // The text may be a character ID in digits, which is replaced by the name if the character is
    // known. Numbers up to 100 are left alone, since they are task numbers and not IDs.
    if (isNumber && qAbs(number) > 100) {
        if (const TCharacter *c = FindCharacterByID(qint32(number)))
            name = c->name;
    }
    const QString statusText = StatusText(code, name);

    // In Smart mode the first status that ends a step restarts the timer, even if other requests
    // are still open. The flag is cleared before the callback, so further closing statuses do not
    // start it a second time.
    if (m_timerStopped && m_cfg.UpdateMode == TUpdateMode::Smart && EndsStep(code)) {
        m_timerStopped = false;
        if (startUpdateTimer)
            startUpdateTimer();
        connectionLog(QStringLiteral("[*] timer re-enabled"));
    }
    // The status bar gets the text as passed in, while the log and onStatus get the resolved name.
    const QString barText = StatusBarText(code, text);
    if (!barText.isEmpty() && onStatusMessage)
        onStatusMessage(barText);
    const char character = StatusCharacter(code);
    // Code 16 means a similar request is still running, so the mark that one has set must stay.
    // The status text is replaced all the same.
    if (account && code != 16) {
        account->statusCharacter = character;
        if (onStatusCharacters)
            onStatusCharacters(StatusCharacters());
    }
    if (account)
        account->statusText = statusText;
    const QString userName = account ? account->userName : QString();
    connectionLog(QStringLiteral("[%1] %2 - %3").arg(character ? QString(QLatin1Char(character)) : QString(), userName, statusText));
    if (code == 13 && onInformation)
        onInformation(
            QStringLiteral("invalid login for account %1! enter correct details, or disable account").arg(userName));
    if (onStatus)
        onStatus(code, statusText, account, name);
}

bool TAccounts::ManualUpdate()
{
    connectionLog(QStringLiteral("[ ] manual update started"));
    // A forced update skips the scheduler, but UpdateAll still leaves out accounts whose cache has
    // not expired.
    return UpdateLoop(false);
}

// Returns true if at least one account was started. A timer tick goes on only if the scheduler
// allows an update; a forced one skips that question.
bool TAccounts::UpdateLoop(bool timerTick)
{
    if (m_cfg.UpdateMode == TUpdateMode::Safe) {
        // The person logs in through the safe-connect window; nothing else happens here.
        if (onSafeConnect)
            onSafeConnect();
        return false;
    }
    if (timerTick && !scheduler.AnyUpdateAllowed(*this))
        return false;
    connectionLog(timerTick ? QStringLiteral("[*] SMART update reports new data") : QStringLiteral("[*] forced update"));
    if (stopUpdateTimer)
        stopUpdateTimer();
    // Set before UpdateAll, because ReportStatus restarts the timer only while this flag is true,
    // and the statuses begin as soon as the first account starts.
    m_timerStopped = true;
    connectionLog(QStringLiteral("[*] timer disabled"));
    if (m_accounts.empty()) {
        if (onInformation)
            onInformation(QStringLiteral("no accounts specified"));
        return false;
    }
    const bool started = UpdateAll(timerTick);
    // With nothing started, no closing status will follow to restart the timer, so it is done
    // here.
    if (!started) {
        m_timerStopped = false;
        if (startUpdateTimer)
            startUpdateTimer();
        connectionLog(QStringLiteral("[*] timer re-enabled"));
    }
    return started;
}

bool TAccounts::UpdateAll(bool useScheduler)
{
    bool started = false;
    // Indexes: a status callback may not add accounts, but a started chain never removes one either.
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        TAccount &account = *m_accounts[i];
        // An account without characters is due at once, since only a list can tell which ones it
        // has. Otherwise one expired cache among its characters is enough.
        bool due = account.characters().empty();
        for (const auto &c : account.characters())
            due = due || c->CacheExpired();
        if (!due) {
            connectionLog(QStringLiteral("[*] %1: no reason for update: cache has not yet expired").arg(account.userName));
            continue;
        }
        if (!account.enabled || (useScheduler && !scheduler.IsUpdateAllowed(account)))
            continue;
        // Asks only if passwords are not stored and none was typed yet. A typed one is kept
        // enciphered in the account, so later updates do not ask again.
        if (!m_cfg.AskForPassword || !account.password.isEmpty()) {
            StartUpdate(account, false);
            started = true;
        } else if (onAskPassword) {
            // Cancelled: nothing started, so the update timer runs on and the next due time asks again.
            if (const std::optional<QString> typed = onAskPassword(account.userName)) {
                account.password = TSecure().Encipher(*typed);
                StartUpdate(account, false);
                started = true;
            }
        }
    }
    return started;
}

void TAccounts::StartUpdate(TAccount &account, bool trainingOnly)
{
    if (shuttingDown)
        return;
    ReportStatus(1, account.userName, &account);
    scheduler.MarkUpdated(account);
    // No character is chosen at this point, so the URL is built with ID 0 and the answer goes to
    // handleList.
    startWorker(account, trainingOnly ? kTrainingListTask : kListTask, trainingOnly, 0,
                CharacterXmlURL(servers, 0, trainingOnly, m_cfg.special.source));
}

QString TAccounts::characterURL(qint32 characterID, bool training) const
{
    return CharacterXmlURL(servers, characterID, training, m_cfg.special.source);
}

void TAccounts::startWorker(TAccount &account, int task, bool training, int retry, const QString &url)
{
    if (shuttingDown)
        return;
    // Carries copies of the user name and password, not the account, which may be deleted while
    // the request runs.
    const THTTPRequest request{account.userName, training, retry, task, url, account.password};
    // Counted before the start and taken back only after the answer was handled. If a sheet's
    // answer starts the training XML and the portrait, the count goes from 1 to 3 and then to 2,
    // so onUpdateFinished waits for both.
    ++m_pending;
    THTTPthread::Start(
        request, MakeHTTPSetup(m_cfg, servers), &m_receiver,
        [this](const THTTPResult &result) {
            HandleResult(result);
            // After the handler: the links it started keep the chain open.
            if (--m_pending == 0 && onUpdateFinished)
                onUpdateFinished();
        },
        [this, userName = account.userName](const QString &source, const QString &message, const QString &stage) {
            // The account is looked up when the error arrives; if it has been deleted meanwhile,
            // onError receives null.
            if (onError)
                onError(source, message, FindAccount(userName), stage);
        },
        registry ? *registry : ThreadList());
}

// Callers pass the answer as received, before it is stamped. List and reason answers are named
// after the account, so a new one replaces the last.
void TAccounts::writeDebug(const QString &fileName, const QByteArray &text) const
{
    if (!m_cfg.debugmode)
        return;
    QSaveFile file(m_cfg.DebugDir() + fileName);
    // A debugging aid only: a failure changes nothing.
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
}

void TAccounts::HandleResult(const THTTPResult &result)
{
    TAccount *found = FindAccount(result.key);
    // During shutdown an answer is only reported: nothing is parsed or stored, and no further
    // request begins.
    if (shuttingDown) {
        const TCharacter *c = found ? found->FindCharacterByID(result.task) : nullptr;
        ReportStatus(6,
                     c ? QStringLiteral("[%1] application is shutting down..").arg(c->name)
                       : QStringLiteral("[%1] application is shutting down..").arg(result.task),
                     found);
        return;
    }
    // The account was deleted while the request ran, so its answer is dropped.
    if (!found)
        return;
    TAccount &account = *found;
    // Null for the account tasks 1 to 3, and for a portrait, whose task is the negative ID.
    // Failures of those are therefore reported without a retry; the retries below serve sheets and
    // training XML.
    TCharacter *character = account.FindCharacterByID(result.task);
    const QString name = character ? character->name : QString();

    switch (result.status) {
    case THTTPthread::kDone:
        if (result.task == kTrainingListTask || result.task == kListTask) {
            handleList(account, result);
        } else if (result.task == kReasonTask) {
            writeDebug(QStringLiteral("report.%1.html").arg(account.userName), result.text);
            ReportStatus(9, classify(result.text), &account);
        } else if (result.task <= -101) {
            // A portrait has arrived. Its task is negated to get the ID back: -90000001 reports
            // character 90000001.
            if (onRefresh)
                onRefresh(&account);
            ReportStatus(5, QString::number(-result.task), &account);
        } else if (result.task >= 101) {
            handleDocument(account, result);
        }
        return;
    case THTTPthread::kReadTimeout:
    case THTTPthread::kBadBytes: {
        const bool timeout = result.status == THTTPthread::kReadTimeout;
        // With a limit of 3 the same URL is requested up to three more times. The failure after
        // that reports code 11 or 15, both of which end the step.
        if (character && character->retryCount < kMaxRetries) {
            ++character->retryCount;
            ReportStatus(14,
                         (timeout ? QStringLiteral("[%1] request timed out, retrying %2")
                                  : QStringLiteral("[%1] invalid character(s) in XML, retrying %2"))
                             .arg(name)
                             .arg(character->retryCount),
                         &account);
            startWorker(account, result.task, result.training, character->retryCount, result.url);
        } else {
            ReportStatus(timeout ? 11 : 15, QString::number(result.task), &account);
        }
        return;
    }
    case THTTPthread::kRefused:
        ReportStatus(16, QStringLiteral("[%1] %2").arg(name, result.url), &account);
        return;
    case THTTPthread::kHTTPError:
        ReportStatus(17, QStringLiteral("[%1] %2").arg(name, result.url), &account);
        return;
    case THTTPthread::kFailed: {
        // Takes the number behind the first '#': "socket error # 42" gives 42. Without a '#', or
        // with anything but digits after it, the number is -1, set explicitly because a failed
        // toInt returns 0.
        const qsizetype hash = result.error.indexOf(u'#');
        bool ok = false;
        int number = hash < 0 ? -1 : result.error.mid(hash + 1).trimmed().toInt(&ok);
        if (!ok)
            number = -1;
        const QString wording = messages ? messages->GetMsg(QStringLiteral("WINSOCK"), number) : QString();
        const QString text = QString::fromUtf8(result.text);
        if (character && character->retryCount < kMaxRetries) {
            ++character->retryCount;
            ReportStatus(14, QStringLiteral("[%1] exception, retrying %2").arg(name).arg(character->retryCount),
                         &account);
            startWorker(account, result.task, result.training, character->retryCount, result.url);
        } else if (character) {
            ReportStatus(10, QStringLiteral("%1, FATAL:max retries used. error[%2] %3").arg(text).arg(number).arg(wording),
                         &account);
        } else {
            ReportStatus(10,
                         QStringLiteral("%1, unable to retry:no character object. error[%2] %3")
                             .arg(text)
                             .arg(number)
                             .arg(wording),
                         &account);
        }
        return;
    }
    default:
        return;
    }
}

// Merges the downloaded list into the account, then starts the next link for its visible
// characters. Without a usable list the cause is reported instead.
void TAccounts::handleList(TAccount &account, const THTTPResult &result)
{
    ReportStatus(2, account.userName, &account);
    const bool isSheet = result.text.contains(kSheetTag);
    writeDebug(account.userName + (isSheet ? QStringLiteral(".xml") : QStringLiteral(".html")), result.text);

    QStringList lines;
    if (isSheet) {
        try {
            lines = TCharSheetProcessor(&m_database, &m_cfg).ListCharacters(result.text);
        } catch (const SkwError &) {
            // An unreadable list is classified below like any other unusable answer.
        }
    }
    QString firstName;
    bool anyLine = false;
    for (const QString &line : std::as_const(lines)) {
        // A line is "name=ID", split at the last equals sign so that a name may contain one. A
        // line without any gets ID -1 and is skipped, yet still counts as a line.
        const qsizetype eq = line.lastIndexOf(u'=');
        const QString name = line.first(qMax<qsizetype>(eq, 0));
        const qint32 id = eq < 0 ? -1 : line.mid(eq + 1).toInt();
        // The answer is itself the sheet of the character listed first, so its name is remembered
        // for the reuse below.
        if (!anyLine)
            firstName = name;
        anyLine = true;
        if (id < 0)
            continue;
        if (TCharacter *known = account.FindCharacterByID(id)) {
            known->namedByDownloadedList = true;
            continue;
        }
        // Reached only if the ID is unknown. A character of the same name takes over the new ID,
        // which keeps its data and avoids a second entry under that name.
        if (TCharacter *byName = account.FindCharacter(name)) {
            if (onAppLog)
                onAppLog(QStringLiteral("ParseCharacters: double data error: [%1<>%2] %3")
                             .arg(byName->characterID)
                             .arg(id)
                             .arg(name));
            byName->characterID = id;
            byName->namedByDownloadedList = true;
        } else if (TCharacter *added = account.AddCharacter(name, id)) {
            added->namedByDownloadedList = true;
        }
    }

    if (!anyLine) {
        if (result.text.contains(kLoginFormTag))
            ReportStatus(13, account.userName, &account);
        else
            ReportStatus(9, classify(result.text), &account);
    } else {
        // IDs, not pointers: the status callbacks run in between and may change the account.
        std::vector<qint32> ids;
        // Goes through the account's characters, not the downloaded lines, so visible ones missing
        // from the list are updated too.
        for (const auto &c : account.characters()) {
            if (c->visible)
                ids.push_back(c->characterID);
        }
        for (const qint32 id : ids) {
            TCharacter *c = account.FindCharacterByID(id);
            if (!c)
                continue;
            // A new list begins a new round, with the full number of retries for this character.
            c->retryCount = 0;
            if (c->name.compare(firstName, Qt::CaseInsensitive) == 0) {
                ReportStatus(18, QString::number(id), &account);
                // The answer at hand already holds this character's document, so a copy goes
                // straight to handleDocument and one download is saved. The task becomes the ID,
                // by which handleDocument finds the character.
                THTTPResult own = result;
                own.task = id;
                own.url = kInternalXML;
                handleDocument(account, own);
            } else {
                ReportStatus(result.training ? 20 : 19, QString::number(id), &account);
                startWorker(account, id, result.training, 0, characterURL(id, result.training));
            }
        }
    }
    // Still no character at all: one more page is requested, and HandleResult passes it to
    // classify for a reason. This follows even if an error was reported just above.
    if (account.characters().empty()) {
        ReportStatus(8, account.userName, &account);
        startWorker(account, kReasonTask, false, 0, SkillTreeURL(servers));
    }
}

// Works in two phases told apart by the reading flag: first stamp and store the document, then
// parse it. The flag decides how a failure is worded and which URL a retry uses.
void TAccounts::handleDocument(TAccount &account, const THTTPResult &result)
{
    const qint32 id = result.task;
    ReportStatus(3, QString::number(id), &account);
    TCharacter *character = account.FindCharacterByID(id);
    if (IsErrorAnswer(result.text)) {
        // The last good document stays, on disk and in memory; an invalid character counts as due,
        // so the next update asks again.
        if (character)
            character->valid = false;
        const QString name = character ? character->name : QString();
        ReportStatus(9, QStringLiteral("[%1] %2").arg(name, ErrorAnswerText(result.text)), &account);
        return;
    }
    // A working copy for the stamped text. The answer itself stays unchanged, so the debug file
    // shows what the server sent.
    QByteArray text = result.text;
    bool reading = false;
    try {
        TCharSheetProcessor stamp(&m_database, &m_cfg);
        stamp.LoadPathList(text);
        const QString manager = QStringLiteral("characterManager");
        stamp.SetRootValue(manager, QStringLiteral("Application"), VersionString(QStringLiteral("ProductName")));
        stamp.SetRootValue(manager, QStringLiteral("Version"), VersionString(QStringLiteral("FileVersion")));
        stamp.SetRootValue(manager, QStringLiteral("UpdateTime"), FormatStamp(TDateTime::now()));
        stamp.RebuildXML();
        text = stamp.GetXML();

        if (character) {
            // Sheet and training XML have separate files and fields: ID 90000001 gives
            // "90000001.xml" and "90000001.training.xml". The path is set again here because
            // handleList may have changed the ID.
            const QString file =
                account.xmlFolder + (result.training ? QStringLiteral("%1.training.xml") : QStringLiteral("%1.xml")).arg(id);
            (result.training ? character->trainingFile : character->sheetFile) = file;
            (result.training ? character->trainingText : character->sheetText) = text;
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
                throw EWriteFailed(QStringLiteral("unable to write XML file: %1%2.xml").arg(account.xmlFolder).arg(id));
            // A sheet leads to the training XML of the same character; a training document asks
            // for no other, or the chain would never end. The request goes out before parsing and
            // so does not depend on it.
            if (!result.training) {
                ReportStatus(20, character->name, &account);
                startWorker(account, id, true, 0, characterURL(id, true));
            }
            // The marker value lasts only until the next stored document, which replaces it with
            // -1.
            if (character->manualImplantExpiration.value() == TCharacter::kKeepManualImplants)
                character->manualImplantExpiration = TDateTime(-1);
        }

        reading = true;
        // Thrown after the flag is set, so a missing character is reported as a parsing error and
        // not as an XML one.
        if (!character)
            throw SkwError(QStringLiteral("no character with ID %1").arg(id));
        character->ParseSheetText(text, result.training);
        // One line per sheet, with the balance it reports.
        if (m_cfg.logging.characterCash && !result.training)
            character->iskHistory.append(historyLine(character->isk));
        if (m_cfg.logging.characterSP) {
            const QString last = character->spHistory.isEmpty() ? QString() : character->spHistory.last();
            const qint64 lastPoints = last.mid(last.indexOf(u'=') + 1).toLongLong();
            // While a skill is in training, a line is added only if the points have grown: after
            // "...=5000", a total of 5000 adds nothing and 5200 adds a line. The first line, and
            // any total without a skill in training, is always added.
            if (!(character->trainingSkill && !last.isEmpty() && character->totalSkillPoints <= lastPoints))
                character->spHistory.append(historyLine(character->totalSkillPoints));
        }
        // A portrait is fetched only if its file does not exist yet. In that case the refresh
        // waits until HandleResult receives it; otherwise it happens at once.
        if (!QFileInfo::exists(QStringLiteral("%1%2.jpg").arg(m_cfg.PortraitDir()).arg(id))) {
            ReportStatus(12, QString::number(id), &account);
            startWorker(account, -id, false, 0, PortraitURL(servers, id));
        } else if (onRefresh) {
            onRefresh(&account);
        }
        ReportStatus(6, QString::number(id), &account);
    } catch (const EWriteFailed &e) {
        if (onError)
            onError(QStringLiteral("TAccount"), e.message(), &account, QStringLiteral("THTTPData(2)"));
        ReportStatus(9, e.message(), &account);
    } catch (const std::exception &e) {
        const QString message = QString::fromStdString(e.what());
        if (onError)
            onError(QStringLiteral("TAccount"), message, &account,
                    reading ? QStringLiteral("THTTPData(1)") : QStringLiteral("THTTPData(2)"));
        THTTPResult again = result;
        // A document that could not be stamped or that came out of the list answer is requested
        // from the character's own URL. After a parsing error the URL it was downloaded from is
        // used again.
        if (!reading || again.url == kInternalXML)
            again.url = characterURL(id, result.training);
        retryAfterError(account, again, reading);
        if (!reading)
            writeDebug(QStringLiteral("error%1.xml").arg(FormatStamp(TDateTime::now())), result.text);
    }
}

// Draws on the same retryCount as the download failures in HandleResult, so both kinds together
// get three retries. Giving up reports code 9, which ends the step; a retry reports 14, which does
// not.
void TAccounts::retryAfterError(TAccount &account, const THTTPResult &result, bool reading)
{
    TCharacter *character = account.FindCharacterByID(result.task);
    if (!character) {
        ReportStatus(9,
                     reading ? QStringLiteral("error parsing character data; unassigned character object!")
                             : QStringLiteral("error processing XML data, unassigned character object!"),
                     &account);
        return;
    }
    if (character->retryCount >= kMaxRetries) {
        ReportStatus(9,
                     reading ? QStringLiteral("error parsing character data; max retries used!")
                             : QStringLiteral("error processing XML data, max retries used!"),
                     &account);
        return;
    }
    ++character->retryCount;
    ReportStatus(14,
                 (reading ? QStringLiteral("[%1] error parsing character data, retrying %2")
                          : QStringLiteral("[%1] unable to process XML data, retrying %2"))
                     .arg(character->name)
                     .arg(character->retryCount),
                 &account);
    startWorker(account, result.task, result.training, character->retryCount, result.url);
}
