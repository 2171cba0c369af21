/*
 * Builds display texts about a skill: name and value rows, the prerequisite tree, the skills that
 * depend on it, and a grid of training times under raised attributes. The functions keep no state
 * between calls and leave their arguments unchanged. CharacterRows gives the full set of rows,
 * while LiveRows works out just three for the skill in training, under the same captions.
 * WhatIfGrid and TrainingAdvice belong together: the steps along the grid's columns and rows are
 * the i and j that TrainingAdvice turns into things to train.
 */
#include "model/skillproperties.h"

#include "charts/chartdata.h"
#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "util/durations.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>

namespace SkillProperties {

namespace {

constexpr int kLongStyle = 1;
// One caption cell plus the steps +0 to +11, in both directions.
constexpr int kGridSize = 13;
constexpr int kTreeDepth = 16;   // prerequisites never nest this deep; a loop in bad data stops here

QString pointsText(qint64 points, qint64 total)
{
    return QStringLiteral("%1/%2").arg(points).arg(total);
}

TreeNode requirementNode(const TSkillRequirement &r, const TBaseSkill &owner, int depth)
{
    // The requirement text reads like "Gunnery=3"; a value that is no number becomes 0, shown as
    // "-".
    const int level = ValueOf(r.text).trimmed().toInt();
    TreeNode node{QStringLiteral("%1 %2").arg(r.skill ? r.skill->name : NameOf(r.text), LevelToRoman(level)), {}};
    // An unresolved requirement has no skill to follow and stays a leaf named from its text. The
    // owner check matters for the first call, where a skill listing itself is shown without
    // children; deeper down, the loop below has already dropped such entries. Depth starts at 0,
    // so two skills requiring each other alternate down to depth 16.
    if (r.skill && r.skill != &owner && depth < kTreeDepth) {
        for (const TSkillRequirement &sub : r.skill->requirements) {
            if (sub.skill != r.skill)
                node.children.append(requirementNode(sub, *r.skill, depth + 1));
        }
    }
    return node;
}

// bonus + base + implant + extra, times the learning multiplier, truncated.
qint32 raised(const TCharacter &c, TAttribute a, int extra)
{
    // The extra points go in before the multiplier, so one step can move the result by more than
    // 1: with a multiplier of 1.1, a sum of 9 gives 9 and a sum of 10 gives 11.
    const double sum = double(c.LearningSkillBonus(a)) + c.baseAttributes.member(a) + c.implants.member(a) + extra;
    return qint32(std::trunc(sum * LearningMultiplier(c.LearningLevel())));
}

// Spends n points in a fixed order: the basic learning skill up to 5, then the advanced one up to
// 5, the rest as an implant. With basic at 3, advanced at 0 and n = 4, the line says basic to
// level 5, advanced to level 2; n goes from 4 to 2 to -3, so no implant is named.
QString adviceLine(const TCharacter &c, TAttribute attribute, int n)
{
    // A negative level would use up a point too many below, so it counts as 0.
    const int b = std::max(0, c.skills.SkillLevel(BasicLearningSkill(attribute)));
    const int a = std::max(0, c.skills.SkillLevel(AdvancedLearningSkill(attribute)));
    QString line;
    if (b < 5) {
        line += QStringLiteral("%1 to level %2").arg(BasicLearningSkill(attribute)).arg(std::min(b + n, 5));
        // A sum of 6 or more leaves at least one point after level 5, so another part is sure to
        // follow the comma.
        if (b + n >= 6)
            line += QStringLiteral(", ");
        n = n + b - 5;
    }
    if (n > 0 && a < 5) {
        line += QStringLiteral("%1 to level %2").arg(AdvancedLearningSkill(attribute)).arg(std::min(a + n, 5));
        if (a + n >= 6)
            line += QStringLiteral(", ");
        n = n + a - 5;
    }
    if (n > 0)
        line += QStringLiteral("%1 implant +%2").arg(AttributeShortName(attribute)).arg(n);
    return line;
}

} // namespace

QList<Row> BaseRows(const TBaseSkill &base, const TCharacter *character)
{
    QList<Row> rows{{QStringLiteral("name"), base.name},
                    {QStringLiteral("rank"), QString::number(base.rank)},
                    {QStringLiteral("category"), base.category},
                    {QStringLiteral("primary"), AttributeName(base.primaryAttribute)},
                    {QStringLiteral("secondary"), AttributeName(base.secondaryAttribute)}};
    if (!base.bonusText.isEmpty())
        rows.append({QStringLiteral("bonus"), base.bonusText});
    if (character)
        rows.append({QStringLiteral("priority"), character->SkillPriority(base.name)});
    return rows;
}

QList<Row> CharacterRows(const TBaseSkill &base, const TSkill *skill, const TCharacter &c, bool debug)
{
    const TAttributes attrs = c.GetAttributes();
    const int learning = c.LearningLevel();
    QList<Row> rows;
    // Stands in for a skill the character lacks, so that its times and SP/hour come from the same
    // methods as for a held one. It must live as long as s below, which may refer to it.
    TSkill fresh;
    fresh.baseSkill = &base;
    if (skill) {
        const int level = skill->Level();
        rows.append({QStringLiteral("level"), LevelToRoman(level)});
        QString points;
        // Level 5 has no next threshold and is shown against itself. The training skill is
        // recognised by address, so `skill` must be the character's own object for the live count
        // to appear; a copy would show its stored points.
        if (level >= 5)
            points = pointsText(skill->PointsForLevel(5), skill->PointsForLevel(5));
        else if (skill == c.trainingSkill)
            points = pointsText(c.LiveTrainingPoints(), skill->PointsForLevel(level + 1));
        else
            points = pointsText(skill->skillPoints, skill->PointsForLevel(level + 1));
        rows.append({QStringLiteral("skillpoints"), points});
        rows.append({QStringLiteral("time to next"), skill->TimeToNextLevelText(kLongStyle, attrs, learning)});
        rows.append({QStringLiteral("perc. done"), QString::number(skill->PercentDone()) + u'%'});
    } else {
        rows.append({QStringLiteral("level"), QStringLiteral("not trained")});
        rows.append({QStringLiteral("time to train"), fresh.TimeToLevelText(kLongStyle, 1, attrs, learning)});
        rows.append({QStringLiteral("skillbook"),
                     c.books.FindSkill(base.name) ? QStringLiteral("yes") : QStringLiteral("no")});
    }
    const TSkill &s = skill ? *skill : fresh;
    rows.append({QStringLiteral("SP/hour"), QString::number(s.PointsPerHour(attrs, learning))});
    if (debug) {
        const qint64 baseSP = s.PointsForLevel();
        rows.append({QStringLiteral("baseSP"), QString::number(baseSP)});
        rows.append({QStringLiteral("SP bias"), QString::number(s.skillPoints - baseSP)});
        rows.append({QStringLiteral("address"),
                     QStringLiteral("0x%1").arg(quintptr(skill), 0, 16)});
        rows.append({QStringLiteral("trainFrom"), QString::number(s.fromLevel)});
        rows.append({QStringLiteral("trainTo"), QString::number(s.toLevel)});
        rows.append({QStringLiteral("typeID"), QString::number(base.typeID)});
        rows.append({QStringLiteral("character"), s.owner ? s.owner->name : c.name});
    }
    return rows;
}

QList<Row> LiveRows(const TCharacter &c)
{
    const TSkill *skill = c.trainingSkill;
    if (!skill || !skill->baseSkill)
        return {};
    const TAttributes attrs = c.GetAttributes();
    const int learning = c.LearningLevel();
    // Runs to toLevel; the same seconds feed both the time and the percentage below, which keeps
    // the two rows consistent.
    const qint64 seconds = c.SecondsToTrainSkill(*skill, skill->toLevel);
    const qint64 live = c.LiveTrainingPoints();
    const int level = skill->Level();
    QString points;
    // At level 5 the text stays empty. Below that, a live count that reaches the threshold is
    // replaced by it: with next at 8000, 7900 reads 7900/8000 and 8100 reads 8000.
    if (level < 5) {
        const qint64 next = skill->PointsForLevel(level + 1);
        points = live < next ? pointsText(live, next) : QString::number(next);
    }
    return {{QStringLiteral("skillpoints"), points},
            {QStringLiteral("time to next"), FormatDuration(kLongStyle, seconds)},
            {QStringLiteral("perc. done"), QString::number(skill->LivePercentDone(learning, attrs, seconds)) + u'%'}};
}

QList<TreeNode> RequirementTree(const TBaseSkill &base)
{
    static const QString roots[] = {QStringLiteral("primary"), QStringLiteral("secondary"),
                                    QStringLiteral("tertiary")};
    QList<TreeNode> tree;
    // There are three captions, so a fourth or later requirement is left out.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, base.requirements.size()); ++i)
        tree.append({roots[i], {requirementNode(base.requirements[i], base, 0)}});
    return tree;
}

QList<Dependent> Dependents(const TBaseSkillSet &database, const TBaseSkill &base, const TCharacter *character)
{
    // Without a character or the skill, own is 0, and a requirement of level 1 or more counts as
    // unmet.
    const int own = character ? std::max(0, character->skills.SkillLevel(base.name)) : 0;
    QList<Dependent> list;
    for (qsizetype i = 0; i < database.count(); ++i) {
        const TBaseSkill *other = database.at(i);
        for (const TSkillRequirement &r : other->requirements) {
            // The name comparison also catches requirements whose skill pointer is not resolved.
            const bool names = r.skill == &base || NameOf(r.text).trimmed().compare(base.name, Qt::CaseInsensitive) == 0;
            if (!names)
                continue;
            const int level = ValueOf(r.text).trimmed().toInt();
            // The last value tells whether the requirement is still unmet: level 3 against an own
            // level of 2 gives true, against 3 false. The break keeps one entry per skill, taken
            // from its first matching requirement.
            list.append({other->name, level, level > own});
            break;
        }
    }
    return list;
}

QList<Row> Bonuses(const TBaseSkill &base)
{
    QList<Row> rows;
    for (const QString &b : base.bonuses)
        rows.append({NameOf(b), ValueOf(b)});
    return rows;
}

QList<QStringList> WhatIfGrid(const TCharacter &c, const TSkill &skill, GridMode mode)
{
    const TBaseSkill *base = skill.baseSkill;
    const int level = skill.Level();
    // At level 5 there is no next level to time, hence no grid.
    if (!base || level >= 5)
        return {};
    // -1 means that end of the training range is not set; the present level and the one after it
    // take its place, so a skill at level 2 gives 2->3.
    const int from = skill.fromLevel == -1 ? level : skill.fromLevel;
    const int to = skill.toLevel == -1 ? level + 1 : skill.toLevel;
    // A start at the present level counts the points already gained towards the next; any other
    // start uses that level's threshold.
    const qint64 fromPoints = from == level ? skill.skillPoints : skill.PointsForLevel(from);
    const int learning = c.LearningLevel();
    const TAttributes present = c.GetAttributes();
    const qint64 d = skill.SecondsToTrain(fromPoints, to, present, learning);
    const TAttribute pri = base->primaryAttribute;
    const TAttribute sec = base->secondaryAttribute;
    // If this skill is itself the basic learning skill of an attribute, cells that raise the
    // attribute hold no time: the advice for them could begin with the very skill being timed.
    const bool isPrimaryBasic = base->name.compare(BasicLearningSkill(pri), Qt::CaseInsensitive) == 0;
    const bool isSecondaryBasic = base->name.compare(BasicLearningSkill(sec), Qt::CaseInsensitive) == 0;
    const QString priWord = AttributeName(pri).left(3);
    const QString secWord = AttributeName(sec).left(3);

    QList<QStringList> grid;
    QStringList header{QStringLiteral(" %1->%2").arg(from).arg(to)};
    for (int i = 0; i < kGridSize - 1; ++i)
        header << QStringLiteral("%1+%2").arg(priWord).arg(i);
    grid.append(header);
    for (int j = 0; j < kGridSize - 1; ++j) {
        QStringList row{QStringLiteral("%1+%2").arg(secWord).arg(j)};
        for (int i = 0; i < kGridSize - 1; ++i) {
            // The corner shows the full time with the present attributes; the other timed cells
            // show the saving against it.
            if (i == 0 && j == 0) {
                row << FormatDuration(0, d);
                continue;
            }
            if ((i > 0 && isPrimaryBasic) || (j > 0 && isSecondaryBasic)) {
                row << QStringLiteral(" - ");
                continue;
            }
            // A new copy for each cell keeps the raises from adding up. Both attributes are
            // recomputed even at +0, so raised with no extra has to agree with GetAttributes, or
            // the +0 row and column would show savings that come from the mismatch.
            TAttributes raisedAttrs = present;
            if (qint32 *p = raisedAttrs.memberPtr(pri))
                *p = raised(c, pri, i);
            if (qint32 *p = raisedAttrs.memberPtr(sec))
                *p = raised(c, sec, j);
            const qint64 u = skill.SecondsToTrain(fromPoints, to, raisedAttrs, learning);
            // The percentage needs d above 0 as its divisor. With d = 10000 and u = 9000 the cell
            // reads -10%.
            if (mode == GridMode::ActualTime)
                row << u'-' + FormatDuration(2, d - u);
            else if (d <= 0)
                row << QStringLiteral("-");
            else
                row << u'-' + QString::number(qint64(std::nearbyint(double(d - u) / double(d) * 100))) + u'%';
        }
        grid.append(row);
    }
    return grid;
}

// i and j are the steps of the primary and secondary attribute, as in WhatIfGrid's columns and
// rows. A step of 0 adds no line, so the corner cell gives an empty list. Each attribute is
// planned separately.
QStringList TrainingAdvice(const TCharacter &c, const TBaseSkill &base, int i, int j)
{
    QStringList lines;
    if (i > 0)
        lines << adviceLine(c, base.primaryAttribute, i);
    if (j > 0)
        lines << adviceLine(c, base.secondaryAttribute, j);
    return lines;
}

} // namespace SkillProperties
