/*
 * Checks how a character is stored, refreshed and updated, using a shared test world that supplies
 * settings, skill database and a controllable clock. Saving spreads a character over ini sections
 * and side files for history, notes and signature; loading reads the settings first and the
 * downloaded sheet afterwards, so the sheet wins where both hold a value. Many tests save with one
 * object and load with another, so nothing can carry over in memory. Time-dependent results rest
 * on the world's noon and on lastUpdate.
 */
#include "model/character.h"

#include "storage/inifile.h"
#include "util/stamps.h"

#include <QFileInfo>

#include "characterworld.h"

namespace {

class CharacterTest : public ::testing::Test {
protected:
    QString setting(const QString &section, const QString &key) const
    {
        return world.cfg.settings().ReadString(section, key, QStringLiteral("<none>"));
    }

    CharacterWorld world;
};

TEST_F(CharacterTest, emptySettings_giveTheDefaults)
{
    // The character starts without a name. Loading supplies it, as the signature path below shows,
    // while the sheet path uses the character ID, which is still -1.
    TCharacter c(QString(), world.cfg, &world.database());
    c.LoadFromSettings(QStringLiteral("Nobody"));
    EXPECT_EQ(c.characterID, -1);
    EXPECT_EQ(c.isk, -1);
    EXPECT_EQ(c.totalSkillPoints, -1);
    EXPECT_EQ(c.equipment, 30000);
    EXPECT_EQ(c.yieldConstant, 37500);
    EXPECT_EQ(c.standing, 0);
    EXPECT_EQ(c.clone, 0);
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.manualImplantExpiration.value(), -1);
    EXPECT_EQ(c.signatureScript, TCharacter::DefaultSignatureScript());
    EXPECT_EQ(c.signatureFile, world.cfg.SigDir() + QStringLiteral("Nobody.sig"));
    EXPECT_EQ(c.sheetFile, world.cfg.XMLDir() + QStringLiteral("-1.xml"));
}

TEST_F(CharacterTest, saveAndLoad_roundTripsSectionsAndSideFilesWithBackups)
{
    auto tor = world.character(QStringLiteral("Tor Vorn"), 90000002);
    writeFileBytes(tor->sheetFile, world.sheet("vorn.xml"));
    writeFileBytes(tor->trainingFile, world.sheet("vorn.training.xml"));
    tor->loadSkills();
    // This balance is larger than a signed 32-bit integer can hold, so any narrowing on the way to
    // the settings would show.
    tor->isk = 3000000000;
    tor->clone = 6400000;
    tor->implants = TAttributes{1, 2, 3, 4, 5};
    tor->iskHistory = QStringList{QStringLiteral("20080303110000=3000000000")};
    tor->spHistory = QStringList{QStringLiteral("20080303110000=12243")};
    // The second entry has only a blank as its priority; saving leaves it out, which is why it is
    // missing after the reload.
    tor->skillPriorities = QStringList{QStringLiteral("Navigation=high"), QStringLiteral("Gunnery= ")};
    tor->skillNotes.SetScript(QStringLiteral("character notes"), QStringLiteral("salvager"));
    tor->AddBook(QStringLiteral("Navigation"))->notes = QStringLiteral("buy in Jita");
    tor->queue.AddToQueue(QStringLiteral("Gunnery"), 2, -1);
    tor->SaveToSettings(false);

    const QString section = QStringLiteral("character.Tor Vorn");
    EXPECT_EQ(setting(section, QStringLiteral("ISK")), u"3000000000");
    EXPECT_EQ(setting(section, QStringLiteral("manualImplantExpiration")), u"0");
    // The key is the book's position and the skill name joined by "#", and the value holds the
    // notes.
    EXPECT_EQ(setting(QStringLiteral("SkillBooks.Tor Vorn"), QStringLiteral("0#Navigation")), u"buy in Jita");
    EXPECT_EQ(setting(QStringLiteral("skillprio.Tor Vorn"), QStringLiteral("Gunnery")), u"<none>");
    EXPECT_TRUE(world.cfg.settings().SectionExists(QStringLiteral("skillqueue.Tor Vorn")));
    const QByteArray sig = readFileBytes(world.cfg.SigDir() + QStringLiteral("Tor Vorn.sig"));
    EXPECT_TRUE(sig.startsWith("# Skillwright signature script file\r\ntextAlign=left\r\n"));
    // The notes are not stored as readable text, so the word must not appear in the file's bytes.
    EXPECT_FALSE(readFileBytes(tor->NotesFile()).contains("salvager"));

    // The second save keeps the first files as "~" copies.
    tor->iskHistory.append(QStringLiteral("20080303120000=2999999000"));
    tor->SaveToSettings(false);
    // The backup has the single line of the first save; the line appended since then is only in
    // the current file.
    EXPECT_EQ(readFileBytes(world.cfg.XMLDir() + QStringLiteral("Tor Vorn.~isk")), "20080303110000=3000000000\r\n");
    for (const char *backup : {"Tor Vorn.~sp", "Tor Vorn.~his"})
        EXPECT_TRUE(QFileInfo::exists(world.cfg.XMLDir() + QLatin1String(backup))) << backup;
    EXPECT_TRUE(QFileInfo::exists(world.cfg.NotesDir() + QStringLiteral("Tor Vorn.skills.~bfs")));

    TCharacter loaded(QString(), world.cfg, &world.database());
    loaded.LoadFromSettings(QStringLiteral("Tor Vorn"));
    EXPECT_EQ(loaded.characterID, 90000002);
    EXPECT_EQ(loaded.isk, 250000);   // the sheet, read after the settings, has the last word
    EXPECT_EQ(loaded.clone, 6400000);
    EXPECT_EQ(loaded.implants, (TAttributes{1, 2, 3, 4, 5}));
    EXPECT_EQ(loaded.signatureScript, TCharacter::DefaultSignatureScript());
    EXPECT_EQ(loaded.iskHistory, tor->iskHistory);
    EXPECT_EQ(loaded.spHistory, tor->spHistory);
    EXPECT_EQ(loaded.skillPriorities, QStringList{QStringLiteral("Navigation=high")});
    EXPECT_EQ(loaded.skillNotes.GetScript(QStringLiteral("character notes")), u"salvager\r\n");
    ASSERT_EQ(loaded.books.count(), 1);
    EXPECT_EQ(loaded.books.at(0)->notes, u"buy in Jita");
    // The settings above never name a training skill; it comes from the training file written next
    // to the sheet.
    ASSERT_NE(loaded.trainingSkill, nullptr);
    EXPECT_EQ(loaded.trainingSkill->BaseName(), u"Caldari Frigate");
    EXPECT_EQ(loaded.queue.count(), tor->queue.count());
}

