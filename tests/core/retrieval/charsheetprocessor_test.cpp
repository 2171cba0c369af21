/*
 * Feeds character sheets and training documents to TCharSheetProcessor and checks what becomes of
 * a TCharacter. The fixture's read() makes a new processor for every document, so whatever carries
 * over from one document to the next, such as the training skill, its history or the manual
 * implants, has to live outside the processor. Documents come from the world's stored sheets or
 * from the small builders here. Trouble shows in two ways: an exception for a document that can't
 * be used, or a line in world.messages for a record that is skipped while the rest is read.
 */
#include "retrieval/charsheetprocessor.h"

#include "model/baseskill.h"
#include "util/stamps.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringDecoder>

#include "../model/characterworld.h"

namespace {

// The ID is always Aria's, so a sheet for someone else needs it replaced afterwards. The body goes
// in as it stands and must already be well-formed XML in Latin-1.
QByteArray sheetWith(const QByteArray &characterBody, const QByteArray &name = "Aria Kestrel")
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<charactersheet><characters><character characterID=\"90000001\" name=\""
           + name + "\">" + characterBody + "</character></characters></charactersheet>";
}

QByteArray skill(const char *name, int typeID, int points, int flag = 7)
{
    // Each arg() fills the lowest marker still left, so the calls must stay in the order name,
    // type ID, flag, points. The level is always written as 0, yet 8000 points make Gunnery level
    // 3 in the tests below: the level follows from the points, not from this element.
    return QStringLiteral("<skill typeName=\"%1\" typeID=\"%2\"><groupID>255</groupID><flag>%3</flag><rank>1</rank>"
                          "<skillpoints>%4</skillpoints><level>0</level></skill>")
        .arg(QLatin1String(name))
        .arg(typeID)
        .arg(flag)
        .arg(points)
        .toLatin1();
}

// Gunnery III and Small Hybrid Turret in the sheet, then a training block for Gunnery IV.
QByteArray gunneryTrainingSheet()
{
    // Small Hybrid Turret stands directly before the training block, whose own skill element names
    // just a type ID; mixing the two up would lose the turret's points. The end is in GMT: with
    // the clock at noon in Amsterdam, 11:00 GMT, 21 hours remain.
    return sheetWith(
        "<attributes><perception>9</perception><willpower>6</willpower></attributes>"
        "<skills><skillGroup groupID=\"255\">" + skill("Gunnery", 3300, 8000) + skill("Small Hybrid Turret", 3301, 1414)
        + "</skillGroup></skills>"
          "<skillTraining><skill typeID=\"3300\" trainingStartTime=\"03/03/2008 08:00:00\" "
          "trainingEndTime=\"04/03/2008 08:00:00\"><characterID>90000001</characterID>"
          "<trainingToLevel>4</trainingToLevel></skill></skillTraining>");
}

class CharSheetProcessorTest : public ::testing::Test {
protected:
    void read(TCharacter &c, const QByteArray &xml, bool training = false)
    {
        TCharSheetProcessor(&world.database(), &world.cfg).ProcessCharacter(c, xml, training);
    }

    // Declared before aria, whose initializer uses it: members are built in this order and
    // destroyed in reverse.
    CharacterWorld world;
    std::unique_ptr<TCharacter> aria = world.character(QStringLiteral("Aria Kestrel"), 90000001);
};

