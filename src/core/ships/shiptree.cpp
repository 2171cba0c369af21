/*
 * Builds the ship browser's tree from market groups and ships, and works out the detail rows,
 * required skills, training time and queue entries of a single ship. Build first places the groups
 * and registers them in m_catByGroup, then hangs the ships under them, and last cuts the groups
 * that hold nothing the character can fly. Nodes own their children; a node and its TcatObj point
 * at each other with raw pointers, and m_cats owns the TcatObj. The skill functions further down
 * do not touch the tree: they read a ship's requiredSkills and requiredSkillEntries by the same
 * index.
 */
#include "shiptree.h"

#include "model/character.h"
#include "model/queue.h"
#include "util/strings.h"
#include "util/textutil.h"

#include <algorithm>

// The returned pointer survives later calls to add on the same parent, since a growing vector
// moves the unique_ptrs and not the nodes. The child keeps `this` as its parent, so a node with
// children must stay at its address.
TShipTreeNode *TShipTreeNode::add(const QString &text)
{
    auto node = std::make_unique<TShipTreeNode>();
    node->caption = text;
    node->parent = this;
    children.push_back(std::move(node));
    return children.back().get();
}

TShipTreeNode::Icon RaceIcon(int race)
{
    switch (race) {
    case TShip::kAmarr:
        return TShipTreeNode::Icon::Amarr;
    case TShip::kGallente:
        return TShipTreeNode::Icon::Gallente;
    case TShip::kMinmatar:
        return TShipTreeNode::Icon::Minmatar;
    case TShip::kCaldari:
        return TShipTreeNode::Icon::Caldari;
    default:
        return TShipTreeNode::Icon::None;
    }
}

namespace {

// Lists a node before its children, so reading `out` backwards meets a whole subtree before its
// top node. Step 6 of Build relies on that.
void preorder(TShipTreeNode &node, std::vector<TShipTreeNode *> &out)
{
    out.push_back(&node);
    for (auto &child : node.children)
        preorder(*child, out);
}

// Matches by address and destroys the child with its whole subtree, so pointers into it must not
// be used afterwards.
void removeChild(TShipTreeNode &parent, const TShipTreeNode *child)
{
    auto &list = parent.children;
    list.erase(std::remove_if(list.begin(), list.end(), [child](const auto &n) { return n.get() == child; }),
               list.end());
}

void appendText(const TShipTreeNode &node, int depth, QString &out)
{
    out += QString(depth * 2, u' ') + node.caption + u'\n';
    for (const auto &child : node.children)
        appendText(*child, depth + 1, out);
}

} // namespace