TEST_F(CharacterTest, iskBalance_survivesSaveAndLoad)
{
    // The value -1 is also the default of a new character, and it must survive like any other
    // negative balance. No sheet is written for this character, so the loaded value can only come
    // from the settings.
    const struct {
        qint64 isk;
        const char *written;
    } cases[] = {{0, "0"}, {3000000000, "3000000000"}, {-1, "-1"}, {-1500, "-1500"}};
    for (const auto &c : cases) {
        TCharacter saved(QStringLiteral("Purse"), world.cfg, &world.database());
        saved.isk = c.isk;
        saved.SaveToSettings(false);
        EXPECT_EQ(setting(QStringLiteral("character.Purse"), QStringLiteral("ISK")), QLatin1String(c.written)) << c.isk;
        TCharacter loaded(QString(), world.cfg, &world.database());
        loaded.LoadFromSettings(QStringLiteral("Purse"));
        EXPECT_EQ(loaded.isk, c.isk);
    }
}

TEST_F(CharacterTest, implantExpiration_readsAndWritesItsSpecialValues)
{
    // "0", an empty value and "-1" all load as -1 and are saved as "0", so the stored text is
    // normalised. kKeepManualImplants keeps its own number in both directions, and anything else
    // here is a local time written as year, month, day, hour, minute and second.
    const struct {
        const char *stored;
        double value;
        const char *written;
    } cases[] = {
        {"0", -1, "0"}, {"", -1, "0"}, {"-1", -1, "0"}, {"-2147483647", TCharacter::kKeepManualImplants, "-2147483647"},
        {"20080304120000", TDateTime::fromLocal(QDateTime(QDate(2008, 3, 4), QTime(12, 0))).value(), "20080304120000"},
    };
    for (const auto &c : cases) {
        TIniFile ini = world.cfg.settings();
        ini.WriteString(QStringLiteral("character.Imp"), QStringLiteral("manualImplantExpiration"), QLatin1String(c.stored));
        TCharacter imp(QString(), world.cfg, &world.database());
        imp.LoadFromSettings(QStringLiteral("Imp"));
        EXPECT_NEAR(imp.manualImplantExpiration.value(), c.value, 1e-9) << c.stored;
        imp.SaveToSettings(false);
        EXPECT_EQ(setting(QStringLiteral("character.Imp"), QStringLiteral("manualImplantExpiration")),
                  QLatin1String(c.written))
            << c.stored;
    }
}

