#pragma once

#include <QString>

#include <vector>

struct TBaseSkill;
class TQueue;

// One step the advisor proposes: a skill from one level to a higher one.
struct TAdvisedStep {
    const TBaseSkill *skill = nullptr;
    int fromLevel = 0;
    int toLevel = 0;
    qint64 seconds = 0; // its training time where it stands
};

struct TLearningAdvice {
    bool known = false;              // the queue's time could be computed
    std::vector<TAdvisedStep> steps; // in training order; none when learning first does not pay
    qint64 secondsBefore = 0;        // until the queue ends as it stands
    qint64 secondsAfter = 0;         // with the steps trained first

    qint64 saved() const { return secondsBefore - secondsAfter; }
};

// Would training learning skills first finish the queue sooner? The candidates are "Learning" and
// the basic and advanced skills of the attributes the queue's steps train with, each up to level 5
// with its prerequisites, but never a skill the queue already holds a step of (its place there is
// the user's) nor a level already trained. Each round adds the candidate (one or more levels of
// one skill) whose training first saves the most, until none saves anything; then the chosen levels
// are put in their cheapest order. Step times are the queue's own; every step is one level.
TLearningAdvice AdviseLearning(const TQueue &queue);

// Puts the advice's steps after the step in training, in their order, and rebuilds the queue.
// False when there is nothing to apply.
bool ApplyLearningAdvice(TQueue &queue, const TLearningAdvice &advice);
