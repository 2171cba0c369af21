#pragma once

#include "model/skillmath.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TBaseSkill;
class TBaseSkillSet;
struct TSkill;
class TCharacter;

// What the skill property window shows for one skill: property rows, prerequisites, dependent
// skills, bonuses and the what-if grid with its training advice. Reads the model only.
namespace SkillProperties {

using Row = QPair<QString, QString>;

// "name", "rank", "category", "primary", "secondary", "bonus", and with a character "priority".
QList<Row> BaseRows(const TBaseSkill &base, const TCharacter *character);
// The character rows: for a skill it has (`skill` not null) or lacks; "SP/hour"; the debug rows.
QList<Row> CharacterRows(const TBaseSkill &base, const TSkill *skill, const TCharacter &character, bool debug);
// The training skill's live rows ("skillpoints", "time to next", "perc. done").
QList<Row> LiveRows(const TCharacter &character);

struct TreeNode {
    QString text;
    QList<TreeNode> children;
};
// Roots "primary", "secondary", "tertiary" for the first three prerequisites.
QList<TreeNode> RequirementTree(const TBaseSkill &base);

struct Dependent {
    QString skill;
    int level = 0;
    bool aboveCharacter = false;   // drawn in red
};
QList<Dependent> Dependents(const TBaseSkillSet &database, const TBaseSkill &base, const TCharacter *character);

// "name", "value" per bonus entry.
QList<Row> Bonuses(const TBaseSkill &base);

enum class GridMode { Percentage, ActualTime };
// 13 rows of 13 cells: the corner " %d->%d", the column and row headers, and the cells; empty for
// a skill at level 5 or without a character.
QList<QStringList> WhatIfGrid(const TCharacter &character, const TSkill &skill, GridMode mode);
// The lines of the training advice for data cell (i, j) (increases of the primary and secondary
// attribute); "(select a cell)" before any is chosen.
QStringList TrainingAdvice(const TCharacter &character, const TBaseSkill &base, int i, int j);
inline QString NoCellText() { return QStringLiteral("(select a cell)"); }

} // namespace SkillProperties