TEST_F(CharacterTest, trainingHistory_recordsSwitchesOnce)
{
    auto tor = world.character(QStringLiteral("Tor Vorn"), 90000002);
    // 8000 points are level 3 in Gunnery and 250 are level 1 in Navigation, so the START entries
    // below name the next levels, 4 and 2.
    tor->SetSkillPoints(QStringLiteral("Gunnery"), 8000);
    tor->SetSkillPoints(QStringLiteral("Navigation"), 250);
    tor->baseAttributes = TAttributes{8, 6, 9, 5, 7};
    tor->trainingEnd = TDateTime::fromLocal(CharacterWorld::noon().addDays(1));

    // The old skill and its points have to be saved before SetTrainingSkill replaces them, because
    // the history entry comes from comparing old and new.
    const auto readAndTrain = [&](const char *skillName) {
        // What the sheet reader does before each read.
        tor->lastTrainingSkillName = tor->trainingSkill ? tor->trainingSkill->BaseName() : QString();
        tor->lastTrainingPoints = tor->trainingSkill ? tor->LiveTrainingPoints() : 0;
        tor->SetTrainingSkill(QLatin1String(skillName));
    };
    // Starting gives one START, and reading the same skill again adds nothing. The switch closes
    // Gunnery and opens Navigation, and the empty name only closes Navigation, which makes four
    // entries.
    readAndTrain("Gunnery");
    readAndTrain("Gunnery");
    readAndTrain("Navigation");
    readAndTrain("");
    // Each entry is cut down to time, skill and kind, plus the level for a START. The fourth field
    // is left out of the comparison.
    QStringList kinds;
    for (const QString &line : std::as_const(tor->trainingHistory))
        kinds.append(line.section(u'#', 0, 2) + (line.contains(u"START") ? u'#' + line.section(u'#', 4) : QString()));
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("20080303120000#Gunnery#START#4"),
                                  QStringLiteral("20080303120000#Gunnery#END"),
                                  QStringLiteral("20080303120000#Navigation#START#2"),
                                  QStringLiteral("20080303120000#Navigation#END")}));
}

TEST_F(CharacterTest, cacheExpired_atItsBoundaries)
{
    auto aria = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    // The sheet file and its text are both set up, so that only the cache times and the valid flag
    // decide the cases below.
    writeFileBytes(aria->sheetFile, "<x/>");
    aria->sheetText = "<x/>";
    aria->lastUpdate = TDateTime::fromLocal(CharacterWorld::noon());
    // Cache times are in milliseconds and the delay is in seconds. 3600000 equals 3600 seconds,
    // which is still current, and one second more is expired. The shortest of the three times
    // decides, so a single 60000 is enough at 61 seconds, and -1 is due at once.
    const struct {
        qint32 sheet, training, implant;
        int secondsLater;
        bool valid;
        bool expired;
    } cases[] = {
        {3600000, 3600000, 3600000, 3600, true, false}, {3600000, 3600000, 3600000, 3601, true, true},
        {3600000, 60000, 3600000, 61, true, true},      {3600000, 3600000, 60000, 61, true, true},
        {-1, 3600000, 3600000, 0, true, true},
        // Refused by the site: due whatever the cache times say.
        {-1, 3600000, 3600000, 0, false, true},         {3600000, 3600000, 3600000, 60, false, true},
    };
    for (const auto &c : cases) {
        aria->sheetCacheTime = c.sheet;
        aria->trainingCacheTime = c.training;
        aria->implantCacheTime = c.implant;
        aria->valid = c.valid;
        world.clock.set(CharacterWorld::noon().addSecs(c.secondsLater));
        EXPECT_EQ(aria->CacheExpired(), c.expired) << c.sheet << " " << c.training << " " << c.implant << " +"
                                                  << c.secondsLater;
    }
    // The last case left all three cache times at an hour and the clock is back at noon, so the
    // empty text alone makes the character due.
    aria->valid = true;
    aria->sheetText.clear();
    world.clock.set(CharacterWorld::noon());
    EXPECT_TRUE(aria->CacheExpired());
}