// The former nodes are destroyed here, so node pointers kept from an earlier Build are invalid
// after the call.
void TShipTree::Build(const TShipList &ships, const TMasterProcessor &master, const TModuleList &modules,
                      const TCharacter *character, Options options)
{
    // 1.
    m_root.children.clear();
    m_catByGroup.clear();
    m_cats.clear();
    // The root's own TcatObj counts as filled from the start, so step 6 never removes the root and
    // can take out an empty group directly below it.
    m_rootCat = TcatObj{};
    m_rootCat.node = &m_root;
    m_rootCat.hasContent = true;
    m_root.cat = &m_rootCat;
    // 2.
    if (options.showAll)
        m_root.caption = QStringLiteral("All Ships");
    else if (character)
        m_root.caption = QStringLiteral("Ships %1 can fly").arg(character->name);
    else
        m_root.caption = QStringLiteral("no character selected (showing all)");

    // 3. A group nests under its parent only when the parent's line came first.
    for (const TMarketGroup &group : modules.ShipGroups()) {
        // A top-level group becomes a plain node without a TcatObj. It is not entered in
        // m_catByGroup, and pruning steps over it.
        if (group.topLevel) {
            m_root.add(group.name);
            continue;
        }
        // The lookup gives null for a parent that is not registered, and the group then goes
        // directly under the root.
        TcatObj *parent = m_catByGroup.value(QString::number(group.parentID));
        TShipTreeNode *node = (parent ? parent->node : &m_root)->add(group.name);
        node->bold = true;
        node->icon = TShipTreeNode::Icon::Group;
        auto cat = std::make_unique<TcatObj>();
        cat->groupID = group.groupID;
        cat->node = node;
        node->cat = cat.get();
        // The raw pointer has to be taken before the unique_ptr is moved into m_cats; it stays
        // valid afterwards, because the move does not relocate the object.
        m_catByGroup.insert(QString::number(group.groupID), cat.get());
        m_cats.push_back(std::move(cat));
    }

    // 4.
    const bool pruning = character && !options.showAll;
    for (qsizetype i = 0; i < ships.count(); ++i) {
        const TShip &ship = *ships.at(i);
        if (master.IsExcluded(ship))
            continue;
        if (pruning && !character->MeetsRequirements(ship.requiredSkills))
            continue;
        // A ship whose group has no TcatObj is left out of the tree.
        TcatObj *cat = m_catByGroup.value(QString::number(ship.groupID));
        if (!cat)
            continue;
        TShipTreeNode *place = cat->node;
        // A race node is made when the first ship of that race turns up in the group, so none is
        // ever empty and they stand in the order of the ships. Ships of kOtherRace or kNoRace hang
        // directly under the group.
        if (options.raceGroups && ship.race != TShip::kOtherRace && ship.race != TShip::kNoRace) {
            const QString key = QString::number(ship.race);
            place = cat->races.value(key);
            if (!place) {
                place = cat->node->add(RaceName(ship.race));
                place->bold = true;
                place->icon = RaceIcon(ship.race);
                cat->races.insert(key, place);
            }
        }
        TShipTreeNode *node = place->add(ship.name);
        // The node only refers to the ship, so the ship has to live as long as this tree is read.
        node->ship = &ship;
        node->icon = RaceIcon(ship.race);
        // 5. Nodes without a group (race sub-nodes) are stepped over.
        if (pruning) {
            // Marks the groups above the ship as filled. For a ship in group B inside group A, the
            // first one marks B and then A; the next ship in B stops at B.
            for (TShipTreeNode *up = node->parent; up && up != &m_root; up = up->parent) {
                if (!up->cat)
                    continue;
                // Whatever marked this group went on to its ancestors in the same walk, so nothing
                // is left to do above it.
                if (up->cat->hasContent)
                    break;
                up->cat->hasContent = true;
            }
        }
    }

    // 6. Last to first, so children are settled before their parents.
    if (pruning) {
        std::vector<TShipTreeNode *> nodes;
        preorder(m_root, nodes);
        // A removal invalidates only the node and its descendants, and in this order those have
        // all been visited.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            TShipTreeNode *node = *it;
            if (!node->cat || node->cat->hasContent)
                continue;
            TShipTreeNode *parent = node->parent;
            // An empty group under an empty parent is left alone, because it goes together with
            // the topmost empty one. With A filled, B empty inside A and C empty inside B, C is
            // skipped and removing B destroys both.
            if (!parent || !parent->cat || parent->cat->hasContent) {
                // This must come before removeChild, which destroys `node`. The TcatObj itself
                // lives on in m_cats.
                node->cat->node = nullptr;
                if (parent)
                    removeChild(*parent, node);
            }
        }
    }
}

QString TShipTree::Text() const
{
    QString out;
    appendText(m_root, 0, out);
    return out;
}

namespace {

// "0.#" and "0.###": at most that many decimals, no trailing zeros, a zero before the point.
QString formatZeroPattern(double value, int decimals, const NumberLocale &locale)
{
    // With a point as decimal mark, ".5" becomes "0.5" and "-.5" becomes "-0.5"; an empty text is
    // shown as "0".
    QString text = FormatFloatPattern(value, decimals, locale);
    if (text.isEmpty())
        return QStringLiteral("0");
    if (text.startsWith(locale.decimal))
        text.prepend(u'0');
    else if (text.startsWith(u'-') && text.size() > 1 && text.at(1) == locale.decimal)
        text.insert(1, u'0');
    return text;
}

} // namespace

