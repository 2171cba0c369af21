#pragma once

#include "attributes.h"

#include <QString>
#include <QtGlobal>

struct TBaseSkill;
class TCharacter;

// One character's hold on one skill: its points, and for a training or queue step the levels
// of that step. Seconds and points are 64-bit: a rank of 65535 passes 2^31 at level 5.
struct TSkill {
    // What `PercentDone` gives for a step whose target lies below the current level.
    static constexpr int kTargetBelowLevel = -2147483647;

    const TBaseSkill *baseSkill = nullptr;   // none only while being built
    qint64 skillPoints = 0;                  // for the training skill, the live value as last stored
    TCharacter *owner = nullptr;             // not owned
    qint32 fromLevel = -1;                   // -1: no step
    qint32 toLevel = -1;
    QString notes;                           // skill books only

    // Copies base skill, points and levels; owner and notes stay.
    void Assign(const TSkill &other);

    // 0..5; -1 without a base skill.
    int Level() const;
    // Points at which this skill reaches `level`; -1 means the current level. 0 without a base skill.
    qint64 PointsForLevel(int level = -1) const;

    // Whether the primary and secondary attributes are both above 0 (and the skill has a base);
    // everything that needs the training speed gives -1 otherwise.
    bool CanTrainWith(const TAttributes &attributes) const;

    // Whole seconds (truncated) from `fromPoints` to `level`; negative when the points are beyond it.
    qint64 SecondsToTrain(qint64 fromPoints, int level, const TAttributes &attributes,
                          int learningLevel) const;
    // From this skill's own points; the caller passes its character's attributes and learning level.
    qint64 SecondsToLevel(int level, const TAttributes &attributes, int learningLevel) const;

    // "skill done", "already there", "Unknown" or a FormatDuration text of the given style.
    QString TimeToLevelText(int style, int level, const TAttributes &attributes, int learningLevel) const;
    QString TimeToNextLevelText(int style, const TAttributes &attributes, int learningLevel) const;

    // Points now, when `level` is reached `secondsRemaining` from now at the current speed. Not clamped:
    // a passed end gives more than the level's points, a far end fewer than the step's start.
    qint64 LivePoints(int learningLevel, const TAttributes &attributes, qint64 secondsRemaining,
                      int level) const;

    // Progress of the current step from the stored points: 0..100, or kTargetBelowLevel.
    int PercentDone() const;
    // Progress of the training step from the live points: 0..100.
    int LivePercentDone(int learningLevel, const TAttributes &attributes, qint64 secondsRemaining) const;

    qint64 PointsPerHour(const TAttributes &attributes, int learningLevel) const;

    // The base skill's name, or "Unassigned Base!".
    QString BaseName() const;
};
