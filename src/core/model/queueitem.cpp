/*
 * Keeps a queue step's skill pointer valid whether the step owns its skill or borrows the training
 * one. A null argument is replaced by an owned blank skill, and timing is left to the queue.
 */
#include "queueitem.h"

#include "queue.h"

TQueueItem::TQueueItem(std::unique_ptr<TSkill> ownSkill, TQueueOwner *owner)
    : owner(owner), skill(ownSkill.get()), m_ownSkill(std::move(ownSkill))
{
    if (!skill) {
        m_ownSkill = std::make_unique<TSkill>();
        skill = m_ownSkill.get();
    }
}

TQueueItem::TQueueItem(TSkill *trainingSkill, TQueueOwner *owner) : owner(owner), skill(trainingSkill)
{
    if (!skill) {
        m_ownSkill = std::make_unique<TSkill>();
        skill = m_ownSkill.get();
    }
}

TQueueItem::~TQueueItem() = default;

void TQueueItem::takeOwnCopy()
{
    if (m_ownSkill)
        return;
    auto copy = std::make_unique<TSkill>();
    // Assign leaves the owner alone, so it is set separately.
    copy->owner = skill->owner;
    copy->Assign(*skill);
    m_ownSkill = std::move(copy);
    skill = m_ownSkill.get();
}

qint64 TQueueItem::StepSeconds() const
{
    return m_queue ? m_queue->StepSeconds(this) : -1;
}
