#pragma once

#include "model/baseskillset.h"
#include "model/skillprocessor.h"

// The skill database the program ships, read once per bench program.
inline const TBaseSkillSet &ShippedSkills()
{
    static const TBaseSkillSet *skills = [] {
        auto *set = new TBaseSkillSet;
        TSkillprocessor(*set).LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
        return set;
    }();
    return *skills;
}
