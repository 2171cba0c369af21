#pragma once

#include "attributes.h"

struct TSkill;
class TQueueOwner;

// The attributes a step is trained with: the owner's, undone from the learning multiplier, raised
// by the attribute skills of the steps before it and multiplied again with the learning level
// those steps reach. Steps only add points or raise the learning level, so the order they are
// passed over in does not matter. Totals are 64-bit: an unrebuilt queue may hold any levels.
class TProjection {
public:
    explicit TProjection(const TQueueOwner &owner);

    int learningLevel() const { return m_learning; }
    TAttributes attributes() const;
    void passOver(const TSkill &skill);

private:
    int m_learning;
    qint64 m_intelligence, m_willpower, m_perception, m_charisma, m_memory;
};
