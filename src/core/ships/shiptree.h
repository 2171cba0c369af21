#pragma once

// The ship browser's tree (market groups, race groups and ships) and its detail rows, built over
// plain nodes so that the window only mirrors them.

#include "ships/shipdata.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TCharacter;
struct NumberLocale;
struct TcatObj;

struct TShipTreeNode {
    enum class Icon { None, Group, Amarr, Gallente, Minmatar, Caldari };

    QString caption;
    bool bold = false;
    Icon icon = Icon::None;
    const TShip *ship = nullptr;
    TcatObj *cat = nullptr; // the market group placed here, the root's own, or null
    TShipTreeNode *parent = nullptr;
    std::vector<std::unique_ptr<TShipTreeNode>> children;

    TShipTreeNode *add(const QString &text);
};

// One market group placed in the tree.
struct TcatObj {
    int groupID = 0;
    TShipTreeNode *node = nullptr;
    bool hasContent = false;
    // Race sub-nodes made under the group, keyed by race number in decimal.
    QHash<QString, TShipTreeNode *> races;
};

// The icon of a race: Amarr, Gallente, Minmatar and Caldari have one.
TShipTreeNode::Icon RaceIcon(int race);

class TShipTree {
public:
    struct Options {
        bool showAll = false;     // "show all ships"
        bool raceGroups = false;  // "divide ships into race groups"
    };

    // BuildShipTree: rebuilt from scratch for `character` (null: none selected).
    void Build(const TShipList &ships, const TMasterProcessor &master, const TModuleList &modules,
               const TCharacter *character, Options options);

    const TShipTreeNode &root() const { return m_root; }
    // One node per line, indented by two blanks per depth, the root first.
    QString Text() const;

private:
    TShipTreeNode m_root;
    TcatObj m_rootCat;
    std::vector<std::unique_ptr<TcatObj>> m_cats;
    QHash<QString, TcatObj *> m_catByGroup;
};

// The detail rows of ShowShip.
struct TShipRow {
    QString property;
    QString value;
};
// Property rows in display order. `locale` picks the decimal mark of "0.#" and "0.###".
QList<TShipRow> ShipPropertyRows(const TShip &ship, const NumberLocale &locale);

struct TRequiredSkillRow {
    QString skill;
    QString level;          // as written in the ships document
    const TBaseSkill *entry = nullptr; // null when the database does not know the skill
    bool met = false;       // the character has the skill at the level (0 for a level that is no number)
};
QList<TRequiredSkillRow> RequiredSkillRows(const TShip &ship, const TCharacter *character);

// Seconds of training before `character` can fly the ship: the step times its queue would compute for
// the missing required skills and their prerequisites, starting from its trained skills. 0 when it can
// fly it now; -1 when a step time cannot be computed.
qint64 TrainingSecondsToFly(const TShip &ship, TCharacter &character);

// The required skills as the queue takes dropped items: "skill level" for each skill the database
// knows, in order.
QStringList RequiredSkillDropTexts(const TShip &ship);
// "add skills for %s to queue": every known required skill dropped at the end of the character's queue;
// returns the number of steps the queue gained (prerequisite helpers included).
int AddShipSkillsToQueue(const TShip &ship, TCharacter &character);
