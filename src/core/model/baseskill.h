#pragma once

#include "skillmath.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TBaseSkill;

// One prerequisite: "name=level", and the skill it names once the database has resolved it.
struct TSkillRequirement {
    QString text;
    const TBaseSkill *skill = nullptr;
};

// One skill definition; owned by its TBaseSkillSet, which others reference but never change.
struct TBaseSkill {
    qint16 number = 0;        // column 2 of the line form; 0 from XML
    QString name;             // must not change once the skill is in a set: it is the lookup key
    QString category;
    quint16 rank = 0;         // 65535 when the XML rank is not a number
    TAttribute primaryAttribute = kIntelligence;
    TAttribute secondaryAttribute = kIntelligence;
    QString description;
    QList<TSkillRequirement> requirements;
    QStringList bonuses;      // "name=value" per element of the XML bonus block
    QString bonusText;        // line form only
    QString listKey;          // scratch for the skill list window's grouping
    qint32 typeID = 0;        // -1 when the XML type number is not a number
};