TEST_F(CharSheetProcessorTest, sheet_fillsIdentityAttributesImplantsSkillsAndIsStamped)
{
    read(*aria, world.sheet("kestrel.xml"));
    EXPECT_EQ(aria->race, u"Caldari");
    EXPECT_EQ(aria->bloodline, u"Deteis");
    EXPECT_EQ(aria->gender, u"Female");
    EXPECT_EQ(aria->corporation, QStringLiteral("Soci\u00e9t\u00e9 Mini\u00e8re du Nord"));
    EXPECT_EQ(aria->isk, 12345678);
    EXPECT_EQ(aria->baseAttributes, (TAttributes{8, 6, 9, 5, 7}));
    // Memory is the last of the five values: the implant test further down finds 3 in
    // implants.memory from this same sheet.
    EXPECT_EQ(aria->implants, (TAttributes{0, 0, 4, 0, 3}));
    EXPECT_EQ(aria->sheetCacheTime, 3599000);
    EXPECT_EQ(aria->implantCacheTime, 7199000);
    EXPECT_EQ(aria->skills.count(), 5);
    EXPECT_EQ(aria->SkillLevel(QStringLiteral("Small Hybrid Turret")), 4);
    EXPECT_EQ(aria->SkillPointsOf(QStringLiteral("Caldari Frigate")), 16000);
    EXPECT_EQ(aria->TotalSkillPoints(), 8000 + 45255 + 1414 + 16000 + 250);
    EXPECT_EQ(aria->trainingSkill, nullptr);
    EXPECT_TRUE(world.messages.isEmpty()) << world.messages.join(u'|').toStdString();

    // Not passed through the program yet: stamped with now and written to the sheet file.
    EXPECT_EQ(aria->lastUpdate, TDateTime::fromLocal(CharacterWorld::noon()));
    const QByteArray stored = readFileBytes(aria->sheetFile);
    EXPECT_TRUE(stored.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(stored.contains("<UpdateTime>20080303120000</UpdateTime>"));
    EXPECT_TRUE(stored.contains("<ExternalSource>1</ExternalSource>"));
    // The accented e is the single byte E9, as the declared ISO-8859-1 wants; UTF-8 would take two
    // bytes.
    EXPECT_TRUE(stored.contains("Soci\xe9t\xe9"));

    // The stored copy carries its stamp: read as it is, not written again.
    world.clock.set(CharacterWorld::noon().addSecs(600));
    auto again = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    // Nothing exists under this path, so any write would show. The clock has moved on ten minutes,
    // so a new stamp would read 12:10 instead of 12:00.
    again->sheetFile = world.dir.filePath(QStringLiteral("other.xml"));
    read(*again, stored);
    EXPECT_FALSE(QFileInfo::exists(again->sheetFile));
    EXPECT_EQ(again->lastUpdate, TDateTime::fromLocal(CharacterWorld::noon()));
    EXPECT_EQ(again->TotalSkillPoints(), aria->TotalSkillPoints());
}

TEST_F(CharSheetProcessorTest, trainingDocument_setsTrainingSkillAndLocalEnd)
{
    auto tor = world.character(QStringLiteral("Tor Vorn"), 90000002);
    read(*tor, world.sheet("vorn.xml"));
    read(*tor, world.sheet("vorn.training.xml"), true);
    ASSERT_NE(tor->trainingSkill, nullptr);
    EXPECT_EQ(tor->trainingSkill->BaseName(), u"Caldari Frigate");
    EXPECT_EQ(tor->trainingSkill->fromLevel, 2);
    EXPECT_EQ(tor->trainingSkill->toLevel, 3);
    EXPECT_EQ(tor->trainingToLevel, 3);
    // The text keeps the GMT time of the document, while trainingEnd holds local time. TDateTime
    // counts in days, so the tolerance of 1e-8 below is under a millisecond.
    EXPECT_EQ(tor->trainingEndText, u"03/03/2008 14:30:00");
    // 14:30 GMT is 15:30 in Amsterdam in March.
    EXPECT_NEAR(tor->trainingEnd.value(), TDateTime::fromLocal(QDateTime(QDate(2008, 3, 3), QTime(15, 30))).value(), 1e-8);
    EXPECT_EQ(tor->trainingCacheTime, 899000);
    EXPECT_TRUE(QFileInfo::exists(tor->trainingFile));

    // The sheet again: flag 61 counts as training seen, so the training stays.
    read(*tor, world.sheet("vorn.xml"));
    ASSERT_NE(tor->trainingSkill, nullptr);
    EXPECT_EQ(tor->lastTrainingSkillName, u"Caldari Frigate");
    // A sheet with no sign of training clears it.
    read(*tor, sheetWith("<race>Minmatar</race>", "Tor Vorn").replace("90000001", "90000002"));
    // This sheet has neither skills nor a training block, so no flag 61 speaks for a running
    // training.
    EXPECT_EQ(tor->trainingSkill, nullptr);
}

TEST_F(CharSheetProcessorTest, anotherCharactersSheet_isRefusedBeforeAnythingIsSet)
{
    auto other = world.character(QStringLiteral("Someone Else"), 42);
    // The check of identity has to come before the first field is set and before the file is
    // written, or a refused sheet would leave Someone Else half changed.
    EXPECT_THROW(read(*other, world.sheet("kestrel.xml")), ESheetRefused);
    EXPECT_EQ(other->name, u"Someone Else");
    EXPECT_EQ(other->characterID, 42);
    EXPECT_TRUE(other->skills.isEmpty());
    EXPECT_TRUE(other->race.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other->sheetFile));
}

