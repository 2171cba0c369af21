/*
 * Drives a TAccounts list through saving, loading, deleting and adding blank characters, and
 * checks the settings file and the character files it leaves. Each test builds its list from the
 * fixture's world and fills it with populate(), which writes the sheets to disk before the skills
 * are loaded from them. What was stored is then read back through a second list, through an INI
 * reader or as raw bytes, so a value held only in memory doesn't pass for a saved one.
 */
#include "retrieval/accounts.h"

#include "storage/inifile.h"
#include "storage/scriptprovider.h"
#include "storage/secure.h"

#include <QFileInfo>

#include "../model/characterworld.h"

namespace {

class AccountsTest : public ::testing::Test {
protected:
    // Two accounts: "pilot" with Aria (idle) and Tor (training), "alt" with nobody.
    void populate(TAccounts &accounts)
    {
        // The password goes in already enciphered, and the flags are madeBySafeConnect and
        // enabled, in that order, as the load test reads them back.
        TAccount *pilot = accounts.AddAccount(QStringLiteral("pilot"), TSecure().Encipher(kPassword), false, true);
        // Only the first row names std::tuple; the second is converted to its type, so both need
        // the same kinds of value. An empty last string means that no training file is written.
        for (const auto &[name, id, sheet, training] :
             {std::tuple{"Aria Kestrel", 90000001, "kestrel.xml", ""}, {"Tor Vorn", 90000002, "vorn.xml", "vorn.training.xml"}}) {
            TCharacter *c = pilot->AddCharacter(QLatin1String(name), id);
            writeFileBytes(c->sheetFile, world.sheet(sheet));
            if (*training)
                writeFileBytes(c->trainingFile, world.sheet(training));
            // Has to follow both writes, since the balances checked later come from these files.
            c->loadSkills();
        }
        accounts.AddAccount(QStringLiteral("alt"), QString(), true, false);
    }

    const QString kPassword = QStringLiteral("hunter2-secret");
    CharacterWorld world;
};

TEST_F(AccountsTest, saveAndLoad_roundTripsWithEncipheredPassword)
{
    {
        TAccounts accounts(world.cfg, world.database());
        populate(accounts);
        EXPECT_EQ(accounts.TotalBalance(), 12345678 + 250000);
        EXPECT_TRUE(accounts.SaveAccounts(false));
    }
    const QByteArray settings = readFileBytes(world.cfg.SettingsFile);
    EXPECT_FALSE(settings.contains(kPassword.toUtf8()));
    EXPECT_TRUE(settings.contains("characters=Aria Kestrel#Tor Vorn"));

    TAccounts loaded(world.cfg, world.database());
    loaded.LoadAccounts();
    ASSERT_EQ(loaded.count(), 2);
    // Account and character names are matched without regard to case.
    TAccount *pilot = loaded.FindAccount(QStringLiteral("PILOT"));
    ASSERT_NE(pilot, nullptr);
    EXPECT_TRUE(pilot->enabled);
    EXPECT_EQ(TSecure().Decipher(pilot->password), kPassword);
    EXPECT_TRUE(loaded.FindAccount(QStringLiteral("alt"))->madeBySafeConnect);
    EXPECT_FALSE(loaded.FindAccount(QStringLiteral("alt"))->enabled);

    TCharacter *tor = loaded.FindCharacterByName(QStringLiteral("tor vorn"));
    ASSERT_NE(tor, nullptr);
    EXPECT_EQ(loaded.FindCharacterByID(90000002), tor);
    ASSERT_NE(tor->trainingSkill, nullptr);
    EXPECT_EQ(loaded.TotalBalance(), 12345678 + 250000);
    // Hiding Tor takes his 250000 out of the total of 12595678 and leaves Aria alone in the
    // prepared list.
    tor->visible = false;
    EXPECT_EQ(loaded.TotalBalance(), 12345678);
    EXPECT_EQ(loaded.PrepareCharacterList().size(), 1);

    // Loading again adds nothing twice.
    loaded.LoadAccounts();
    // pilot was fetched before the second load, so loading has to keep the existing account
    // object.
    EXPECT_EQ(pilot->characters().size(), 2u);
}

TEST_F(AccountsTest, anonymisedSave_writesNoPasswordsOrNames)
{
    TAccounts accounts(world.cfg, world.database());
    populate(accounts);
    EXPECT_TRUE(accounts.SaveAccounts(true));
    const TIniFile ini = world.cfg.settings();
    // Accounts are numbered in list order, and both lose their flags and password: pilot and alt
    // have opposite flags, yet each is written as 0#0#.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("accounts")),
              (QStringList{QStringLiteral("account1=0#0#"), QStringLiteral("account2=0#0#")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("account.account1"), QStringLiteral("characters")),
              u"Aria Kestrel#Tor Vorn");
    EXPECT_EQ(ini.ReadString(QStringLiteral("character.Tor Vorn"), QStringLiteral("ISK")), u"0");
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("corpLink.Tor Vorn")));
}

