/*
 * Checks the ship tree and the details shown for one ship. TShipTree::Build combines the ship
 * list, the exclusion rules, the market groups and an optional character into nodes, and Text
 * flattens them into indented lines that the tests compare whole. The fixture supplies a small
 * market and a pilot whose skills each test trains before building. Further tests cover the
 * property rows, the required skills and the training time, which has to agree with the steps that
 * are really put into the pilot's queue.
 */
#include "ships/shiptree.h"

#include "model/skillmath.h"
#include "util/textutil.h"

#include <gtest/gtest.h>

#include "../model/characterworld.h"

namespace {

// Groups: Frigates (61) under Ships (4, listed but not a ship group), Caldari (62) and Minmatar (63)
// under Frigates, Cruisers (70) whose parent line (71) comes later, and a plain top-level group.
const QStringList kMarket = {
    QStringLiteral("1\t4\t-\tShips\t2"),          QStringLiteral("2\t61\t4\tFrigates\t201"),
    QStringLiteral("3\t62\t61\tCaldari\t202"),    QStringLiteral("4\t63\t61\tMinmatar\t202"),
    QStringLiteral("5\t70\t71\tCruisers\t202"),   QStringLiteral("6\t71\t4\tLater Parent\t201"),
    QStringLiteral("7\t80\tnone\tSpecial\t299"),
};

// Each ship stands for one case. Bantam and Condor differ only in the level they need, so a pilot
// at level 2 separates them. Gnosis has no requirements and a race without a node of its own. Odd
// asks for level x, which no pilot meets in the tree. Lost names a group that is not in the market
// and so appears in no tree, and Test Hull falls to the exclusion rule of the fixture.
const char *kShips = R"(<ships>
  <type><typeName>Bantam</typeName><groupID>62</groupID><race>Caldari</race>
    <requiredSkills><requiredSkill1>Caldari Frigate</requiredSkill1><requiredSkill1Level>1</requiredSkill1Level></requiredSkills></type>
  <type><typeName>Condor</typeName><groupID>62</groupID><race>Caldari</race>
    <requiredSkills><requiredSkill1>Caldari Frigate</requiredSkill1><requiredSkill1Level>3</requiredSkill1Level></requiredSkills></type>
  <type><typeName>Rifter</typeName><groupID>63</groupID><race>Minmatar</race>
    <requiredSkills><requiredSkill1>Minmatar Frigate</requiredSkill1><requiredSkill1Level>1</requiredSkill1Level></requiredSkills></type>
  <type><typeName>Gnosis</typeName><groupID>61</groupID><race>Jove</race></type>
  <type><typeName>Caracal</typeName><groupID>70</groupID><race>Caldari</race>
    <requiredSkills><requiredSkill1>Caldari Cruiser</requiredSkill1><requiredSkill1Level>1</requiredSkill1Level></requiredSkills></type>
  <type><typeName>Odd</typeName><groupID>71</groupID><race>Caldari</race>
    <requiredSkills><requiredSkill1>Caldari Frigate</requiredSkill1><requiredSkill1Level>x</requiredSkill1Level></requiredSkills></type>
  <type><typeName>Lost</typeName><groupID>999</groupID></type>
  <type><typeName>Test Hull</typeName><groupID>61</groupID></type>
</ships>)";

// GoogleTest creates a new fixture for every test, so training and added rules do not leak from
// one to the next. Members are destroyed in reverse order, which means that the pilot goes before
// the world that created it.
class ShipTreeTest : public ::testing::Test {
protected:
    ShipTreeTest()
    {
        // The database has to be set before Load, which resolves the required skills. The check
        // below is an EXPECT because ASSERT macros return from the function and cannot be used in
        // a constructor.
        ships.SetDatabase(&CharacterWorld::database());
        EXPECT_TRUE(ships.Load(QByteArray(kShips)));
        master.excludes = {QStringLiteral("name=*test*")};
        modules.SetLines(kMarket);
        pilot = world.character(QStringLiteral("Pilot"), 1);
    }

    // Gives the pilot exactly the points at which the level begins. They depend on the rank of the
    // skill, hence the database lookup. A failed ASSERT leaves only this helper, not the calling
    // test.
    void train(const char *skill, int level)
    {
        const TBaseSkill *base = CharacterWorld::database().FindSkill(QString::fromLatin1(skill));
        ASSERT_NE(base, nullptr) << skill;
        pilot->SetSkillPoints(base->name, SkillPointsForLevel(level, base->rank));
    }

