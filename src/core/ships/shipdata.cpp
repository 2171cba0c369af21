/*
 * Inflates zlib-packed data and turns the documents into ships, exclusion rules and market groups.
 * Both document loaders receive their nodes from TPathParser::CollectNodes through a callback and
 * select them by path fragment and name. Ships are owned by TShipList, which finds them by a
 * case-folded name index; their skill entries are plain pointers into the skill database, so
 * ResolveSkills has to run after that database is replaced. Numbers that cannot be read become -1
 * or leave the field as it was, and loading goes on.
 */
#include "shipdata.h"

#include "model/baseskillset.h"
#include "retrieval/pathparser.h"
#include "util/strings.h"

#include <QFile>

#include <zlib.h>

namespace {

// These fragments are searched for anywhere in a node's path. The closing backslash keeps "types\"
// from matching "type\".
const QString kSystem = QStringLiteral("system\\");
const QString kType = QStringLiteral("type\\");
const QString kRequiredSkills = QStringLiteral("requiredSkills\\");
const QString kBonus = QStringLiteral("bonus\\");
const QString kRequiredSkill = QStringLiteral("requiredSkill");
const QString kLevel = QStringLiteral("Level");

int integerOr(const QString &text, int fallback)
{
    int value = 0;
    return ReadInteger(text, &value) ? value : fallback;
}

// "." or "," as the decimal point; more than one such mark, or anything else, is no number.
bool readDecimal(QString text, double *out)
{
    // Counting comes before the replacement: "0,25" is read as 0.25, while "1,234.5" has two marks
    // and is refused. On failure *out keeps its value.
    if (text.count(u'.') + text.count(u',') > 1)
        return false;
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        *out = value;
    return ok;
}

bool readPrice(const QString &text, qint64 *out)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok && !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace())
        *out = value;
    return ok;
}

// Index entries and lookups must both go through this key, or names that differ only in case would
// no longer meet.
QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

bool InflatePak(QByteArrayView compressed, QByteArray *text)
{
    text->clear();
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib declares the input pointer without const; inflate only reads through it, so the cast
    // does not lead to a write.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    char chunk[65536];
    int status = Z_OK;
    // Each round yields up to 64 KiB. A full chunk with no input left gets another round, because
    // inflate may still hold output; if it holds none, it returns Z_BUF_ERROR and the loop ends.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_OK || status == Z_STREAM_END)
            text->append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // No progress with input left over means the stream is cut short.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_BUF_ERROR;
    }
    // Z_STREAM_END comes only after zlib has checked the checksum at the end of the stream. Input
    // left over at that point means extra bytes, which also count as failure.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    // Has to run on success and failure alike, since it frees the state that inflateInit
    // allocated.
    inflateEnd(&stream);
    if (!whole)
        text->clear();
    return whole;
}

bool InflatePakFile(const QString &path, QByteArray *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return InflatePak(file.readAll(), text);
}

// Load builds its lookup of accepted names from this table, so a new Whole or Decimal name needs
// only an entry here. A new Integer name also needs its own branch in Load, where an Integer other
// than hiSlots and medSlots is stored as lowSlots.
const std::vector<TShipAttributeInfo> &ShipAttributeTable()
{
    static const std::vector<TShipAttributeInfo> table = [] {
        std::vector<TShipAttributeInfo> t;
        for (const char *name : {"hiSlots", "medSlots", "lowSlots"})
            t.push_back({name, TShipAttributeKind::Integer});
        for (const char *name : {"hp", "powerOutput", "cpuOutput", "shieldCapacity", "armorHP", "maxVelocity",
                                 "droneCapacity", "capacitorCapacity"})
            t.push_back({name, TShipAttributeKind::Whole});
        for (const char *name :
             {"rechargeRate", "shieldCharge", "shieldRechargeRate", "launcherSlotsLeft", "turretSlotsLeft", "charge",
              "techLevel", "capacity", "maxLockedTargets", "armorEmDamageResonance", "armorExplosiveDamageResonance",
              "armorKineticDamageResonance", "armorThermalDamageResonance", "shieldEmDamageResonance",
              "shieldExplosiveDamageResonance", "shieldKineticDamageResonance", "shieldThermalDamageResonance",
              "scanResolution", "maxTargetRange", "powerLoad", "powerToSpeed", "warpFactor", "cpuLoad", "hpToCapacity",
              "scanSpeed", "mainColor", "maxPassengers", "uniformity", "warpCapacitorNeed", "scanRadarStrength",
              "scanLadarStrength", "scanMagnetometricStrength", "scanGravimetricStrength", "propulsionGraphicID",
              "gfxBoosterID", "armorDamage", "shipBonusAC", "shieldUniformity", "armorUniformity",
              "structureUniformity", "signatureRadius", "shipBonusAC2", "maxDirectionalVelocity",
              "minTargetVelDmgMultiplier", "shipBonusAB", "shipBonusAB2", "warpSpeedMultiplier", "mass",
              "shipBonusGB", "shipBonusGB2", "shipBonusCB", "shipBonus2CB", "shipBonusCB3", "shipBonusMB",
              "shipBonusMB2", "shipBonusCC", "shipBonusCC2", "eliteBonusLogistics1", "eliteBonusLogistics2",
              "shipBonusMC", "shipBonusMC2", "shipBonusGC", "shipBonusGC2", "eliteBonusHeavyGunship1",
              "eliteBonusHeavyGunship2", "shipBonusAI", "shipBonusCI", "shipBonusGI", "shipBonusMI", "shipBonusAF",
              "shipBonus2AF", "shipBonusMF2", "shipBonusCF", "shipBonusCF2", "shipBonusGF", "shipBonusGF2",
              "shipScanResistance", "agility"})
            t.push_back({name, TShipAttributeKind::Decimal});
        return t;
    }();
    return table;
}

