#pragma once

#include <QString>
#include <QtGlobal>

struct TBaseSkill;

// Attribute code; values of 5 and above all read as unknown.
using TAttribute = quint8;
inline constexpr TAttribute kIntelligence = 0;
inline constexpr TAttribute kPerception = 1;
inline constexpr TAttribute kWillpower = 2;
inline constexpr TAttribute kMemory = 3;
inline constexpr TAttribute kCharisma = 4;
inline constexpr TAttribute kUnknownAttribute = 5;

// Points at which a skill of the given rank reaches the level; 0 for level 0 or below.
qint64 SkillPointsForLevel(int level, int rank);
// Level held with the given points (0..5); -1 without a skill.
int LevelForSkillPoints(const TBaseSkill *skill, qint64 points);

TAttribute AttributeFromName(const QString &name);
QString AttributeName(TAttribute attribute);
QString AttributeShortName(TAttribute attribute);

QString LevelToRoman(int level);
// 255 for any text that is not a level; letters are case-sensitive.
int RomanToLevel(const QString &text);
