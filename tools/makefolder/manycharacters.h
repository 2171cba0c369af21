#pragma once

#include <QString>

class TBaseSkillSet;

// A made-up application folder at scale, as a heavy user's would look: one account with many
// characters, each with a stored character sheet, a skill in training and a long queue.
struct ManyCharactersOptions {
    int characters = 50;
    int skills = 120;     // trained skills per sheet
    int queueSteps = 100; // queue lines per character
    int firstCharacterID = 91000000;
};

// Writes settings.dat and XML/ into `appDir` (which must exist). Names, points and queues are derived
// from the character's number, so two runs give the same folder. False when a file cannot be written.
bool WriteManyCharacterFolder(const QString &appDir, const TBaseSkillSet &skills,
                              const ManyCharactersOptions &options = {});