QString RaceName(int race)
{
    switch (race) {
    case TShip::kAmarr:
        return QStringLiteral("Amarr");
    case TShip::kGallente:
        return QStringLiteral("Gallente");
    case TShip::kMinmatar:
        return QStringLiteral("Minmatar");
    case TShip::kCaldari:
        return QStringLiteral("Caldari");
    case 4:
        return QStringLiteral("Jove");
    default:
        return QStringLiteral("unknown");
    }
}

// Destroys the ships, so pointers obtained from at or find must not be used afterwards. Load
// begins with this call and has the same effect.
void TShipList::Clear()
{
    m_ships.clear();
    m_byName.clear();
    version = -1;
}

const TShip *TShipList::find(const QString &name) const
{
    const auto it = m_byName.constFind(nameKey(name));
    return it == m_byName.constEnd() ? nullptr : at(*it);
}

void TShipList::ResolveSkills()
{
    for (const auto &ship : m_ships) {
        // Relies on both lists having the same length, which Load ensures by appending to them
        // together.
        for (qsizetype i = 0; i < ship->requiredSkills.size(); ++i)
            ship->requiredSkillEntries[i] = m_database ? m_database->FindSkill(NameOf(ship->requiredSkills.at(i))) : nullptr;
    }
}

bool TShipList::Load(QByteArrayView document)
{
    Clear();
    static const QHash<QString, TShipAttributeKind> kinds = [] {
        QHash<QString, TShipAttributeKind> k;
        for (const TShipAttributeInfo &a : ShipAttributeTable())
            k.insert(QString::fromLatin1(a.name), a.kind);
        return k;
    }();

    // The ship being filled, carried from one node to the next. A typeName node starts a ship and
    // later nodes go to it until the next typeName, so typeName has to come before the other
    // values of its ship.
    TShip *current = nullptr;
    QHash<QString, QString> pendingSkills;
    TPathParser::CollectNodes(document, [&](const QString &, const TElementNode &node) {
        const QString &path = node.path;
        const QString &name = node.name;
        const QString &value = node.value;
        // System nodes are dealt with first and never reach the ship branches, whatever else their
        // path contains.
        if (path.contains(kSystem)) {
            if (name == QLatin1String("version"))
                version = integerOr(value, -1);
            return;
        }
        if (!path.contains(kType))
            return;
        if (path.contains(kRequiredSkills)) {
            if (!current || !name.startsWith(kRequiredSkill))
                return;
            // The skill and its level arrive as two nodes, such as "requiredSkill1" and
            // "requiredSkill1Level". The first is only remembered here; the requirement is added
            // when the level arrives.
            if (!name.contains(kLevel)) {
                pendingSkills.insert(name, value);
                return;
            }
            // Cuts the five letters of "Level" to get the name the skill was stored under. A level
            // that comes before its skill finds nothing and is dropped below.
            const QString skill = pendingSkills.value(name.left(name.size() - 5)).trimmed();
            const QString level = value.trimmed();
            if (skill.isEmpty() || level.isEmpty() || level == QLatin1String("0"))
                return;
            current->requiredSkills.append(skill + u'=' + level);
            current->requiredSkillEntries.append(m_database ? m_database->FindSkill(skill) : nullptr);
            return;
        }
        if (name == QLatin1String("typeName")) {
            auto ship = std::make_unique<TShip>();
            ship->name = value;
            // The pointer stays valid after the move and while the vector grows, because the ship
            // itself stays at its place on the heap.
            current = ship.get();
            // count() is the index this ship is about to get, so this must precede the push_back:
            // with two ships stored, the third is entered as 2. A later ship of the same name is
            // kept in the list but not indexed.
            if (!m_byName.contains(nameKey(value)))
                m_byName.insert(nameKey(value), count());
            m_ships.push_back(std::move(ship));
            // Otherwise a level of this ship could pair with a skill name left over from the
            // previous one.
            pendingSkills.clear();
            return;
        }
        if (!current)
            return;
        if (name == QLatin1String("typeID")) {
            current->typeID = integerOr(value, -1);
        } else if (name == QLatin1String("groupID")) {
            current->groupID = integerOr(value, -1);
        } else if (name == QLatin1String("race")) {
            // The position in this list is the stored race number, so the order must match kAmarr
            // to kCaldari. The comparison is case-sensitive, and any other text gives kOtherRace.
            static const QStringList races = {QStringLiteral("Amarr"), QStringLiteral("Gallente"),
                                              QStringLiteral("Minmatar"), QStringLiteral("Caldari")};
            const qsizetype race = races.indexOf(value);
            current->race = race < 0 ? TShip::kOtherRace : int(race);
        } else if (name == QLatin1String("description")) {
            current->description = value;
        } else if (path.contains(kBonus)) {
            if (name == QLatin1String("basePrice")) {
                // The result can be ignored: an unreadable price leaves basePrice unchanged, which
                // is kUnsetPrice if none was read before.
                readPrice(value, &current->basePrice);
                return;
            }
            const auto kind = kinds.constFind(name);
            if (kind == kinds.constEnd())
                return;
            // Integer and Whole values that cannot be read are stored as -1, whereas an unreadable
            // Decimal is not stored at all. Code that tests for kUnset therefore does not catch a
            // bad Integer or Whole value.
            switch (*kind) {
            case TShipAttributeKind::Integer: {
                const int n = integerOr(value, -1);
                if (name == QLatin1String("hiSlots"))
                    current->hiSlots = n;
                else if (name == QLatin1String("medSlots"))
                    current->medSlots = n;
                else
                    current->lowSlots = n;
                // Slot counts are kept twice, as a field and as an attribute, so they can also be
                // looked up by name.
                current->setAttribute(name, n);
                break;
            }
            case TShipAttributeKind::Whole:
                current->setAttribute(name, integerOr(value, -1));
                break;
            case TShipAttributeKind::Decimal: {
                double d = TShip::kUnset;
                if (readDecimal(value, &d))
                    current->setAttribute(name, d);
                break;
            }
            }
        }
    });
    return count() > 0;
}