TEST_F(AccountsTest, deleteAccount_removesSectionsAndFiles)
{
    TAccounts accounts(world.cfg, world.database());
    populate(accounts);
    accounts.SaveAccounts(false);
    TCharacter *tor = accounts.FindCharacterByName(QStringLiteral("Tor Vorn"));
    const QStringList files{tor->sheetFile, tor->trainingFile, tor->IskFile(), tor->SpFile(), tor->NotesFile()};
    for (const QString &f : files)
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();

    accounts.DeleteAccount(QStringLiteral("pilot"));
    EXPECT_EQ(accounts.count(), 1);
    for (const QString &f : files)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    // No save follows the deletion, so DeleteAccount itself has to bring the settings up to date.
    const TIniFile ini = world.cfg.settings();
    for (const char *section : {"character.Tor Vorn", "skillbooks.Tor Vorn", "account.pilot"})
        EXPECT_FALSE(ini.SectionExists(QLatin1String(section))) << section;
    EXPECT_EQ(ini.ReadString(QStringLiteral("accounts"), QStringLiteral("pilot"), QStringLiteral("gone")), u"gone");
}

TEST_F(AccountsTest, blankCharacter_refusesDuplicatesAndReadsTheTemplate)
{
    TAccounts accounts(world.cfg, world.database());
    populate(accounts);
    // The shipped template, from the plain source of scripts.bfs.
    const QString source = QString::fromUtf8(readFileBytes(QStringLiteral(SKW_SOURCE_DIR "/data/src/scripts.txt")));
    // 22 is the length of the marker line with its newline, so start is the first character of the
    // template; its text ends before the newline ahead of the next #: marker.
    const qsizetype start = source.indexOf(QStringLiteral("#:blankCharacterSheet\n")) + 22;
    TScriptProvider scripts;
    scripts.SetScript(QStringLiteral("blankCharacterSheet"), source.mid(start, source.indexOf(u"\n#:", start) - start));
    const TAttributes base{7, 8, 9, 6, 5};
    // Each refused row has one cause only, as ID 1 and the name New are free; an empty refusal
    // means the character was added.
    const struct {
        const char *user;
        const char *name;
        qint32 id;
        const char *refusal;
    } cases[] = {
        {"", "New", 1, "account cannot be empty"},
        {"pilot", " ", 1, "character name cannot be empty"},
        {"pilot", "aria kestrel", 1, "a character with this name already exists"},
        {"pilot", "New", 90000002, "a character with this ID already exists"},
        {"fresh", "New & Shiny", 123, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accounts.AddBlankCharacter(QLatin1String(c.user), QLatin1String(c.name), c.id, base, scripts),
                  QLatin1String(c.refusal))
            << c.name;

    TCharacter *shiny = accounts.FindCharacterByID(123);
    ASSERT_NE(shiny, nullptr);
    EXPECT_NE(accounts.FindAccount(QStringLiteral("fresh")), nullptr);
    EXPECT_EQ(shiny->baseAttributes, base);
    EXPECT_EQ(shiny->lastUpdate, TDateTime::fromLocal(CharacterWorld::noon()));
    EXPECT_TRUE(readFileBytes(shiny->sheetFile).contains("<Version>0.0.16.9</Version>"));
}

} // namespace