// Rows are appended in display order, so moving a call moves its row. The runs of `named` are
// split where the treatment of zero changes.
QList<TShipRow> ShipPropertyRows(const TShip &ship, const NumberLocale &locale)
{
    QList<TShipRow> rows;
    auto one = [&](double v) { return formatZeroPattern(v, 1, locale); };
    auto three = [&](double v) { return formatZeroPattern(v, 3, locale); };
    // An attribute equal to kUnset gives no row. With `bonus` a value of 0 is left out too, while
    // an ordinary attribute of 0 still gets its row.
    auto whenSet = [&](const QString &caption, const char *attribute, bool bonus = false) {
        const double v = ship.attribute(QString::fromLatin1(attribute));
        if (v == TShip::kUnset || (bonus && v == 0))
            return;
        rows.append({caption, three(v)});
    };
    auto named = [&](std::initializer_list<const char *> names, bool bonus) {
        for (const char *n : names)
            whenSet(QString::fromLatin1(n), n, bonus);
    };

    if (ship.race != TShip::kNoRace)
        rows.append({QStringLiteral("Race"),
                     ship.race == TShip::kOtherRace ? QStringLiteral("Unknown") : RaceName(ship.race)});
    rows.append({QStringLiteral("High slots"), QString::number(ship.hiSlots)});
    rows.append({QStringLiteral("Medium slots"), QString::number(ship.medSlots)});
    rows.append({QStringLiteral("Low slots"), QString::number(ship.lowSlots)});
    // These rows skip the kUnset test, so they appear for every ship, with at most one decimal.
    const std::pair<const char *, const char *> always[] = {
        {"Power output", "powerOutput"},  {"CPU output", "cpuOutput"}, {"Shield capacity", "shieldCapacity"},
        {"Armor HP", "armorHP"},          {"Hull HP", "hp"},           {"Drones m3", "droneCapacity"},
        {"Max Speed (m/s)", "maxVelocity"}};
    for (const auto &[caption, attribute] : always)
        rows.append({QString::fromLatin1(caption), one(ship.attribute(QString::fromLatin1(attribute)))});
    whenSet(QStringLiteral("Capacitor"), "capacitorCapacity");
    named({"mass", "rechargeRate", "shieldCharge", "shieldRechargeRate", "launcherSlotsLeft", "turretSlotsLeft",
           "charge", "capacity", "maxLockedTargets", "techLevel", "scanResolution"},
          false);
    // Shown as 1 minus the stored value: 0.8 appears as 0.2, and 1 as 0.
    for (const char *n : {"armorEmDamageResonance", "armorExplosiveDamageResonance", "armorKineticDamageResonance",
                          "armorThermalDamageResonance", "shieldEmDamageResonance", "shieldExplosiveDamageResonance",
                          "shieldKineticDamageResonance", "shieldThermalDamageResonance"})
        rows.append({QString::fromLatin1(n), three(1 - ship.attribute(QString::fromLatin1(n)))});
    named({"maxTargetRange", "agility", "powerLoad", "powerToSpeed", "warpFactor", "cpuLoad", "hpToCapacity",
           "scanSpeed", "mainColor", "maxPassengers", "uniformity", "warpCapacitorNeed", "scanRadarStrength",
           "scanLadarStrength", "scanMagnetometricStrength", "scanGravimetricStrength", "propulsionGraphicID",
           "gfxBoosterID", "armorDamage"},
          false);
    named({"shipBonusAC"}, true);
    named({"shieldUniformity", "armorUniformity", "structureUniformity", "signatureRadius"}, false);
    named({"shipBonusAC2"}, true);
    named({"maxDirectionalVelocity", "minTargetVelDmgMultiplier"}, false);
    named({"shipBonusAB", "shipBonusAB2"}, true);
    named({"warpSpeedMultiplier"}, false);
    named({"shipBonusGB", "shipBonusGB2", "shipBonusCB", "shipBonus2CB", "shipBonusCB3", "shipBonusMB", "shipBonusMB2",
           "shipBonusCC", "shipBonusCC2", "eliteBonusLogistics1", "eliteBonusLogistics2", "shipBonusMC", "shipBonusMC2",
           "shipBonusGC", "shipBonusGC2", "eliteBonusHeavyGunship1", "eliteBonusHeavyGunship2", "shipBonusAF",
           "shipBonus2AF"},
          true);
    named({"shipScanResistance"}, false);
    named({"shipBonusAI", "shipBonusCI", "shipBonusGI", "shipBonusMI", "shipBonusAF", "shipBonusCF", "shipBonusGF",
           "shipBonus2AF", "shipBonusCF2", "shipBonusGF2"},
          true);
    // A price of 0 is treated like an unset one and gives no row.
    if (ship.basePrice != TShip::kUnsetPrice && ship.basePrice != 0)
        rows.append({QStringLiteral("basePrice"), three(double(ship.basePrice))});
    return rows;
}

