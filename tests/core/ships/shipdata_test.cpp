/*
 * Follows ship data from its packed form to the objects the program uses. InflatePak and
 * InflatePakFile unpack zlib streams, TShipList reads the resulting ship XML, TMasterProcessor
 * reads the version and the rules that exclude ships, and TModuleList picks the ship groups out of
 * tab-separated market lines. Most cases feed small literals with deliberate damage, and one runs
 * the data files from the source tree through the same steps. Bad numbers mostly turn into marker
 * values such as -1 or kUnset, so a single bad field does not cost the whole ship.
 */
#include "ships/shipdata.h"

#include "model/baseskillset.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zlib.h>

#include "testsupport.h"

namespace {

// Wraps type elements in a document with version 7, so that a test spells out only the ships it is
// about.
QByteArray doc(const char *types)
{
    return QByteArray("<ships><system><version>7</version></system>") + types + "</ships>";
}

// Makes the packed input for the unpacking test. compressBound gives the worst-case length,
// compress then overwrites size with the length really used, and the final resize drops the unused
// zero bytes, which would otherwise count as bytes after the stream.
QByteArray deflate(const QByteArray &text)
{
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(text.constData()),
             uLong(text.size()));
    out.resize(qsizetype(size));
    return out;
}

TEST(ShipPak, InflatesOneWholeStreamOnly)
{
    const QByteArray text = doc("<type><typeName>Rifter</typeName></type>").repeated(200);
    const QByteArray packed = deflate(text);
    struct Case {
        const char *what;
        QByteArray bytes;
        bool ok;
    };
    // A zlib stream ends in a four-byte checksum. Chopping two bytes therefore leaves the
    // compressed data complete and damages only the check, which must still fail. One extra byte
    // after a good stream fails as well.
    const Case cases[] = {
        {"whole stream", packed, true},
        {"not zlib", text, false},
        {"cut short", packed.left(packed.size() / 2), false},
        {"without its checksum", packed.chopped(2), false},
        {"bytes after the stream", packed + "x", false},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : cases) {
        // The old content shows that a failed call empties the output instead of leaving earlier
        // data in it.
        QByteArray out("stale");
        EXPECT_EQ(InflatePak(c.bytes, &out), c.ok) << c.what;
        EXPECT_EQ(out, c.ok ? text : QByteArray()) << c.what;
    }
    QTemporaryDir dir;
    QByteArray out;
    EXPECT_FALSE(InflatePakFile(dir.filePath(QStringLiteral("missing.pak")), &out));
}

