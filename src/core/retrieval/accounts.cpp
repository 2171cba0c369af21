#include "accounts.h"

#include "model/character.h"
#include "storage/cfg.h"
#include "storage/inifile.h"
#include "storage/scriptprovider.h"
#include "util/errors.h"
#include "util/stamps.h"
#include "util/usermessage.h"
#include "util/versioninfo.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kAccountsSection = QStringLiteral("accounts");
const QString kCharactersKey = QStringLiteral("characters");
const QString kClientKey = QStringLiteral("EVE client");

QString accountSection(const QString &userName)
{
    return QStringLiteral("account.") + userName;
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

TCharacter *TAccount::AddCharacter(const QString &name, qint32 characterID)
{
    auto character = std::make_unique<TCharacter>(name, m_owner.cfg(), &m_owner.database(), this);
    character->characterID = characterID;
    character->sheetFile = QStringLiteral("%1%2.xml").arg(xmlFolder).arg(characterID);
    character->trainingFile = QStringLiteral("%1%2.training.xml").arg(xmlFolder).arg(characterID);
    m_characters.push_back(std::move(character));
    return m_characters.back().get();
}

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
    const QStringList names = ini.ReadString(accountSection(userName), kCharactersKey).split(u'#', Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (FindCharacter(name))
            continue;
        auto character = std::make_unique<TCharacter>(name, m_owner.cfg(), &m_owner.database(), this);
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

void TAccount::DeleteCharacter(TCharacter &character)
{
    character.MarkDeleted();
}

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

void TAccounts::LoadAccounts()
{
    const TIniFile ini = m_cfg.settings();
    for (const QString &line : ini.ReadSectionValues(kAccountsSection)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString userName = line.first(eq);
        const QString value = line.mid(eq + 1);
        const bool enabled = value.mid(0, 1) == u"1";
        const bool safe = value.mid(2, 1) == u"1";
        const QString password = m_cfg.AskForPassword ? QString() : value.mid(4, 99);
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

bool TAccounts::SaveAccounts(bool anonymised)
{
    bool ok = true;
    TIniFile ini = m_cfg.settings();
    for (size_t i = 0; i < m_accounts.size(); ++i) {
        TAccount &a = *m_accounts[i];
        ok = a.SaveCharacters(anonymised) && ok;

        QStringList names;
        for (const auto &c : a.characters()) {
            if (!c->deleted)
                names.append(c->name);
        }
        const QString key = anonymised ? QStringLiteral("account%1").arg(i + 1) : a.userName;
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
    return ok;
}

void TAccounts::DeleteAccount(const QString &userName)
{
    TAccount *account = FindAccount(userName);
    if (!account)
        return;
    for (const auto &c : account->characters())
        account->DeleteCharacter(*c);
    TIniFile ini = m_cfg.settings();
    ini.DeleteKey(kAccountsSection, account->userName);
    ini.EraseSection(accountSection(account->userName));
    m_accounts.erase(m_accounts.begin() + IndexOf(account));
}

QList<TCharacter *> TAccounts::PrepareCharacterList()
{
    QList<TCharacter *> list;
    for (const auto &a : m_accounts) {
        for (const auto &c : a->characters()) {
            if (!c->visible || c->deleted)
                continue;
            try {
                c->queue.TidyQueue();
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
    QSaveFile file(character->sheetFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(character->sheetFile, file.errorString()));
    character->loadSkills();
    return QString();
}
