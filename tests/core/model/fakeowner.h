/*
 * Answers a queue from public fields that a test sets directly, and notes the queue's training
 * requests in started and cleared instead of carrying them out.
 */
#pragma once

// A queue's character reduced to what the queue reads: skills, books, training, attributes.

#include "model/queueowner.h"
#include "model/skillset.h"

class FakeOwner final : public TQueueOwner {
public:
    explicit FakeOwner(const TBaseSkillSet &database) : skills(&database), books(&database) {}
    QString ownerName() const override { return QStringLiteral("Ann"); }
    const TSkillSet &ownerSkills() const override { return skills; }
    const TSkillSet &ownerBooks() const override { return books; }
    const TTrainingState &ownerTraining() const override { return training; }
    // Worked out on each call, so a change to base or implants counts at once.
    TAttributes GetAttributes() const override { return skills.GetAttributes(base, implants); }
    int LearningLevel() const override { return skills.LearningLevel(); }
    // Only the name is kept; the training state stays as it was.
    void startTrainingFromQueue(const QString &name) override { started = name; }
    void clearTrainingFromQueue() override { ++cleared; }

    TSkillSet skills, books;
    TTrainingState training;
    TAttributes base{10, 10, 10, 10, 10};
    TAttributes implants;
    QString started;
    int cleared = 0;
};