bool TMasterProcessor::Load(QByteArrayView document)
{
    excludes.clear();
    version = -1;
    // Rules are appended in document order, which IsExcluded depends on. A "version" node is taken
    // from any path, and the last one wins.
    TPathParser::CollectNodes(document, [this](const QString &, const TElementNode &node) {
        if (node.name == QLatin1String("version"))
            version = integerOr(node.value, -1);
        else if (node.path.contains(QLatin1String("ships\\")) && node.path.contains(QLatin1String("exclude\\")) &&
                 !node.path.contains(QLatin1String("parser\\")))
            excludes.append(node.name + u'=' + node.value);
    });
    return true;
}

bool TMasterProcessor::IsExcluded(const TShip &ship) const
{
    // Kept outside the loop because a rule with another key tests the subject left by the rule
    // before it. It is empty until the first "cat" or "name" rule.
    QString subject;
    for (const QString &rule : excludes) {
        const QString key = NameOf(rule).toLower();
        QString pattern = ValueOf(rule).toLower();
        if (key == QLatin1String("cat"))
            subject = ship.category.toLower();
        else if (key == QLatin1String("name"))
            subject = ship.name.toLower();
        // The position of the star plays no part: "shuttle*" and "*shuttle" both look for
        // "shuttle" anywhere in the subject. A pattern of stars alone becomes empty and matches
        // nothing.
        if (pattern.contains(u'*')) {
            pattern.remove(u'*');
            if (!pattern.isEmpty() && subject.contains(pattern))
                return true;
        } else if (pattern == subject) {
            return true;
        }
    }
    return false;
}

bool TModuleList::LoadFromFile(const QString &path)
{
    // Cleared before the file is opened, so a failed load leaves no lines from an earlier one.
    m_lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Latin-1 gives every byte a character, so decoding cannot fail. Blank lines within the
        // file are kept, and ShipGroups passes over them for lack of fields.
        m_lines.append(QString::fromLatin1(line));
    }
    // The final line end gives no line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

QList<TMarketGroup> TModuleList::ShipGroups() const
{
    QList<TMarketGroup> groups;
    for (const QString &line : m_lines) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 5)
            continue;
        TMarketGroup group;
        group.code = fields.at(4);
        if (!group.isShipGroup() || !ReadInteger(fields.at(1), &group.groupID))
            continue;
        // A parent that is no integer marks a top-level group instead of rejecting the line:
        // fields 1 to 4 of "12", "none", "Ships" and "204" give group 12 with topLevel set.
        group.topLevel = !ReadInteger(fields.at(2), &group.parentID);
        group.name = fields.at(3);
        groups.append(group);
    }
    return groups;
}
