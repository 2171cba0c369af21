#pragma once

#include "attributes.h"

#include <QString>

class TSkillSet;
struct TTrainingState;

// What a skill queue reads from (and asks of) its character. TCharacter derives from this; the
// queue never sees the rest of the record, so it can be tested over a small fake.
//
// GetAttributes and LearningLevel carry the signatures of the character's own wrappers, so those
// wrappers are the implementations. The references must stay valid for the queue's lifetime.
class TQueueOwner {
public:
    virtual ~TQueueOwner() = default;

    // The character's name, for the queue window's messages.
    virtual QString ownerName() const = 0;
    // Trained skills: levels and points of steps, prerequisites already met.
    virtual const TSkillSet &ownerSkills() const = 0;
    // Skill books: a step whose skill is neither trained nor a book gets the "nobook" style.
    virtual const TSkillSet &ownerBooks() const = 0;
    // The training skill (an entry of ownerSkills()), its target and its end.
    virtual const TTrainingState &ownerTraining() const = 0;

    // Effective attributes and the level of "learning" now; step times project from these.
    virtual TAttributes GetAttributes() const = 0;
    virtual int LearningLevel() const = 0;

    // "set as training skill": StartManualTraining of the skill, then the character's refresh.
    virtual void startTrainingFromQueue(const QString &skillName) = 0;
    // "clear currently training skill": DeleteTrainingFile, then the character's refresh.
    virtual void clearTrainingFromQueue() = 0;
};
