#pragma once

#include "model/attributes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TAccounts;
class TBaseSkillSet;
class TCFG;
class TCharacter;
class TScriptProvider;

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

private:
    const TCFG &m_cfg;
    const TBaseSkillSet &m_database;
    std::vector<std::unique_ptr<TAccount>> m_accounts;
};