TEST_F(CharSheetProcessorTest, skillBeforeTrainingBlock_isHandedOverFirst)
{
    const QByteArray xml = gunneryTrainingSheet();
    read(*aria, xml);
    EXPECT_EQ(aria->SkillPointsOf(QStringLiteral("Small Hybrid Turret")), 1414);
    ASSERT_NE(aria->trainingSkill, nullptr);
    EXPECT_EQ(aria->trainingSkill->BaseName(), u"Gunnery");
}

TEST_F(CharSheetProcessorTest, trainingRecordOfAnotherCharacter_leavesTrainingUntouched)
{
    auto tor = world.character(QStringLiteral("Tor Vorn"), 90000002);
    read(*tor, world.sheet("vorn.xml"));
    read(*tor, world.sheet("vorn.training.xml"), true);
    const TDateTime end = tor->trainingEnd;
    // The end time is changed together with the ID; with the same 14:30 an accepted record would
    // go unnoticed.
    QByteArray foreign = world.sheet("vorn.training.xml");
    foreign.replace("<characterID>90000002</characterID>", "<characterID>777</characterID>")
        .replace("14:30:00", "18:00:00");
    read(*tor, foreign, true);
    // contains() on a string list compares whole entries, so the message must read exactly like
    // this. The record is reported, not thrown.
    EXPECT_TRUE(world.messages.contains(u"invalid character ID"));
    EXPECT_EQ(tor->trainingEnd, end);
}

TEST_F(CharSheetProcessorTest, implantRule_followsManualExpiration)
{
    const double now = TDateTime::fromLocal(CharacterWorld::noon()).value();
    // The expiration is in days. A time still ahead keeps the implants set by hand, a day behind
    // or -1 lets the sheet's in, and kKeepManualImplants keeps the manual ones too.
    const struct {
        double expiration;
        bool taken;
    } cases[] = {{-1, true}, {now + 1, false}, {now - 1, true}, {TCharacter::kKeepManualImplants, false}};
    for (const auto &c : cases) {
        auto a = world.character(QStringLiteral("Aria Kestrel"), 90000001);
        a->implants = TAttributes{1, 1, 1, 1, 1};
        a->manualImplantExpiration = TDateTime(c.expiration);
        read(*a, world.sheet("kestrel.xml"));
        // The sheet gives memory 3 and the manual set has 1 everywhere, so this one field tells
        // which won.
        EXPECT_EQ(a->implants.memory, c.taken ? 3 : 1) << c.expiration;
    }
}

