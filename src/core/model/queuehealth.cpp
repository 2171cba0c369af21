/*
 * Reduces a queue to a status for one character. A single walk over the steps adds up the seconds
 * still to train and counts the steps waiting behind the training one; state, end time and
 * remaining seconds follow from that. The summary line and the urgency are computed from the
 * finished result alone, without going back to the queue.
 */
#include "model/queuehealth.h"

#include "model/queue.h"
#include "storage/inifile.h"
#include "util/durations.h"
#include "util/stamps.h"

QString TQueueHealth::stateWord() const
{
    switch (state) {
    case State::Training:
        return QStringLiteral("training");
    case State::NotTraining:
        return QStringLiteral("not training");
    case State::Empty:
        break;
    }
    return QStringLiteral("empty");
}

QString TQueueHealth::summary() const
{
    if (state == State::Empty)
        return {};
    const QString steps = stepsLeft == 1 ? QStringLiteral("1 step") : QStringLiteral("%1 steps").arg(stepsLeft);
    QString line = known ? QStringLiteral("queue ends %1 (%2, %3)")
                               .arg(end.format(QStringLiteral("ddd d mmm hh:nn")),
                                    secondsLeft < 60 ? QStringLiteral("now") : FormatDuration(3, secondsLeft), steps)
                         : QStringLiteral("queue end unknown (%1)").arg(steps);
    if (state == State::NotTraining)
        line = QStringLiteral("not training, ") + line;
    return line;
}

TQueueHealth QueueHealthOf(const TQueue &queue, bool trainingNow, TDateTime now)
{
    TQueueHealth health;
    // Fetched in one pass, since asking for the steps one by one would walk the queue from the
    // front each time.
    const std::vector<qint64> seconds = queue.AllStepSeconds();
    qint64 total = 0;
    bool known = true;
    for (qsizetype i = 0; i < queue.count(); ++i) {
        const TQueueItem *step = queue.at(i);
        const qint64 s = seconds[size_t(i)];
        if (step->skill->fromLevel >= step->skill->toLevel)
            continue; // trained already
        // A borrowed skill marks the step in training. Its time counts towards the end, but it is
        // left out of stepsLeft; a negative time adds nothing to the total.
        const bool isTrainingStep = !step->ownsSkill();
        if (isTrainingStep) {
            if (s == -1)
                known = false;
            else if (s > 0)
                total += s;
            continue;
        }
        ++health.stepsLeft;
        if (s == -1)
            known = false;
        else if (s > 0)
            total += s;
    }
    if (trainingNow)
        health.state = TQueueHealth::State::Training;
    else if (health.stepsLeft > 0)
        health.state = TQueueHealth::State::NotTraining;
    // Nothing trains and nothing waits: known stays false and end unset, so callers must look at
    // the state first.
    if (health.state == TQueueHealth::State::Empty)
        return health;
    health.known = known;
    if (known) {
        health.secondsLeft = total;
        health.end = AddSeconds(now, total);
    }
    return health;
}

TQueueUrgencyLimits TQueueUrgencyLimits::FromSettings(const TIniFile &settings)
{
    const QString section = QStringLiteral("planner");
    TQueueUrgencyLimits limits;
    limits.urgentSeconds = qint64(settings.ReadInteger(section, QStringLiteral("queueUrgentHours"), 24)) * 3600;
    limits.soonSeconds = qint64(settings.ReadInteger(section, QStringLiteral("queueSoonHours"), 72)) * 3600;
    return limits;
}

TQueueUrgency UrgencyOf(const TQueueHealth &health, const TQueueUrgencyLimits &limits)
{
    if (health.state == TQueueHealth::State::NotTraining)
        return TQueueUrgency::Urgent;
    if (health.state == TQueueHealth::State::Empty || !health.known)
        return TQueueUrgency::Calm;
    // Both limits are exclusive. With the defaults, 86399 seconds is urgent, 86400 is soon and
    // 259200 is calm.
    if (health.secondsLeft < limits.urgentSeconds)
        return TQueueUrgency::Urgent;
    return health.secondsLeft < limits.soonSeconds ? TQueueUrgency::Soon : TQueueUrgency::Calm;
}