TEST(ShipReader, ReadsEveryFieldAndPathRule)
{
    // The list gets the skill database up front, because Load looks up each required skill by name
    // and stores the entry it finds.
    TShipList list(&ShippedSkills());
    ASSERT_TRUE(list.Load(doc(R"(
      <type><typeID>99</typeID></type>
      <type>
        <typeName>Bantam</typeName><typeID>582</typeID><groupID>61</groupID><race>Caldari</race>
        <description><![CDATA[First line.

Second paragraph.]]></description>
        <requiredSkills>
          <requiredSkill1>Caldari Frigate</requiredSkill1><requiredSkill1Level>1</requiredSkill1Level>
          <requiredSkill2Level>3</requiredSkill2Level><requiredSkill2>Navigation</requiredSkill2>
          <requiredSkill3>Gunnery</requiredSkill3><requiredSkill3Level>0</requiredSkill3Level>
          <requiredSkill4>Made Up Skill</requiredSkill4><requiredSkill4Level>two</requiredSkill4Level>
          <requiredSkill5> </requiredSkill5><requiredSkill5Level>2</requiredSkill5Level>
          <other>x</other>
        </requiredSkills>
        <bonus>
          <hiSlots>3</hiSlots><medSlots>four</medSlots><lowSlots>2</lowSlots>
          <hp>310</hp><powerOutput>3.5</powerOutput>
          <armorEmDamageResonance>0,4</armorEmDamageResonance><mass>1.2.3</mass><agility>fast</agility>
          <shipBonusCF>-10</shipBonusCF><basePrice>672620000000</basePrice><notAnAttribute>1</notAnAttribute>
        </bonus>
      </type>
      <type><typeName>Jove Thing</typeName><race>Jove</race><groupID>x</groupID>
        <bonus><basePrice>cheap</basePrice></bonus></type>
      <type><typeName>Plain</typeName><race>amarr</race></type>
      <type><typeName>No Race</typeName></type>)")));

    EXPECT_EQ(list.version, 7);
    // The positions used below depend on this count, so the test stops here if it differs.
    ASSERT_EQ(list.count(), 4); // the type before the first typeName is passed over
    const TShip &bantam = *list.at(0);
    EXPECT_EQ(bantam.name, QStringLiteral("Bantam"));
    EXPECT_EQ(bantam.typeID, 582);
    EXPECT_EQ(bantam.groupID, 61);
    EXPECT_EQ(bantam.race, TShip::kCaldari);
    EXPECT_EQ(bantam.description, QStringLiteral("First line.\n\nSecond paragraph."));
    // A level before its name adds nothing; level 0 and blank names neither; unknown skills stay.
    EXPECT_EQ(bantam.requiredSkills,
              QStringList({QStringLiteral("Caldari Frigate=1"), QStringLiteral("Made Up Skill=two")}));
    // The entries run parallel to requiredSkills. A name the database does not know keeps its
    // place with a null entry, so the indexes of both lists stay in step and users of an entry
    // have to check for null.
    ASSERT_EQ(bantam.requiredSkillEntries.size(), 2);
    ASSERT_NE(bantam.requiredSkillEntries[0], nullptr);
    EXPECT_EQ(bantam.requiredSkillEntries[0]->name, QStringLiteral("Caldari Frigate"));
    EXPECT_EQ(bantam.requiredSkillEntries[1], nullptr);
    EXPECT_EQ(bantam.hiSlots, 3);
    // A slot count that is no number gives -1, not kUnset as for attributes read as fractions.
    EXPECT_EQ(bantam.medSlots, -1);
    EXPECT_EQ(bantam.lowSlots, 2);
    EXPECT_EQ(bantam.attribute(QStringLiteral("hp")), 310);
    EXPECT_EQ(bantam.attribute(QStringLiteral("powerOutput")), -1); // whole: an integer or -1
    // The file has 0,4 here: a decimal comma is read like a point. 1.2.3 and plain words are
    // refused and leave the attribute at kUnset.
    EXPECT_DOUBLE_EQ(bantam.attribute(QStringLiteral("armorEmDamageResonance")), 0.4);
    EXPECT_EQ(bantam.attribute(QStringLiteral("mass")), TShip::kUnset);
    EXPECT_EQ(bantam.attribute(QStringLiteral("agility")), TShip::kUnset);
    EXPECT_EQ(bantam.attribute(QStringLiteral("shipBonusCF")), -10);
    // The file gives this name the value 1, but names outside the known attributes are not stored,
    // so asking for one looks the same as asking for a known attribute the file left out.
    EXPECT_EQ(bantam.attribute(QStringLiteral("notAnAttribute")), TShip::kUnset);
    EXPECT_EQ(bantam.attribute(QStringLiteral("capacitorCapacity")), TShip::kUnset);
    // This price is far above the 32-bit limit of 2147483647, so the field and the parsing both
    // need 64 bits.
    EXPECT_EQ(bantam.basePrice, 672620000000);

    const TShip &jove = *list.at(1);
    EXPECT_EQ(jove.race, TShip::kOtherRace);
    EXPECT_EQ(jove.groupID, -1);
    EXPECT_EQ(jove.basePrice, TShip::kUnsetPrice);
    EXPECT_EQ(jove.typeID, 0);
    EXPECT_EQ(list.at(2)->race, TShip::kOtherRace); // race names compared with case
    EXPECT_EQ(list.at(3)->race, TShip::kNoRace);

    // The search ignores case and returns the address of the ship held by the list, not a copy.
    EXPECT_EQ(list.find(QStringLiteral("bANTAM")), &bantam);
    EXPECT_EQ(list.find(QStringLiteral("Rifter")), nullptr);
}

TEST(ShipReader, FailsWithoutShipsAndKeepsShipsBeforeDamage)
{
    struct Case {
        const char *what;
        QByteArray text;
        qsizetype ships;
        int version;
    };
    // Load succeeds exactly when at least one ship was read. A readable document without ships
    // therefore fails, while one cut off in the second name still succeeds with the first ship.
    // The version stays -1 when it is missing or, like v2, is no number.
    const Case cases[] = {
        {"empty", QByteArray(), 0, -1},
        {"not XML", QByteArray("\x78\x9c\x01\x02 binary"), 0, -1},
        {"wrong document", QByteArray("<skillTree><skill><skillName>Gunnery</skillName></skill></skillTree>"), 0, -1},
        {"version only", QByteArray("<ships><system><version>v2</version></system></ships>"), 0, -1},
        {"damaged after one ship", QByteArray("<ships><type><typeName>Rifter</typeName></type><type><typeName>Sl"), 1,
         -1},
        {"a ship outside a type path", QByteArray("<ships><ship><typeName>Rifter</typeName></ship></ships>"), 0, -1},
    };
    for (const Case &c : cases) {
        TShipList list(&ShippedSkills());
        EXPECT_EQ(list.Load(c.text), c.ships > 0) << c.what;
        EXPECT_EQ(list.count(), c.ships) << c.what;
        EXPECT_EQ(list.version, c.version) << c.what;
    }
}

TEST(ShipReader, ReadsTheShippedData)
{
    QByteArray text;
    ASSERT_TRUE(InflatePakFile(QStringLiteral(SKW_SOURCE_DIR "/data/ships.pak"), &text));
    TShipList list(&ShippedSkills());
    ASSERT_TRUE(list.Load(text));
    EXPECT_EQ(list.count(), 394);
    EXPECT_GT(list.version, 0);
    for (qsizetype i = 0; i < list.count(); ++i) {
        const TShip &ship = *list.at(i);
        // The text and entry lists have equal length, so one index serves both. A null entry here
        // means that a ship names a skill the shipped skill data lacks.
        for (qsizetype k = 0; k < ship.requiredSkills.size(); ++k)
            EXPECT_NE(ship.requiredSkillEntries[k], nullptr) << ship.name.toStdString();
        EXPECT_NE(ship.groupID, 0) << ship.name.toStdString();
    }
    const TShip *rifter = list.find(QStringLiteral("Rifter"));
    ASSERT_NE(rifter, nullptr);
    EXPECT_EQ(rifter->race, TShip::kMinmatar);
    EXPECT_EQ(rifter->requiredSkills, QStringList(QStringLiteral("Minmatar Frigate=1")));
    ASSERT_TRUE(InflatePakFile(QStringLiteral(SKW_SOURCE_DIR "/data/master.pak"), &text));
    TMasterProcessor master;
    ASSERT_TRUE(master.Load(text));
    // The two data files belong together: replacing ships.pak without a master.pak of the same
    // version fails here.
    EXPECT_EQ(master.version, list.version);
    EXPECT_FALSE(master.excludes.isEmpty());
}

TEST(MasterData, ReadsVersionAndShipExclusionsOnly)
{
    // Only exclusions directly under master/ships count. The same elements below parser or modules
    // are passed over, although their inner tags are alike. Each child of exclude becomes one
    // key=pattern line, in document order.
    TMasterProcessor master;
    EXPECT_TRUE(master.Load(R"(<master><version>12</version>
        <parser><ships><exclude><name>*parsed*</name></exclude></ships></parser>
        <ships><exclude><name>*shuttle*</name><cat>frigate</cat></exclude><other>x</other></ships>
        <modules><exclude><name>y</name></exclude></modules></master>)"));
    EXPECT_EQ(master.version, 12);
    EXPECT_EQ(master.excludes, QStringList({QStringLiteral("name=*shuttle*"), QStringLiteral("cat=frigate")}));
    // A second Load on the same object starts afresh: the rules of the first document must not
    // survive, and a version that is no number gives -1 without making the load fail.
    EXPECT_TRUE(master.Load("<master><version>new</version></master>"));
    EXPECT_EQ(master.version, -1);
    EXPECT_TRUE(master.excludes.isEmpty());
}

TEST(MasterData, ExclusionRules)
{
    struct Case {
        QStringList rules;
        const char *ship;
        bool excluded;
    };
    // Rules run in order, and one match is enough to exclude. The name key makes the ship's name
    // the subject and cat makes it empty; any other key keeps the subject of the rule before. With
    // name=slasher, then size=*rift*, the first rule fails but leaves Rifter as subject, which
    // contains rift, so the ship is excluded. After cat=x the subject is empty and the same second
    // rule fails. Case is ignored, and without stars the whole subject must match.
    const Case cases[] = {
        {{"name=*shuttle*"}, "Caldari Shuttle", true},
        {{"name=*shuttle*"}, "SHUTTLEcraft", true},
        {{"name=*shuttle*"}, "Rifter", false},
        {{"name=rifter"}, "Rifter", true},
        {{"name=rifter"}, "Rifter II", false},
        {{"NAME=*Rift*"}, "rifter", true},
        {{"name=*"}, "Rifter", false},          // an empty rest never occurs
        {{"name=**"}, "Rifter", false},
        {{"name="}, "Rifter", false},           // equals the subject only
        {{"cat=*frig*"}, "Rifter", false},      // the category is never filled
        {{"cat="}, "Rifter", true},             // ... so it equals the empty pattern
        {{"size=rifter"}, "Rifter", false},     // the first rule's subject is empty
        {{"size="}, "Rifter", true},
        {{"name=slasher", "size=*rift*"}, "Rifter", true}, // other keys test the previous rule's subject
        {{"cat=x", "size=*rift*"}, "Rifter", false},
        {{"name=a", "name=b", "name=rifter"}, "Rifter", true},
        {{"norule"}, "Rifter", false},          // key empty, pattern the whole line
    };
    for (const Case &c : cases) {
        TMasterProcessor master;
        master.excludes = c.rules;
        TShip ship;
        ship.name = QString::fromLatin1(c.ship);
        EXPECT_EQ(master.IsExcluded(ship), c.excluded) << c.rules.join(u',').toStdString() << " / " << c.ship;
    }
}

TEST(MarketGroups, ShipGroupsFromLinesWithFiveFields)
{
    TModuleList modules;
    QTemporaryDir dir;
    EXPECT_FALSE(modules.LoadFromFile(dir.filePath(QStringLiteral("market.txt"))));
    const QString path = dir.filePath(QStringLiteral("market.txt"));
    writeFileBytes(path, "1\t4\t-\tShips\t2\r\n"
                         "2\t61\t4\tFrigates\t201\r\n"
                         "3\t62\t61\tCaldari\t202\r\n"
                         "4\t63\t61\tToo short\r\n"
                         "5\tx\t61\tNo ID\t202\n"
                         "6\t64\t\tTop\t299\textra\n"
                         "7\t65\t61\tAmmo\t102\n"
                         "8\t66\t61\tLong code\t2021\n");
    ASSERT_TRUE(modules.LoadFromFile(path));
    // Loading keeps all eight lines, including the unusable ones; the filtering happens in
    // ShipGroups.
    EXPECT_EQ(modules.lines().size(), 8);
    const QList<TMarketGroup> groups = modules.ShipGroups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].groupID, 61);
    EXPECT_FALSE(groups[0].topLevel);
    EXPECT_EQ(groups[0].parentID, 4);
    EXPECT_EQ(groups[0].name, QStringLiteral("Frigates"));
    EXPECT_EQ(groups[1].groupID, 62);
    EXPECT_EQ(groups[2].groupID, 64);
    // An empty parent field marks a top-level group. Group 61 is not one, although its parent 4 is
    // itself missing from the result.
    EXPECT_TRUE(groups[2].topLevel);
}

} // namespace