TEST_F(CharSheetProcessorTest, balanceAndNumbers_takeTheirDefaults)
{
    // Fractions are cut towards zero, so -1500.50 gives -1500, not -1501. Text that is no number,
    // or overflows a double as 1e400 does, gives -2147483647; a finite number too large for qint64
    // is held at 9200000000000000000, a little under the type's limit.
    const struct {
        const char *balance;
        qint64 isk;
    } balances[] = {{"1234567.89", 1234567}, {"  250000  ", 250000}, {"lots", -2147483647},
                    {"-1500.50", -1500},     {"1e400", -2147483647}, {"99999999999999999999999", 9200000000000000000}};
    for (const auto &b : balances) {
        auto a = world.character(QStringLiteral("Aria Kestrel"), 90000001);
        read(*a, sheetWith(QByteArray("<balance>") + b.balance + "</balance>"));
        EXPECT_EQ(a->isk, b.isk) << b.balance;
    }

    read(*aria, sheetWith("<attributes><intelligence>seven</intelligence><memory>9999999999</memory></attributes>"
                          "<skills><skillGroup>" + skill("Gunnery", 3300, 8000)
                          + "<skill typeName=\"Navigation\" typeID=\"3449\"><skillpoints>lots</skillpoints></skill>"
                            "</skillGroup></skills>"));
    // An attribute falls back to -1 when it is no number or, like 9999999999, doesn't fit in 32
    // bits. Skill points fall back to 0 instead.
    EXPECT_EQ(aria->baseAttributes.intelligence, -1);
    EXPECT_EQ(aria->baseAttributes.memory, -1);
    EXPECT_EQ(aria->SkillPointsOf(QStringLiteral("Navigation")), 0);
}

TEST_F(CharSheetProcessorTest, listCharacters_givesNameIdLinesInOrder)
{
    // The entry without an ID is left out. The second aria kestrel differs only in case, so it
    // replaces the first one's ID with 5 but keeps its place and spelling.
    const QByteArray list = "<charactersheet><characters><character name=\"Aria Kestrel\" characterID=\"90000001\"/>"
                            "<character name=\"Tor Vorn\" characterID=\"90000002\"/>"
                            "<character name=\"No Id\"/><character name=\"aria kestrel\" characterID=\"5\"/>"
                            "</characters></charactersheet>";
    EXPECT_EQ(TCharSheetProcessor().ListCharacters(list),
              (QStringList{QStringLiteral("Aria Kestrel=5"), QStringLiteral("Tor Vorn=90000002")}));
}

TEST_F(CharSheetProcessorTest, edits_writeTheChangedSheet)
{
    TCharSheetProcessor edit(&world.database());
    // Editing needs a loaded document; before LoadPathList there is none to hold the skill.
    EXPECT_THROW(edit.SetSkillNumber(QStringLiteral("Gunnery"), QStringLiteral("level"), 4), ESheetAssertion);
    edit.LoadPathList(world.sheet("kestrel.xml"));
    EXPECT_EQ(edit.RootName(), u"charactersheet");
    // Gives the sheet a stamp of its own, so the read below takes 11:00 from it, noon less 3600
    // seconds, rather than the clock's time.
    edit.SetRootValue(QStringLiteral("characterManager"), QStringLiteral("UpdateTime"), QStringLiteral("20080303110000"));
    edit.SetSkillNumber(QStringLiteral("Gunnery"), QStringLiteral("skillpoints"), 45255);
    edit.DeleteSkill(QStringLiteral("Navigation"));
    const QString file = world.dir.filePath(QStringLiteral("edited.xml"));
    edit.SaveXML(file);
    EXPECT_EQ(readFileBytes(file), edit.GetXML());

    read(*aria, edit.GetXML());
    EXPECT_EQ(aria->SkillPointsOf(QStringLiteral("Gunnery")), 45255);
    EXPECT_EQ(aria->SkillLevel(QStringLiteral("Navigation")), -1);
    EXPECT_EQ(aria->lastUpdate, TDateTime::fromLocal(CharacterWorld::noon().addSecs(-3600)));
}

