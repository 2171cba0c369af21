#pragma once

#include <QString>

class TBaseSkillSet;

// Texts of the "skillpoint table" and "Skill version history" windows, lines joined by '\n'.

// Thousands are grouped with the system locale's separator.
QString SkillpointTableText();
QString SkillpointTableText(const QString &thousandsSeparator);
QString SkillsHistoryText(const TBaseSkillSet &skills);
