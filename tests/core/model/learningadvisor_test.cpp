/*
 * Checks the learning advice for a queue against a slow search that tries each reachable set of
 * levels. A case sets trained skills, attributes and perhaps a running training on the fake owner,
 * then loads the queue and asks for advice. The advised total has to equal both the result of the
 * search and the queue's own end once the advice is applied. The order matters: the search and the
 * health before the advice must be read while the queue is still unchanged.
 */
#include "model/baseskillset.h"
#include "model/learningadvisor.h"
#include "model/queue.h"
#include "model/queuehealth.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "fakeowner.h"
#include "testsupport.h"

namespace {

// The exhaustive answer: every set of levels the candidate skills can reach, each by its cheapest
// order (a step's time depends only on the levels reached before it), then the best total.
qint64 exhaustiveBest(const TQueue &queue, const FakeOwner &owner, const QStringList &names)
{
    std::vector<const TBaseSkill *> skills;
    std::vector<int> start;
    for (const QString &name : names) {
        skills.push_back(queue.database->FindSkill(name));
        const TSkill *own = owner.skills.FindSkill(name);
        int level = own ? own->Level() : 0;
        // A skill in training counts as finished at its target, because queued steps start after
        // it. Learning trained to 2 and in training to 3 starts the search at 3.
        if (owner.training.trainingSkill && owner.training.trainingSkill->baseSkill == skills.back())
            level = std::max(level, int(owner.training.trainingToLevel));
        start.push_back(level);
    }
    // Candidate skills take their level from the set being looked at, other skills from what the
    // owner has trained. An untrained skill counts as level 0.
    const auto levelOf = [&](const std::vector<int> &levels, const TBaseSkill *skill) {
        for (size_t i = 0; i < skills.size(); ++i)
            if (skills[i] == skill)
                return levels[i];
        const TSkill *own = owner.skills.FindSkill(skill->name);
        return own ? own->Level() : 0;
    };
    // The cheapest way found so far to one set of levels: the seconds its steps take and the steps
    // in order.
    struct Best {
        qint64 leading;
        std::vector<TSkill> path;
    };
    std::map<std::vector<int>, Best> reached{{start, {0, {}}}};
    // A layer holds the sets that are the same number of steps away from the start. Five skills
    // from level 0 give at most 6^5 = 7776 sets, far fewer than there are orders of 25 steps.
    std::vector<std::vector<int>> layer{start};
    // Doing nothing is a valid answer, so the result is at most the queue's own time.
    qint64 best = queue.SecondsWithLeadingSteps({}).rest;
    while (!layer.empty()) {
        std::map<std::vector<int>, Best> next;
        for (const std::vector<int> &levels : layer) {
            // This reference stays valid through the loop, since reached is changed only after the
            // whole layer is done.
            const Best &from = reached.at(levels);
            const TQueue::LeadTimes whole = queue.SecondsWithLeadingSteps(from.path);
            best = std::min(best, whole.leading + whole.rest);
            for (size_t i = 0; i < skills.size(); ++i) {
                if (levels[i] >= 5)
                    continue;
                bool allowed = true;
                // A requirement reads name=level. It is tested against the levels of this set, so
                // a skill opens up once an earlier step of the path has met it.
                for (const TSkillRequirement &r : skills[i]->requirements)
                    allowed = allowed && levelOf(levels, r.skill) >= r.text.section(u'=', 1).toInt();
                if (!allowed)
                    continue;
                TSkill step;
                step.baseSkill = skills[i];
                const TSkill *own = owner.skills.FindSkill(skills[i]->name);
                // The points stay those the owner has now, even for later steps of a path; the
                // progress within the path is carried by the two levels.
                step.skillPoints = own ? own->skillPoints : 0;
                step.fromLevel = levels[i];
                step.toLevel = levels[i] + 1;
                // Copied, because the same path is extended once for each skill that can be
                // raised.
                std::vector<TSkill> path = from.path;
                path.push_back(step);
                // Only the leading time is read here. What follows the steps is added when the new
                // set comes up as part of the next layer.
                const qint64 leading = queue.SecondsWithLeadingSteps(path, true).leading;
                std::vector<int> raised = levels;
                ++raised[i];
                // Different orders meet in the same set, such as Learning before Logic and Logic
                // before Learning; the faster one is kept.
                auto found = next.find(raised);
                if (found == next.end())
                    next.emplace(raised, Best{leading, std::move(path)});
                else if (leading < found->second.leading)
                    found->second = Best{leading, std::move(path)};
            }
        }
        // Each step raises one level by 1 and stops at 5, so the layers run out and the loop ends.
        layer.clear();
        for (auto &[levels, b] : next) {
            layer.push_back(levels);
            reached.insert_or_assign(levels, std::move(b));
        }
    }
    return best;
}

class LearningAdvisorTest : public ::testing::Test {
protected:
    void train(const QString &name, int level, qint64 extra = 0)
    {
        // The name has to be in the shipped database, since its rank is read without a check.
        owner.skills.PutSkill(name, SkillPointsForLevel(level, ShippedSkills().FindSkill(name)->rank) + extra);
    }