TEST_F(CharacterTest, meetsRequirements_allAndAny)
{
    auto aria = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    aria->SetSkillPoints(QStringLiteral("Gunnery"), 8000);
    // An empty list meets "all" but not "any". Gunnery is at level 3, so "gunnery=2" holds in any
    // letter case, while a level that is not a number fails both ways.
    const struct {
        QStringList requirements;
        bool all, any;
    } cases[] = {
        {{}, true, false},
        {{QStringLiteral("Gunnery=3")}, true, true},
        {{QStringLiteral("Navigation=1"), QStringLiteral("gunnery=2")}, false, true},
        {{QStringLiteral("Gunnery=x")}, false, false},
    };
    for (const auto &c : cases) {
        // Starting from true shows that the call really writes false, instead of leaving the
        // variable untouched.
        bool any = true;
        EXPECT_EQ(aria->MeetsRequirements(c.requirements, &any), c.all) << c.requirements.join(u',').toStdString();
        EXPECT_EQ(any, c.any) << c.requirements.join(u',').toStdString();
    }
}

TEST_F(CharacterTest, books_skipUnknownNamesAndLeaveWhenTrained)
{
    auto aria = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    // The middle entry names a skill that the database does not have and is dropped, leaving two
    // books.
    aria->parseFavorites({QStringLiteral("0#Gunnery=first"), QStringLiteral("1#No Such Skill=x"),
                          QStringLiteral("2#Navigation=second")});
    ASSERT_EQ(aria->books.count(), 2);
    // 250 points bring Gunnery to level 1. A trained skill no longer needs its book, so pruning
    // removes it and leaves the Navigation entry.
    aria->SetSkillPoints(QStringLiteral("Gunnery"), 250);
    aria->PruneBooks();
    ASSERT_EQ(aria->books.count(), 1);
    EXPECT_EQ(aria->books.at(0)->notes, u"second");
}

TEST_F(CharacterTest, errorAnswer_onlyClearsValidAndMakesTheCharacterDue)
{
    auto aria = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    for (const char *answer : {"<eveapi><error>Not your Character</error></eveapi>", "<error>Access Denied</error>"}) {
        // The answer is not kept as sheet text, so the next check finds the character due and asks
        // again.
        aria->ParseSheetText(answer, false);
        EXPECT_FALSE(aria->valid) << answer;
        EXPECT_TRUE(aria->sheetText.isEmpty()) << answer;
        EXPECT_TRUE(aria->CacheExpired()) << answer;
    }
}

TEST_F(CharacterTest, implantsWindow_setsExpirationFromNextUpdate)
{
    auto aria = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    aria->lastUpdate = TDateTime::fromLocal(CharacterWorld::noon());
    aria->implantCacheTime = 3600000;
    // The next update is noon plus 3600000 milliseconds, so the expiration becomes 13:00 on the
    // same day.
    aria->ApplyImplantChoices(TAttributes{1, 0, 0, 0, 0}, true);
    EXPECT_EQ(FormatStamp(aria->manualImplantExpiration), u"20080303130000");
    // With the last update a day earlier, the next one would already have passed. The choice is
    // then marked to be kept instead of getting a time in the past, and the implants are applied
    // all the same.
    aria->lastUpdate = TDateTime::fromLocal(CharacterWorld::noon().addDays(-1));
    aria->ApplyImplantChoices(TAttributes{2, 0, 0, 0, 0}, true);
    EXPECT_EQ(aria->manualImplantExpiration.value(), TCharacter::kKeepManualImplants);
    EXPECT_EQ(aria->implants.intelligence, 2);
    EXPECT_EQ(TCharacter::ImplantChoiceText(9), u"none");
}

TEST(CharacterTexts, iskTotalAndCloneRows)
{
    // Digits are grouped in threes, also for negative amounts and for totals beyond 32 bits. Zero
    // gives an empty text, not "0".
    EXPECT_EQ(FormatIskTotal(3012345678), u"3,012,345,678");
    EXPECT_EQ(FormatIskTotal(-1500), u"-1,500");
    EXPECT_EQ(FormatIskTotal(0), u"");
    EXPECT_EQ(TCharacter::CloneGrades().size(), 16);
}

} // namespace
