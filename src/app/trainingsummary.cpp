/*
 * Turns a character's current training into display strings. The skillpoint total and the queue
 * line are filled in first, even with nothing in training; the other fields get as far as the
 * early returns allow: no skill, time not computable, already ended or still running.
 */
#include "trainingsummary.h"

#include "model/queuehealth.h"

#include "model/character.h"
#include "model/skillmath.h"
#include "util/durations.h"

TTrainingSummary BuildTrainingSummary(const TCharacter &c)
{
    TTrainingSummary s;
    // FormatIskTotal's "###,###,###,###,###" groups the same way: nothing for 0.
    s.skillpoints = FormatIskTotal(c.TotalSkillPoints());
    s.queue = QueueHealthOf(c.queue, c.IsTrainingNow()).summary();
    if (!c.trainingSkill || !c.trainingSkill->baseSkill)
        return s;
    s.skill = c.trainingSkill->baseSkill->name + QLatin1Char(' ') + LevelToRoman(c.trainingToLevel);
    s.invalidTotal = c.LiveTrainingPoints() < 0;
    // The sign picks the state. -1 means not computable and is tested first, since it would
    // otherwise read as ended one second ago; -90 becomes an end 90 seconds ago.
    const qint64 left = c.SecondsToTrainSkill(*c.trainingSkill, c.trainingToLevel);
    if (left == -1) {
        s.state = TTrainingSummary::State::Unknown;
        return s;
    }
    if (left <= 0) {
        s.state = TTrainingSummary::State::Ended;
        s.left = FormatDuration(1, -left) + QStringLiteral(" ago");
        s.complete = QStringLiteral("FINISHED TRAINING");
        return s;
    }
    s.state = TTrainingSummary::State::Training;
    s.left = FormatDuration(1, left);
    // Added in local calendar time, so an end after a daylight-saving change shows its own offset.
    s.complete = TDateTime::fromLocal(Clock::instance().now().addSecs(left))
                     .format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    s.pointsPerHour = FormatIskTotal(c.trainingSkill->PointsPerHour(c.GetAttributes(), c.LearningLevel())) +
                      QStringLiteral(" SP/hour");
    return s;
}