QByteArray billionLaughs()
{
    // Each of a1 to a11 holds ten references to the one before, so a11 stands for 10 to the power
    // of 11 copies of the 15 letters in a0. Expanding it would exhaust memory, so the document has
    // to be turned down first.
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a0 \"lollollollollol\">";
    for (int i = 1; i < 12; ++i)
        doc += QStringLiteral("<!ENTITY a%1 \"&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;\">").arg(i).arg(i - 1).toLatin1();
    return doc + "]><charactersheet><characters><character name=\"Aria Kestrel\"><race>&a11;</race></character>"
                 "</characters></charactersheet>";
}

QByteArray utf16Sheet()
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><charactersheet><characters>"
                                        "<character name=\"Aria Kestrel\"><race>Caldari \u00e9</race></character>"
                                        "</characters></charactersheet>");
    // FF FE marks little-endian UTF-16. The units below are copied in the machine's own byte
    // order, which matches this mark on a little-endian machine only; each takes two bytes.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

QByteArray deepDocument()
{
    // 40000 elements are opened here beyond the first three and none closed, so a reader that
    // calls itself for each level would run out of stack.
    QByteArray doc = "<charactersheet><characters><character name=\"Aria Kestrel\">";
    for (int i = 0; i < 20000; ++i)
        doc += "<characters><character>";
    return doc;
}

// Hostile documents give their result (or a refusal) at once; none may crash or hang.
TEST_F(CharSheetProcessorTest, hostileDocuments_giveTheirResultsQuickly)
{
    // Read means that no exception came; the other three match the exception types caught below.
    // Any other type isn't caught here and fails the test.
    enum Outcome { Read, Refused, Assertion, Convert };
    // A null race skips that check, as for the text of 8388608 letters. In the rows that throw,
    // race must still be empty. A well-formed document without a character is an assertion, not a
    // refusal, and so is Gunnery under type ID 1 instead of 3300.
    const struct {
        const char *what;
        QByteArray xml;
        Outcome outcome;
        const char *race;
    } cases[] = {
        {"empty", QByteArray(), Refused, ""},
        {"an HTML page", "<html><body><p>Temporarily Disabled<br></body></html>", Refused, ""},
        {"truncated", world.sheet("kestrel.xml").left(700), Refused, ""},
        {"no node at all", "<charactersheet/>", Assertion, ""},
        {"missing elements", sheetWith(""), Read, ""},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"X-NOPE\"?><charactersheet/>", Refused, ""},
        {"entity expansion", billionLaughs(), Refused, ""},
        {"UTF-16", utf16Sheet(), Read, "Caldari \xc3\xa9"},
        {"deep nesting", deepDocument(), Refused, ""},
        {"huge text", sheetWith("<race>" + QByteArray(8 << 20, 'x') + "</race>"), Read, nullptr},
        {"skill with another type ID", sheetWith("<skills><skillGroup>" + skill("Gunnery", 1, 1) + "</skillGroup></skills>"),
         Assertion, ""},
        {"impossible training end",
         sheetWith("<skillTraining><skill typeID=\"3300\" trainingEndTime=\"31/02/2008 25:00:00\">"
                   "<characterID>90000001</characterID><trainingToLevel>1</trainingToLevel></skill></skillTraining>"),
         Convert, ""},
    };
    for (const auto &c : cases) {
        auto a = world.character(QStringLiteral("Aria Kestrel"), 90000001);
        QElapsedTimer timer;
        timer.start();
        Outcome got = Read;
        try {
            read(*a, c.xml);
        } catch (const ESheetRefused &) {
            got = Refused;
        } catch (const ESheetAssertion &) {
            got = Assertion;
        } catch (const EConvertError &) {
            got = Convert;
        }
        EXPECT_EQ(got, c.outcome) << c.what;
        EXPECT_LT(timer.elapsed(), 5000) << c.what;
        EXPECT_EQ(a->name, u"Aria Kestrel") << c.what;
        if (c.race) {
            EXPECT_EQ(a->race, QString::fromUtf8(c.race)) << c.what;
        }
    }
}