    // The pinned clock keeps the remaining training time the same in each call. owner comes before
    // queue, which takes its address.
    PinnedClock clock{QDateTime(QDate(2024, 3, 10), QTime(12, 0))};
    FakeOwner owner{ShippedSkills()};
    TQueue queue{&ShippedSkills(), &owner};
};

// The skills the search may raise. If the advice could draw on more than these, the search might
// miss a better total and the comparison would fail.
const QStringList kIntelligenceAndMemory{QStringLiteral("Learning"), QStringLiteral("Analytical Mind"),
                                         QStringLiteral("Logic"), QStringLiteral("Instant Recall"),
                                         QStringLiteral("Eidetic Memory")};

} // namespace

TEST_F(LearningAdvisorTest, choosesWhatAnExhaustiveSearchFinds)
{
    struct Case {
        const char *name;
        const char *queue;
        std::map<QString, int> trained; // learning skills
        bool trainingLearning;          // Learning 3 is in training (ends in an hour)
    };
    const std::vector<Case> cases{
        {"a short queue: nothing pays", "1#Mechanics=4-5", {}, false},
        {"a month of one skill", "1#Capital Repair Systems=0-5", {}, false},
        {"months, some levels trained", "1#Capital Repair Systems=0-5\n2#Cloaking=0-5\n3#Burst Projector Operation=0-4",
         {{QStringLiteral("Learning"), 2}, {QStringLiteral("Analytical Mind"), 4}},
         false},
        {"Learning in training", "1#Capital Repair Systems=0-5\n2#Cloaking=0-5", {{QStringLiteral("Learning"), 2}},
         true},
        {"everything at 5 already", "1#Capital Repair Systems=0-5",
         {{QStringLiteral("Learning"), 5}, {QStringLiteral("Analytical Mind"), 5}, {QStringLiteral("Logic"), 5},
          {QStringLiteral("Instant Recall"), 5}, {QStringLiteral("Eidetic Memory"), 5}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Owner and queue are shared by the cases, so skills, training and steps are cleared
        // before each one.
        owner.skills.Clear();
        owner.training = {};
        queue.EmptyQueue(true);
        owner.base = {20, 20, 20, 20, 20};
        // Trained up front so that these requirements do not bring helper steps into the queue.
        for (const char *prerequisite : {"Mechanics", "Hull Upgrades", "Repair Systems", "CPU Management",
                                         "Electronic Warfare"})
            train(QString::fromLatin1(prerequisite), 5);
        // Set back from 5 to 4, because the first case queues Mechanics from 4 to 5 and a level
        // already reached would drop that step.
        train(QStringLiteral("Mechanics"), 4);
        for (const auto &[name, level] : c.trained)
            train(name, level);
        if (c.trainingLearning) {
            // This case lists Learning at level 2 among its trained skills, so the lookup finds
            // it.
            TSkill *learning = owner.skills.FindSkill(QStringLiteral("Learning"));
            learning->fromLevel = 2;
            learning->toLevel = 3;
            owner.training.trainingSkill = learning;
            owner.training.trainingToLevel = 3;
            // TDateTime counts in days, so an hour is 3600 seconds divided by the seconds of a
            // day.
            owner.training.trainingEnd = TDateTime::now() + 3600.0 / kSecondsPerDay;
            queue.SetTrainingStep(learning);
        }
        queue.parseQueue(QString::fromLatin1(c.queue));

        const TLearningAdvice advice = AdviseLearning(queue);
        ASSERT_TRUE(advice.known);
        const TQueueHealth before = QueueHealthOf(queue, c.trainingLearning);
        EXPECT_EQ(advice.secondsBefore, before.secondsLeft);
        EXPECT_EQ(advice.secondsAfter, exhaustiveBest(queue, owner, kIntelligenceAndMemory));
        // Steps are advised exactly when they save time; a plan that only breaks even must come
        // out empty.
        EXPECT_EQ(advice.saved() > 0, !advice.steps.empty());
        qint64 stepSeconds = 0;
        for (const TAdvisedStep &step : advice.steps)
            stepSeconds += step.seconds;
        for (const TAdvisedStep &step : advice.steps) {
            const auto trained = c.trained.find(step.skill->name);
            // A step may not start below what is already trained, or below 3 for Learning while
            // that level is in training.
            int floor = trained == c.trained.end() ? 0 : trained->second;
            if (c.trainingLearning && step.skill->name == QStringLiteral("Learning"))
                floor = 3;
            EXPECT_GE(step.fromLevel, floor) << step.skill->name.toStdString();
            EXPECT_LT(step.fromLevel, step.toLevel);
            EXPECT_LE(step.toLevel, 5);
        }

        // Applied, the queue itself ends when the advice said; the training step stays first.
        const qsizetype count = queue.count();
        EXPECT_EQ(ApplyLearningAdvice(queue, advice), !advice.steps.empty());
        EXPECT_EQ(queue.count(), count + qsizetype(advice.steps.size()));
        EXPECT_EQ(QueueHealthOf(queue, c.trainingLearning).secondsLeft, advice.secondsAfter);
        // The steps' own times are those the queue now gives them.
        const std::vector<qint64> seconds = queue.AllStepSeconds();
        // The training step keeps position 0, so the advised steps begin behind it.
        const qsizetype first = c.trainingLearning ? 1 : 0;
        EXPECT_EQ(std::accumulate(seconds.begin() + first, seconds.begin() + first + qsizetype(advice.steps.size()), qint64(0)),
                  stepSeconds);
        if (c.trainingLearning) {
            // The first step must still borrow the owner's skill, so the training step was not
            // replaced by a copy.
            EXPECT_FALSE(queue.at(0)->ownsSkill());
        }
    }
}

TEST_F(LearningAdvisorTest, nothingToAdviseWithoutATime)
{
    owner.base = {20, 20, 20, 20, 20};
    // An empty queue has a known end, now, and nothing to shorten.
    TLearningAdvice advice = AdviseLearning(queue);
    EXPECT_TRUE(advice.known);
    EXPECT_TRUE(advice.steps.empty());
    EXPECT_EQ(advice.secondsBefore, 0);
    EXPECT_FALSE(ApplyLearningAdvice(queue, advice));

    // A queue that holds Learning itself: it is not proposed again, nor moved.
    train(QStringLiteral("Mechanics"), 5);
    queue.parseQueue(QStringLiteral("1#Capital Repair Systems=0-5\n2#Learning=0-5"));
    advice = AdviseLearning(queue);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(advice.steps.empty());
    for (const TAdvisedStep &step : advice.steps)
        EXPECT_NE(step.skill->name, QStringLiteral("Learning"));

    // With all attributes at 0 no step has a time, so there is nothing to compare and the advice
    // is marked unknown.
    owner.base = {0, 0, 0, 0, 0};
    advice = AdviseLearning(queue);
    EXPECT_FALSE(advice.known);
    EXPECT_TRUE(advice.steps.empty());
}
