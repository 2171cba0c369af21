/*
 * Holds the owner's attributes as totals without the learning multiplier, so each step passed over
 * can add whole points or raise the learning level, and the multiplier is applied once, when the
 * attributes are read.
 */
#include "projection.h"

#include "learningskills.h"
#include "queueowner.h"
#include "skill.h"

#include <algorithm>
#include <cmath>

TProjection::TProjection(const TQueueOwner &owner) : m_learning(owner.LearningLevel())
{
    const TAttributes a = owner.GetAttributes();
    m_intelligence = AttributeBeforeLearning(a.intelligence, m_learning);
    m_willpower = AttributeBeforeLearning(a.willpower, m_learning);
    m_perception = AttributeBeforeLearning(a.perception, m_learning);
    m_charisma = AttributeBeforeLearning(a.charisma, m_learning);
    m_memory = AttributeBeforeLearning(a.memory, m_learning);
}

TAttributes TProjection::attributes() const
{
    // Learning level 4 gives m = 1.08, so a total of 21 becomes 22.68 and is cut to 22.
    const double m = 1 + m_learning * 0.02;
    const auto projected = [m](qint64 total) {
        // Clamped while still a double, because casting a value outside the qint32 range is
        // undefined.
        return static_cast<qint32>(std::clamp(std::trunc(m * double(total)), -2147483648.0, 2147483647.0));
    };
    TAttributes a;
    a.intelligence = projected(m_intelligence);
    a.willpower = projected(m_willpower);
    a.perception = projected(m_perception);
    a.charisma = projected(m_charisma);
    a.memory = projected(m_memory);
    return a;
}

void TProjection::passOver(const TSkill &skill)
{
    const qint64 gained = qint64(skill.toLevel) - skill.fromLevel;
    switch (RaisesOf(skill.baseSkill)) {
    case TRaises::Nothing: break;
    // `toLevel` is a level reached, not a gain, so a step to 3 must not lower a learning level
    // already at 4.
    case TRaises::Learning: m_learning = std::max(m_learning, int(skill.toLevel)); break;
    case TRaises::Intelligence: m_intelligence += gained; break;
    case TRaises::Willpower: m_willpower += gained; break;
    case TRaises::Perception: m_perception += gained; break;
    case TRaises::Charisma: m_charisma += gained; break;
    case TRaises::Memory: m_memory += gained; break;
    }
}
