#pragma once

#include <QString>

class TCharacter;

// The selected character's live training figures, recomputed on every tick of the training timer.
struct TTrainingSummary {
    enum class State {
        NotTraining, // no skill in training
        Unknown,     // its remaining time cannot be computed: nothing is shown
        Training,
        Ended,
    };
    State state = State::NotTraining;
    QString skill; // name and target level, "Gunnery IV"
    // Training: FormatDuration style 1 of the time left ("training left"); Ended: style 1 of the time
    // since the end followed by " ago" ("training ended").
    QString left;
    // "training complete": the local end time "dd/mm/yyyy hh:nn:ss", or "FINISHED TRAINING".
    QString complete;
    QString skillpoints;   // TotalSkillPoints, "###,###,###,###"
    QString pointsPerHour; // "###,### SP/hour", while training
    // When the queue runs out: "queue ends Fri 18 Dec 21:40 (2d 3h, 6 steps)"; empty without a queue.
    QString queue;
    // The live points came out negative: the machine's clock or time zone is wrong.
    bool invalidTotal = false;
};

// Raises what the training arithmetic raises; the caller logs it and leaves its display as it was.
TTrainingSummary BuildTrainingSummary(const TCharacter &c);

inline constexpr const char *kInvalidTotalWarning = "please check system time and/or timezone";
inline constexpr const char *kInvalidTotalReason = "reason: invalid skillpoint total calculated";