// Skills without a database entry get a row too, with a null `entry`. Without a character `met`
// stays false in all rows.
QList<TRequiredSkillRow> RequiredSkillRows(const TShip &ship, const TCharacter *character)
{
    QList<TRequiredSkillRow> rows;
    for (qsizetype i = 0; i < ship.requiredSkills.size(); ++i) {
        const QString &line = ship.requiredSkills.at(i);
        TRequiredSkillRow row{NameOf(line), ValueOf(line), ship.requiredSkillEntries.value(i), false};
        if (character) {
            int level = 0;
            if (!ReadInteger(row.level, &level))
                level = 0;
            // FindSkill is asked as well, so a required level of 0 still needs the character to
            // have the skill.
            row.met = character->skills.FindSkill(row.skill) && character->skills.HasSkillAtLevel(row.skill, level);
        }
        rows.append(row);
    }
    return rows;
}

// "Gunnery=3" becomes "Gunnery 3", which AddShipSkillsToQueue hands to SplitDroppedText.
QStringList RequiredSkillDropTexts(const TShip &ship)
{
    QStringList texts;
    for (qsizetype i = 0; i < ship.requiredSkills.size(); ++i) {
        if (ship.requiredSkillEntries.value(i))
            texts.append(QString(ship.requiredSkills.at(i)).replace(u'=', u' '));
    }
    return texts;
}

// Plans the missing skills in a local queue and adds up its step times. A skill without a database
// entry or with an unreadable level is skipped and adds no time.
qint64 TrainingSecondsToFly(const TShip &ship, TCharacter &character)
{
    // A queue of its own over the character: its skills and attributes, not its queued steps.
    TQueue plan(character.database(), &character);
    for (qsizetype i = 0; i < ship.requiredSkills.size(); ++i) {
        int level = 0;
        if (!ship.requiredSkillEntries.value(i) || !ReadInteger(ValueOf(ship.requiredSkills.at(i)), &level))
            continue;
        const QString name = ship.requiredSkillEntries.at(i)->name;
        // An earlier AddToQueue may already have brought this skill in as a prerequisite of
        // another, so the plan is asked as well as the character.
        if (!character.skills.HasSkillAtLevel(name, level) && !plan.HasQueuedAtLevel(name, level))
            plan.AddToQueue(name, std::min(level, 5), -1);
    }
    plan.RebuildQueue();
    qint64 total = 0;
    for (const qint64 seconds : plan.AllStepSeconds()) {
        // One step without a computable time would make the sum misleading, so -1 is returned at
        // once instead of a partial total. An empty plan gives 0.
        if (seconds == -1)
            return -1;
        if (seconds > 0)
            total += seconds;
    }
    return total;
}

// Unlike TrainingSecondsToFly, this works on the character's own queue and passes on each drop
// text without first asking whether the skill is already trained.
int AddShipSkillsToQueue(const TShip &ship, TCharacter &character)
{
    const qsizetype before = character.queue.count();
    for (const QString &text : RequiredSkillDropTexts(ship)) {
        // Declared inside the loop, so a name or level from the previous text cannot carry over.
        QString name;
        int level = -1;
        character.queue.SplitDroppedText(text, &name, &level);
        character.queue.DropSkill(name, level, -1);
    }
    // The difference in length is returned and not the number of texts, because one drop can add
    // several steps.
    return int(character.queue.count() - before);
}
