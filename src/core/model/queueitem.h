#pragma once

#include "skill.h"
#include "util/datetime.h"

#include <QtGlobal>

#include <memory>

class TQueue;
class TQueueOwner;

// A step's bar on the planner strip; left -1 until drawn.
struct TBarRect {
    qint32 left = -1;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
};

// One step of a skill queue: one skill from `fromLevel` to `toLevel` of its `skill`.
//
// The step owns its TSkill, except the step standing for the current training, which borrows the
// character's training skill object itself (so its live points and levels are the step's).
class TQueueItem {
public:
    // A step over its own skill.
    explicit TQueueItem(std::unique_ptr<TSkill> ownSkill, TQueueOwner *owner = nullptr);
    // The training step: `trainingSkill` belongs to the character's skills and is never freed here.
    TQueueItem(TSkill *trainingSkill, TQueueOwner *owner);
    ~TQueueItem();
    TQueueItem(const TQueueItem &) = delete;
    TQueueItem &operator=(const TQueueItem &) = delete;

    bool ownsSkill() const { return m_ownSkill != nullptr; }
    // Replaces a borrowed skill by a copy of it, so the step outlives the character's object.
    void takeOwnCopy();

    // Training seconds of this step where it stands in its queue: 0 when fromLevel >= toLevel, -1
    // when it is in no queue or an attribute is 0 or less; negative for a training step whose end
    // has passed.
    qint64 StepSeconds() const;

    TQueueOwner *owner = nullptr;   // not owned
    TSkill *skill = nullptr;        // never null
    bool helper = false;            // inserted as a prerequisite: not saved, not edited by hand
    bool hasHelpers = false;        // the last rebuild inserted prerequisites for this step
    TDateTime finishTime;           // set by the queue display
    qint64 seconds = 0;             // as last computed by the display
    TBarRect barRect;

private:
    friend class TQueue;
    std::unique_ptr<TSkill> m_ownSkill;
    const TQueue *m_queue = nullptr;   // set while the step is in a queue
};