TEST_F(CharSheetProcessorTest, unknownSkill_isReportedAndTheOthersRead)
{
    read(*aria, sheetWith("<skills><skillGroup>" + skill("Basket-Weaving", 99999, 500) + skill("Gunnery", 3300, 8000)
                          + "</skillGroup></skills>"));
    // The message shows the name after its symbols were blanked, so the hyphen has become a space.
    EXPECT_EQ(world.messages, QStringList{QStringLiteral("unknown skill in character XML: Basket Weaving")});
    EXPECT_EQ(aria->SkillLevel(QStringLiteral("Gunnery")), 3);
}

TEST_F(CharSheetProcessorTest, unknownSkill_isReportedOncePerRun)
{
    // These names differ from Basket-Weaving above, because a name once reported stays silent; the
    // later reads, by another processor and another character, add nothing.
    const QByteArray xml = sheetWith("<skills><skillGroup>" + skill("Rock-Polishing", 99998, 500)
                                     + skill("Cloud Herding", 99997, 250) + "</skillGroup></skills>");
    read(*aria, xml);
    read(*aria, xml);
    auto second = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    read(*second, xml);
    EXPECT_EQ(world.messages, (QStringList{QStringLiteral("unknown skill in character XML: Rock Polishing"),
                                           QStringLiteral("unknown skill in character XML: Cloud Herding")}));
}

// The cleaning blanks every symbol, so names with hyphens in the shipped database are found cleaned on
// both sides, or by their type ID.
TEST_F(CharSheetProcessorTest, namesWithSymbols_areFoundCleanedOrByTypeID)
{
    // The spellings differ in hyphens, case and runs of spaces and still meet the database's name.
    // Gunnery (renamed) matches no name and is found through 3300.
    const struct {
        const char *typeName;
        int typeID;
        const char *skill; // the database's name
    } cases[] = {
        {"Auto-Targeting Missiles", 3322, "Auto-Targeting Missiles"},
        {"Multi-thread Sequencing", 81367, "Multi-thread Sequencing"},
        {"Auto Targeting Missiles", 3322, "Auto-Targeting Missiles"},
        {"multi-thread   sequencing", 81367, "Multi-thread Sequencing"},
        {"Gunnery (renamed)", 3300, "Gunnery"},
    };
    for (const auto &c : cases) {
        auto a = world.character(QStringLiteral("Aria Kestrel"), 90000001);
        read(*a, sheetWith("<skills><skillGroup>" + skill(c.typeName, c.typeID, 8000) + "</skillGroup></skills>"));
        EXPECT_EQ(a->SkillPointsOf(QLatin1String(c.skill)), 8000) << c.typeName;
        // An equal total shows that the points were booked to one skill only.
        EXPECT_EQ(a->TotalSkillPoints(), 8000) << c.typeName;
    }
    EXPECT_TRUE(world.messages.isEmpty()) << world.messages.join(u'|').toStdString();

    // A training report names the skill by its type ID only.
    auto a = world.character(QStringLiteral("Aria Kestrel"), 90000001);
    read(*a, sheetWith("<attributes><perception>9</perception><willpower>6</willpower></attributes>"
                       "<skills><skillGroup>" + skill("Auto-Targeting Missiles", 3322, 4243)
                       + "</skillGroup></skills>"
                         "<skillTraining><skill typeID=\"3322\" trainingEndTime=\"04/03/2008 08:00:00\">"
                         "<characterID>90000001</characterID><trainingToLevel>3</trainingToLevel></skill>"
                         "</skillTraining>"));
    ASSERT_NE(a->trainingSkill, nullptr);
    EXPECT_EQ(a->trainingSkill->BaseName(), u"Auto-Targeting Missiles");
    EXPECT_TRUE(world.messages.isEmpty()) << world.messages.join(u'|').toStdString();
}

