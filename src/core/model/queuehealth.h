#pragma once

#include "util/datetime.h"

#include <QString>

class TIniFile;
class TQueue;

// When a character's queue runs out: now, plus the training time left, plus every queued step, from
// the queue's own step times (one linear pass).
struct TQueueHealth {
    enum class State { Training, NotTraining, Empty };
    State state = State::Empty;
    bool known = false;     // an end could be computed (no step with invalid attribute values)
    TDateTime end;          // when known and not empty
    qint64 secondsLeft = 0; // until the end; never negative
    int stepsLeft = 0;      // queued steps after the one in training

    // "training", "not training" or "empty".
    QString stateWord() const;
    // The character list's line: "queue ends Fri 18 Dec 21:40 (2d 3h, 6 steps)", with "not training"
    // in front when steps wait while nothing trains; empty for an empty queue.
    QString summary() const;
};

// `trainingNow`: a skill is training (the character's IsTrainingNow).
TQueueHealth QueueHealthOf(const TQueue &queue, bool trainingNow, TDateTime now = TDateTime::now());

// How soon a queue needs the player: urgent when it ends within `urgentSeconds` or steps wait while
// nothing trains, soon within `soonSeconds`. Section "planner", `queueUrgentHours` (24) and
// `queueSoonHours` (72).
enum class TQueueUrgency { Calm, Soon, Urgent };
struct TQueueUrgencyLimits {
    qint64 urgentSeconds = 24 * 3600;
    qint64 soonSeconds = 72 * 3600;

    static TQueueUrgencyLimits FromSettings(const TIniFile &settings);
};
TQueueUrgency UrgencyOf(const TQueueHealth &health, const TQueueUrgencyLimits &limits);
