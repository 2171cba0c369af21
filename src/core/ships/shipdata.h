#pragma once

// The ship database (ships.pak), the exclusion rules of the master data (master.pak) and the market
// groups (market.txt). Loaded once at start-up on the main thread; read-only afterwards.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TBaseSkill;
class TBaseSkillSet;

// The inflated bytes of a .pak file: the whole file is one zlib stream (RFC 1950). False for a
// missing or unreadable file, a stream that is damaged or cut short, or bytes after its end.
bool InflatePakFile(const QString &path, QByteArray *text);
bool InflatePak(QByteArrayView compressed, QByteArray *text);

// What an attribute is read as.
enum class TShipAttributeKind { Integer, Whole, Decimal };

struct TShipAttributeInfo {
    const char *name;
    TShipAttributeKind kind;
};
// The attributes the ships document carries under bonus\, in the order of the table that defines them
// (basePrice, an integer that stays unset when it is no number, is kept apart).
const std::vector<TShipAttributeInfo> &ShipAttributeTable();

struct TShip {
    static constexpr double kUnset = -2147483647.0;
    static constexpr qint64 kUnsetPrice = -2147483647;
    // Race numbers.
    static constexpr int kAmarr = 0, kGallente = 1, kMinmatar = 2, kCaldari = 3, kOtherRace = 5, kNoRace = 6;

    qint32 typeID = 0;
    QString name;
    QString description;
    // "skill=level" lines in document order, the level as written; each paired with the database's
    // entry of that skill, or null.
    QStringList requiredSkills;
    QList<const TBaseSkill *> requiredSkillEntries;
    qint32 groupID = 0;
    qint32 hiSlots = 0;
    qint32 medSlots = 0;
    qint32 lowSlots = 0;
    int race = kNoRace;
    // The ships document never fills it; the "cat" exclusion rules test it.
    QString category;
    // 64 bits: capital hulls cost more than 2^31 ISK.
    qint64 basePrice = kUnsetPrice;

    // kUnset for an attribute that was not read.
    double attribute(const QString &name) const { return m_attributes.value(name, kUnset); }
    void setAttribute(const QString &name, double value) { m_attributes.insert(name, value); }

private:
    QHash<QString, double> m_attributes;
};

// "Amarr", "Gallente", "Minmatar", "Caldari", "Jove", else "unknown".
QString RaceName(int race);

class TShipList {
public:
    explicit TShipList(const TBaseSkillSet *database = nullptr) : m_database(database) {}

    void SetDatabase(const TBaseSkillSet *database) { m_database = database; }
    // Pairs every required skill with the database's entry again (after the database was replaced).
    void ResolveSkills();
    // Replaces the list with the ships of the document; true when at least one ship was read. A damaged
    // document keeps the ships read before the damage.
    bool Load(QByteArrayView document);
    void Clear();

    qsizetype count() const { return static_cast<qsizetype>(m_ships.size()); }
    const TShip *at(qsizetype i) const { return m_ships[static_cast<size_t>(i)].get(); }
    // Letters compared without case; the first ship of the name wins.
    const TShip *find(const QString &name) const;

    qint32 version = -1;

private:
    const TBaseSkillSet *m_database = nullptr;
    std::vector<std::unique_ptr<TShip>> m_ships;
    QHash<QString, qsizetype> m_byName;
};

// The master data as far as ships go: its version and the exclusion rules ("key=pattern").
class TMasterProcessor {
public:
    bool Load(QByteArrayView document);
    // The first matching rule excludes. Keys: "cat" tests the ship's category, "name" its name, any other
    // key the subject of the rule before it. A pattern with "*" matches when the rest occurs in the
    // subject, any other when it equals the subject; both compared in lower case.
    bool IsExcluded(const TShip &ship) const;

    qint32 version = -1;
    QStringList excludes;
};

// One line of market.txt.
struct TMarketGroup {
    int groupID = 0;
    bool topLevel = false; // the parent field is no integer
    int parentID = 0;
    QString name;
    QString code;

    // "2" followed by two more characters.
    bool isShipGroup() const { return code.size() == 3 && code.startsWith(u'2'); }
};

// market.txt: one market group per line, tab-separated fields counted from 0: 1 the group ID, 2 the
// parent's ID, 3 the name, 4 the code.
class TModuleList {
public:
    // Keeps the file's lines; false when the file does not exist.
    bool LoadFromFile(const QString &path);
    void SetLines(const QStringList &lines) { m_lines = lines; }
    const QStringList &lines() const { return m_lines; }
    // The lines that are ship groups, in file order; lines with fewer than five fields or a group ID
    // that is no number are passed over.
    QList<TMarketGroup> ShipGroups() const;

private:
    QStringList m_lines;
};
