#pragma once

#include "skillmath.h"

#include <QStringList>

struct TBaseSkill;

// What a learning skill raises: one attribute by a point a level, or ("Learning") every attribute
// by 2% a level.
enum class TRaises { Nothing, Learning, Intelligence, Willpower, Perception, Charisma, Memory };

TRaises RaisesOf(const TBaseSkill *skill);
// The basic and the advanced skill raising `attribute`; empty for a code that names none.
QStringList AttributeSkillNames(TAttribute attribute);