// The START line of a training is written once its target level and end are known: the live points
// lie within the step, never the points of another record or of level 1.
TEST_F(CharSheetProcessorTest, trainingReport_startLineHoldsTargetLevelAndLivePoints)
{
    const QByteArray gunneryInSheet = gunneryTrainingSheet();
    // Spaceship Command III -> IV after Caldari Frigate.
    const QByteArray nextTraining = world.sheet("vorn.training.xml")
                                        .replace("typeID=\"3330\"", "typeID=\"3327\"")
                                        .replace("<trainingToLevel>3<", "<trainingToLevel>4<")
                                        .replace("03/03/2008 14:30:00", "03/03/2008 20:00:00");
    // lines counts the training history after the last document: one START for a single training,
    // and three once a second training follows.
    const struct {
        const char *what;
        const char *name;
        qint32 id;
        QList<QPair<QByteArray, bool>> documents; // text, training flag
        const char *skill;
        int toLevel;
        qsizetype lines;
    } cases[] = {
        {"sheet, then training document", "Tor Vorn", 90000002,
         {{world.sheet("vorn.xml"), false}, {world.sheet("vorn.training.xml"), true}}, "Caldari Frigate", 3, 1},
        {"training block after another skill", "Aria Kestrel", 90000001, {{gunneryInSheet, false}}, "Gunnery", 4, 1},
        {"the next training", "Tor Vorn", 90000002,
         {{world.sheet("vorn.xml"), false}, {world.sheet("vorn.training.xml"), true}, {nextTraining, true}},
         "Spaceship Command", 4, 3},
    };
    for (const auto &c : cases) {
        auto ch = world.character(QLatin1String(c.name), c.id);
        for (const auto &[text, training] : c.documents)
            read(*ch, text, training);
        ASSERT_NE(ch->trainingSkill, nullptr) << c.what;
        const TSkill &s = *ch->trainingSkill;
        // The clock stands still, so this call gives the same number as the one written in the
        // history line.
        const qint64 live = ch->LiveTrainingPoints();
        EXPECT_GE(live, s.PointsForLevel(c.toLevel - 1)) << c.what;
        EXPECT_LT(live, s.PointsForLevel(c.toLevel)) << c.what;
        EXPECT_EQ(ch->trainingHistory.size(), c.lines) << c.what << ": " << ch->trainingHistory.join(u'|').toStdString();
        // value() gives an empty string when the history is too short, so a wrong count fails the
        // comparison without reading past the end.
        EXPECT_EQ(ch->trainingHistory.value(c.lines - 1),
                  QStringLiteral("20080303120000#%1#START#%2#%3").arg(QLatin1String(c.skill)).arg(live).arg(c.toLevel))
            << c.what;
    }
}

// Amsterdam goes to summer time on 30 March 2008 at 01:00 GMT.
TEST_F(CharSheetProcessorTest, trainingEndAfterAClockChange_isShownInSummerTimeWithTheSameSecondsLeft)
{
    // 23:30 is still winter time, 22:30 GMT. The training ends at 01:30 GMT, half an hour after
    // the change, which local clocks show as 03:30. Subtracting wall times would give four hours;
    // the true span is three.
    world.clock.set(QDateTime(QDate(2008, 3, 29), QTime(23, 30)));
    auto tor = world.character(QStringLiteral("Tor Vorn"), 90000002);
    read(*tor, world.sheet("vorn.xml"));
    QByteArray training = world.sheet("vorn.training.xml");
    read(*tor, training.replace("03/03/2008 14:30:00", "30/03/2008 01:30:00"), true);
    ASSERT_NE(tor->trainingSkill, nullptr);
    EXPECT_EQ(tor->trainingEnd.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")), u"30/03/2008 03:30:00");
    // 22:30 GMT to 01:30 GMT.
    EXPECT_EQ(tor->SecondsToTrainSkill(*tor->trainingSkill, 3), 3 * 3600);
    const TQueueDisplay rows = tor->queue.QueueRows({});
    ASSERT_FALSE(rows.rows.empty());
    EXPECT_EQ(rows.rows.front().note, u"Sunday 30 Mar, 03:30:00");
}

} // namespace
