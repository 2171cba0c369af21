#pragma once

#include "model/attributes.h"
#include "retrieval/updatescheduler.h"
#include "storage/serversettings.h"

#include <QObject>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TAccounts;
class TBaseSkillSet;
class TCFG;
class TCharacter;
class TMyThreadList;
class TScriptProvider;
class TmsgObj;
struct THTTPResult;

// One game account and its characters, which it owns. Main thread only.
class TAccount {
public:
    TAccount(TAccounts &owner, const QString &userName);
    ~TAccount();
    TAccount(const TAccount &) = delete;
    TAccount &operator=(const TAccount &) = delete;

    QString userName;
    QString password;   // enciphered (TSecure); empty when not stored
    bool enabled = true;
    bool madeBySafeConnect = false;
    QString clientPath;
    char statusCharacter = 0;
    QString statusText; // of the last status reported, e.g. "character Kaelen Vosk done"
    QString xmlFolder;

    TAccounts &owner() const { return m_owner; }
    const std::vector<std::unique_ptr<TCharacter>> &characters() const { return m_characters; }

    // A new visible character with that name and ID; its sheet and training file follow the ID.
    TCharacter *AddCharacter(const QString &name, qint32 characterID);
    // Letters compared without case.
    TCharacter *FindCharacter(const QString &name) const;
    TCharacter *FindCharacterByID(qint32 characterID) const;
    // The names of section "account." + user name, key "characters"; a name already present is skipped.
    // A character that fails shows "an error occurred adding character %s: %s" and is dropped.
    void LoadCharacters();
    // Marks deleted, erases its sections and deletes its files; the object stays until the next save.
    void DeleteCharacter(TCharacter &character);
    // False when a character could not be saved (reported to the error callback).
    bool SaveCharacters(bool anonymised);

    // The account's progress callback: "added character %s", "saved character %s".
    void Progress(const QString &text) const;

private:
    TAccounts &m_owner;
    std::vector<std::unique_ptr<TCharacter>> m_characters;
};

// The accounts, in order, keyed by user name (letters compared without case). Main thread only.
class TAccounts {
public:
    TAccounts(const TCFG &cfg, const TBaseSkillSet &database);
    ~TAccounts();
    TAccounts(const TAccounts &) = delete;
    TAccounts &operator=(const TAccounts &) = delete;

    using ErrorReport = std::function<void(const QString &source, const QString &message, TAccount *sender,
                                           const QString &context)>;
    ErrorReport onError;
    std::function<void(const QString &)> onProgress;
    std::function<void(const QString &)> onAppLog;
    bool shuttingDown = false;

    const TCFG &cfg() const { return m_cfg; }
    const TBaseSkillSet &database() const { return m_database; }

    qsizetype count() const { return qsizetype(m_accounts.size()); }
    TAccount *at(qsizetype i) const { return m_accounts[size_t(i)].get(); }
    qsizetype IndexOf(const TAccount *account) const;

    TAccount *AddAccount(const QString &userName, const QString &encipheredPassword, bool madeBySafeConnect,
                         bool enabled);
    TAccount *FindAccount(const QString &userName) const;
    TCharacter *FindCharacterByName(const QString &name) const;
    TCharacter *FindCharacterByID(qint32 characterID) const;
    // The balances of all visible characters.
    qint64 TotalBalance() const;

    // Section "accounts": existing accounts take the password and enabled flag, new ones are added
    // and their characters loaded.
    void LoadAccounts();
    // Every account is saved even after one failed; false when any character failed. `anonymised`
    // writes the incident form: no passwords, user names replaced by "account%d".
    bool SaveAccounts(bool anonymised);
    void DeleteAccount(const QString &userName);

    // The character list of the main window: each visible character's queue tidied, then the
    // visible, not deleted ones with their portrait file set. Errors are shown per character.
    QList<TCharacter *> PrepareCharacterList();

    // "Add a blank character": the refusal text, or empty when the character was added and its sheet
    // written from the "blankCharacterSheet" template.
    QString AddBlankCharacter(const QString &userName, const QString &characterName, qint32 characterID,
                              const TAttributes &baseAttributes, const TScriptProvider &scripts);

    // The update cycle. An account's update is a chain of workers (list, sheets, trainings,
    // portraits), each started from the result of the one before; every result arrives on the
    // interface thread through HandleResult, which never waits.

    TServerSettings servers;               // where the game site is
    const TmsgObj *messages = nullptr;     // the wording of group "WINSOCK"
    TMyThreadList *registry = nullptr;     // null: the process's registry
    TUpdateScheduler scheduler;

    // Status display, after this class has set the status character and written the log line:
    // (code, status text, account, character name or the text as given). Code 6 of the character
    // shown asks for a refresh of the character view.
    std::function<void(int, const QString &, TAccount *, const QString &)> onStatus;
    std::function<void(TAccount *)> onRefresh;               // portrait arrived, or already present
    std::function<void(const QString &)> onConnectionLog;    // whole lines, time first
    std::function<void(const QString &)> onStatusCharacters; // first status bar panel
    std::function<void(const QString &)> onStatusMessage;    // message panel of the status bar
    std::function<void(const QString &)> onInformation;      // the information dialog
    // The password dialog: the user name; the typed password in clear, or nothing when cancelled.
    std::function<std::optional<QString>(const QString &)> onAskPassword;
    // Safe update mode: the safe-connect window opens (modally) instead of an update.
    std::function<void()> onSafeConnect;
    std::function<void()> stopUpdateTimer;
    std::function<void()> startUpdateTimer;
    // No worker of any chain, retries included, is outstanding any more.
    std::function<void()> onUpdateFinished;

    // The update loop: a timer tick (`timerTick`, smart mode) or a forced update. True when an
    // account update was started. Safe mode opens the safe-connect window instead.
    bool UpdateLoop(bool timerTick);
    // "Retrieve Skill Data".
    bool ManualUpdate();
    // The due accounts; `useScheduler` asks the scheduler first. True when one was started; a
    // cancelled password dialog starts nothing.
    bool UpdateAll(bool useScheduler);
    void StartUpdate(TAccount &account, bool trainingOnly);
    void HandleResult(const THTTPResult &result);
    // The status handler: status text, status characters, message panel and connection-log line.
    void ReportStatus(int code, const QString &text, TAccount *account);

    // Workers of the update chains that have not reported yet.
    int PendingWorkers() const { return m_pending; }
    bool UpdateBusy() const { return m_pending > 0; }
    // The status characters of all accounts run together, in account order.
    QString StatusCharacters() const;

    static QString StatusText(int code, const QString &name);
    static QString StatusBarText(int code, const QString &text);
    static bool EndsStep(int code);
    static char StatusCharacter(int code);

private:
    void startWorker(TAccount &account, int task, bool training, int retry, const QString &url);
    void connectionLog(const QString &text) const;
    void handleList(TAccount &account, const THTTPResult &result);
    void handleDocument(TAccount &account, const THTTPResult &result);
    void retryAfterError(TAccount &account, const THTTPResult &result, bool reading);
    void writeDebug(const QString &fileName, const QByteArray &text) const;
    QString characterURL(qint32 characterID, bool training) const;

    const TCFG &m_cfg;
    const TBaseSkillSet &m_database;
    std::vector<std::unique_ptr<TAccount>> m_accounts;
    // The workers' receiver: results stop arriving once the accounts are gone.
    QObject m_receiver;
    int m_pending = 0;
    bool m_timerStopped = false;
};