    // Builds a new tree each time and returns its text: one line per node, two spaces deeper per
    // level, with a newline after the last one. Without a character every ship is shown, whatever
    // the value of all.
    QString tree(const TCharacter *character, bool all, bool races)
    {
        TShipTree t;
        t.Build(ships, master, modules, character, {all, races});
        return t.Text();
    }

    CharacterWorld world;
    TShipList ships;
    TMasterProcessor master;
    TModuleList modules;
    std::unique_ptr<TCharacter> pilot;
};

// At Caldari Frigate 2 the pilot flies Bantam, which needs 1, but not Condor, which needs 3.
// Caldari Cruiser 1 adds Caracal. Rifter needs a skill that is not trained.
TEST_F(ShipTreeTest, BuildsAsTheTogglesAndTheCharacterSay)
{
    train("Caldari Frigate", 2);
    train("Caldari Cruiser", 1);
    struct Case {
        const char *what;
        bool character, all, races;
        const char *text;
    };
    // Groups come before ships, so Gnosis follows the subgroups of Frigates. A group hangs under
    // its parent only if the parent is already there: Cruisers names 71, which comes a line later,
    // and so lands at the top. Frigates lands there too, since its parent 4 is no ship group. The
    // second Caldari below Caldari is the race node inside the market group.
    const Case cases[] = {
        {"no character: every group, ships by group", false, false, false,
         "no character selected (showing all)\n"
         "  Frigates\n"
         "    Caldari\n      Bantam\n      Condor\n"
         "    Minmatar\n      Rifter\n"
         "    Gnosis\n"
         "  Cruisers\n    Caracal\n"
         "  Later Parent\n    Odd\n"
         "  Special\n"},
        {"all ships with race groups; Jove hangs under its group", true, true, true,
         "All Ships\n"
         "  Frigates\n"
         "    Caldari\n      Caldari\n        Bantam\n        Condor\n"
         "    Minmatar\n      Minmatar\n        Rifter\n"
         "    Gnosis\n"
         "  Cruisers\n    Caldari\n      Caracal\n"
         "  Later Parent\n    Caldari\n      Odd\n"
         "  Special\n"},
        {"what the character can fly; empty groups with a parent group go", true, false, false,
         "Ships Pilot can fly\n"
         "  Frigates\n"
         "    Caldari\n      Bantam\n"
         "    Gnosis\n"
         "  Cruisers\n    Caracal\n"
         "  Special\n"},
        {"flyable with race groups: race nodes are stepped over when marking", true, false, true,
         "Ships Pilot can fly\n"
         "  Frigates\n"
         "    Caldari\n      Caldari\n        Bantam\n"
         "    Gnosis\n"
         "  Cruisers\n    Caldari\n      Caracal\n"
         "  Special\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree(c.character ? pilot.get() : nullptr, c.all, c.races), QString::fromLatin1(c.text)) << c.what;
}

// Test Hull has no requirements either, so only the rule name=*test* keeps it out of these trees.
// Excluding Gnosis as well empties Frigates, and the branch goes.
TEST_F(ShipTreeTest, PrunesWholeBranchesAndKeepsTopGroups)
{
    // Flies nothing but the Jove hull without requirements, which sits directly under Frigates.
    EXPECT_EQ(tree(pilot.get(), false, false), QStringLiteral("Ships Pilot can fly\n"
                                                              "  Frigates\n"
                                                              "    Gnosis\n"
                                                              "  Special\n"));
    // Nothing at all: the top-level groups without content are removed too.
    master.excludes.append(QStringLiteral("name=gnosis"));
    // Special remains although it holds no ships, because its market line has no numeric parent.
    EXPECT_EQ(tree(pilot.get(), false, false), QStringLiteral("Ships Pilot can fly\n  Special\n"));
}

TEST_F(ShipTreeTest, NodesCarryShipsIconsAndGroups)
{
    TShipTree t;
    t.Build(ships, master, modules, nullptr, {true, true});
    const TShipTreeNode &root = t.root();
    ASSERT_NE(root.cat, nullptr);
    EXPECT_TRUE(root.cat->hasContent);
    const TShipTreeNode &frigates = *root.children.at(0);
    EXPECT_TRUE(frigates.bold);
    EXPECT_EQ(frigates.icon, TShipTreeNode::Icon::Group);
    ASSERT_NE(frigates.cat, nullptr);
    EXPECT_EQ(frigates.cat->groupID, 61);
    // The path is Frigates, then the market group Caldari, then the race node. Only the first two
    // carry group data; the race node has a null cat, so code that walks up the tree must not
    // assume one.
    const TShipTreeNode &raceNode = *frigates.children.at(0)->children.at(0);
    EXPECT_EQ(raceNode.icon, TShipTreeNode::Icon::Caldari);
    EXPECT_TRUE(raceNode.bold);
    EXPECT_EQ(raceNode.cat, nullptr);
    // The group keeps its race nodes by key, so ships of the same race share one node: Condor
    // joins Bantam here instead of opening a second Caldari.
    EXPECT_EQ(frigates.children.at(0)->cat->races.value(QStringLiteral("3")), &raceNode);
    const TShipTreeNode &bantam = *raceNode.children.at(0);
    // The node points to the ship inside the list, so the list has to outlive the tree and must
    // not be reloaded while the tree is in use.
    EXPECT_EQ(bantam.ship, ships.find(QStringLiteral("Bantam")));
    EXPECT_EQ(bantam.icon, TShipTreeNode::Icon::Caldari);
    EXPECT_FALSE(bantam.bold);
    const TShipTreeNode &special = *root.children.back();
    // A group without a numeric parent has no cat and is not bold, unlike Frigates, which also
    // sits at the top but names a parent.
    EXPECT_EQ(special.cat, nullptr);
    EXPECT_FALSE(special.bold);
    // Gnosis comes third, after the two subgroups. A race outside the known ones gets neither an
    // icon nor a race node, even with race groups switched on.
    EXPECT_EQ(frigates.children.at(2)->icon, TShipTreeNode::Icon::None); // Gnosis, Jove
}

// Runs the real data files through the tree. With all ships shown nothing is pruned, so the number
// of lines can be worked out exactly, and a ship whose group is missing from the market would make
// it too small.
TEST_F(ShipTreeTest, ShippedDataAtScale)
{
    TShipList all(&CharacterWorld::database());
    QByteArray text;
    ASSERT_TRUE(InflatePakFile(QStringLiteral(SKW_SOURCE_DIR "/data/ships.pak"), &text));
    ASSERT_TRUE(all.Load(text));
    TModuleList market;
    ASSERT_TRUE(market.LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/market.txt")));
    TMasterProcessor rules;
    ASSERT_TRUE(InflatePakFile(QStringLiteral(SKW_SOURCE_DIR "/data/master.pak"), &text));
    rules.Load(text);
    TShipTree t;
    t.Build(all, rules, market, nullptr, {true, false});
    // The text ends in a newline, which would otherwise add an empty string and make the count one
    // too high.
    const QStringList lines = t.Text().split(u'\n', Qt::SkipEmptyParts);
    qsizetype excluded = 0;
    for (qsizetype i = 0; i < all.count(); ++i)
        excluded += rules.IsExcluded(*all.at(i)) ? 1 : 0;
    // Root, 249 groups below "Ships", every ship that is not excluded.
    EXPECT_EQ(lines.size(), 1 + 249 + all.count() - excluded);
    EXPECT_GT(excluded, 0);
    EXPECT_FALSE(lines.contains(QStringLiteral("Ships")));
    // A beginner flies the rookie ships only, so most groups go.
    train("Caldari Frigate", 1);
    // The same tree object is built again, so Build has to drop the earlier nodes; leftovers from
    // several hundred ships would break the limit of 60 lines.
    t.Build(all, rules, market, pilot.get(), {false, true});
    EXPECT_TRUE(t.Text().contains(QStringLiteral(" Bantam\n")));
    EXPECT_LT(t.Text().count(u'\n'), 60);
}

TEST(ShipRows, PropertyRowsInOrderAndFormat)
{
    // The values are chosen for their formatting. CPU output is rounded to one decimal, 200.25 to
    // 200.3, and the later attributes to three, so 3.1234 becomes 3.123 and 0.00000224 becomes 0.
    // Large numbers get no grouping: mass stays 1480000.5.
    TShip ship;
    ship.race = TShip::kOtherRace;
    ship.hiSlots = 3;
    ship.setAttribute(QStringLiteral("powerOutput"), 39);
    ship.setAttribute(QStringLiteral("cpuOutput"), 200.25);
    ship.setAttribute(QStringLiteral("capacitorCapacity"), 615);
    ship.setAttribute(QStringLiteral("mass"), 1480000.5);
    // A resonance is the share of damage let through, and the row shows the share resisted: 1 -
    // 0.4 = 0.6, and 1 - 1 = 0 for the shield.
    ship.setAttribute(QStringLiteral("armorEmDamageResonance"), 0.4);
    ship.setAttribute(QStringLiteral("shieldEmDamageResonance"), 1);
    ship.setAttribute(QStringLiteral("agility"), 3.1234);
    ship.setAttribute(QStringLiteral("warpCapacitorNeed"), 0.00000224);
    ship.setAttribute(QStringLiteral("shipBonusAC"), 0);   // a bonus of 0: no row
    ship.setAttribute(QStringLiteral("shieldUniformity"), 0); // not a bonus: shown
    ship.setAttribute(QStringLiteral("shipBonusAF"), 5);   // listed twice
    ship.setAttribute(QStringLiteral("shipBonusCF"), -10);
    ship.basePrice = 300000;

    QStringList rows;
    for (const TShipRow &row : ShipPropertyRows(ship, NumberLocale::c()))
        rows << row.property + u'=' + row.value;
    // This is the marker for an attribute that was never set. The main rows print it as it is,
    // while a resonance row subtracts it from 1, and 1 + 2147483647 gives the 2147483648 in the
    // list below.
    const QString unset = QStringLiteral("-2147483647");
    const QStringList expected = {
        QStringLiteral("Race=Unknown"),
        QStringLiteral("High slots=3"),
        QStringLiteral("Medium slots=0"),
        QStringLiteral("Low slots=0"),
        QStringLiteral("Power output=39"),
        QStringLiteral("CPU output=200.3"),
        QStringLiteral("Shield capacity=") + unset,
        QStringLiteral("Armor HP=") + unset,
        QStringLiteral("Hull HP=") + unset,
        QStringLiteral("Drones m3=") + unset,
        QStringLiteral("Max Speed (m/s)=") + unset,
        QStringLiteral("Capacitor=615"),
        QStringLiteral("mass=1480000.5"),
        QStringLiteral("armorEmDamageResonance=0.6"),
        QStringLiteral("armorExplosiveDamageResonance=2147483648"),
        QStringLiteral("armorKineticDamageResonance=2147483648"),
        QStringLiteral("armorThermalDamageResonance=2147483648"),
        QStringLiteral("shieldEmDamageResonance=0"),
        QStringLiteral("shieldExplosiveDamageResonance=2147483648"),
        QStringLiteral("shieldKineticDamageResonance=2147483648"),
        QStringLiteral("shieldThermalDamageResonance=2147483648"),
        QStringLiteral("agility=3.123"),
        QStringLiteral("warpCapacitorNeed=0"),
        QStringLiteral("shieldUniformity=0"),
        QStringLiteral("shipBonusAF=5"),
        QStringLiteral("shipBonusAF=5"),
        QStringLiteral("shipBonusCF=-10"),
        QStringLiteral("basePrice=300000"),
    };
    EXPECT_EQ(rows, expected);

    // A new ship has no race at all, which drops the row. kOtherRace above is different: it keeps
    // the row and shows Unknown.
    TShip none;
    EXPECT_NE(ShipPropertyRows(none, NumberLocale::c()).first().property, QStringLiteral("Race"));
    NumberLocale comma;
    comma.decimal = u',';
    comma.thousands = u'.';
    // 1 - 0.55 = 0.45, printed with the comma of the given locale. The subtraction comes first, on
    // the number, and the separator is applied to the result.
    ship.setAttribute(QStringLiteral("armorEmDamageResonance"), 0.55);
    bool found = false;
    for (const TShipRow &row : ShipPropertyRows(ship, comma))
        found = found || (row.property == QLatin1String("armorEmDamageResonance") && row.value == QLatin1String("0,45"));
    EXPECT_TRUE(found);
}

TEST_F(ShipTreeTest, RequiredSkillsAgainstTheCharacter)
{
    train("Caldari Frigate", 2);
    TShipList list(&CharacterWorld::database());
    ASSERT_TRUE(list.Load(QByteArray(R"(<ships><type><typeName>T</typeName><requiredSkills>
        <requiredSkill1>Caldari Frigate</requiredSkill1><requiredSkill1Level>2</requiredSkill1Level>
        <requiredSkill2>Caldari Frigate</requiredSkill2><requiredSkill2Level>3</requiredSkill2Level>
        <requiredSkill3>Caldari Frigate</requiredSkill3><requiredSkill3Level>x</requiredSkill3Level>
        <requiredSkill4>Gunnery</requiredSkill4><requiredSkill4Level>x</requiredSkill4Level>
        <requiredSkill5>No Such Skill</requiredSkill5><requiredSkill5Level>1</requiredSkill5Level>
        </requiredSkills></type></ships>)")));
    const TShip &ship = *list.at(0);
    const QList<TRequiredSkillRow> rows = RequiredSkillRows(ship, pilot.get());
    ASSERT_EQ(rows.size(), 5);
    // The pilot has Caldari Frigate at 2, so level 2 is met and 3 is not. Level x counts as 0,
    // which 2 satisfies. Gunnery x fails all the same because the pilot has not trained Gunnery,
    // and an unknown skill is never met.
    const bool met[] = {true, false, true, false, false}; // a level that is no number counts as 0 here
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[i].met, met[i]) << i;
    EXPECT_EQ(rows[2].level, QStringLiteral("x"));
    EXPECT_EQ(rows[4].entry, nullptr);
    // ... but the tree's requirement test never meets it.
    EXPECT_FALSE(pilot->MeetsRequirements(QStringList{ship.requiredSkills.at(2)}));
    // Each text is the skill name, a blank and the level as written in the data, even if it is no
    // number. The fifth requirement is left out because its skill has no entry.
    EXPECT_EQ(RequiredSkillDropTexts(ship),
              QStringList({QStringLiteral("Caldari Frigate 2"), QStringLiteral("Caldari Frigate 3"),
                           QStringLiteral("Caldari Frigate x"), QStringLiteral("Gunnery x")}));
}

TEST_F(ShipTreeTest, TrainingTimeMatchesWhatTheQueueComputes)
{
    // Fixed attributes make the training speed the same on every run. The estimate is then
    // compared with the queue, not with a literal, so the test holds for other skill data as long
    // as both sides agree.
    pilot->baseAttributes = TAttributes{8, 8, 8, 8, 8};
    train("Spaceship Command", 1);
    TShipList list(&CharacterWorld::database());
    // Caldari Cruiser needs Spaceship Command 2 and Caldari Destroyer 3, which needs Caldari Frigate ...:
    // helpers come in.
    ASSERT_TRUE(list.Load(QByteArray(R"(<ships><type><typeName>Caracal</typeName><requiredSkills>
        <requiredSkill1>Caldari Cruiser</requiredSkill1><requiredSkill1Level>2</requiredSkill1Level>
        <requiredSkill2>Nothing Known</requiredSkill2><requiredSkill2Level>1</requiredSkill2Level>
        </requiredSkills></type></ships>)")));
    const TShip &ship = *list.at(0);
    const qint64 seconds = TrainingSecondsToFly(ship, *pilot);
    EXPECT_GT(seconds, 0);
    EXPECT_TRUE(pilot->queue.isEmpty()); // the estimate leaves the queue alone

    const int added = AddShipSkillsToQueue(ship, *pilot);
    // Levels 1 and 2 of Caldari Cruiser account for two steps, so more than two shows that
    // prerequisites were queued too. The return value counts every step added, helpers included.
    EXPECT_GT(added, 2); // Caldari Cruiser and its prerequisites as helpers
    EXPECT_EQ(added, pilot->queue.count());
    qint64 queued = 0;
    // A step with a negative time counts as nothing, so that it cannot lower the sum.
    for (qint64 s : pilot->queue.AllStepSeconds())
        queued += std::max<qint64>(s, 0);
    EXPECT_EQ(seconds, queued);
    // The wanted skill comes last at its wanted level, because a step can be trained only after
    // the steps it depends on.
    EXPECT_EQ(pilot->queue.at(pilot->queue.count() - 1)->skill->BaseName(), QStringLiteral("Caldari Cruiser"));
    EXPECT_EQ(pilot->queue.at(pilot->queue.count() - 1)->skill->toLevel, 2);

    // Trained: nothing left.
    for (qsizetype i = 0; i < pilot->queue.count(); ++i) {
        // Steps of one skill stand in rising order, so training them from front to back leaves
        // each skill at its highest queued level.
        const TSkill &s = *pilot->queue.at(i)->skill;
        train(s.BaseName().toLatin1().constData(), s.toLevel);
    }
    // The steps are still in the queue; the result is 0 because the pilot now has the skills.
    // Nothing Known adds no time either, so 0 seconds does not prove that every requirement is
    // met.
    EXPECT_EQ(TrainingSecondsToFly(ship, *pilot), 0);
}

} // namespace
