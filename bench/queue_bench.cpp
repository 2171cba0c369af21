// Step times of a whole queue: StepSeconds per step (a walk from the front each, quadratic) against
// the one-pass AllStepSeconds, on the same 1000-step queue in one run (goal: at least 50x faster);
// the once-a-second refresh of 20 characters with 100-step queues (goal: well under 2 ms a tick); and
// the queue health of 50 characters with 100-step queues (goal: under 5 ms); the learning advisor on
// a 200-step queue of the shipped skills (goal: under 100 ms).
#include "benchsupport.h"
#include "model/baseskillset.h"
#include "model/learningadvisor.h"
#include "model/queue.h"
#include "model/queuehealth.h"
#include "model/queueowner.h"
#include "model/skillset.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

const TBaseSkillSet &database()
{
    static const TBaseSkillSet *set = [] {
        auto *s = new TBaseSkillSet;
        const char *names[] = {"Learning", "Iron Will", "Focus", "Logic", "Analytical Mind", "Clarity",
                               "Empathy", "Instant Recall", "Gunnery", "Navigation", "Drones", "Mining"};
        for (int i = 0; i < 12; ++i) {
            auto b = std::make_unique<TBaseSkill>();
            b->name = QString::fromLatin1(names[i]);
            b->rank = quint16(1 + i % 5);
            b->primaryAttribute = TAttribute(i % 5);
            b->secondaryAttribute = TAttribute((i + 2) % 5);
            s->Append(std::move(b));
        }
        return s;
    }();
    return *set;
}

class Owner final : public TQueueOwner {
public:
    explicit Owner(const TBaseSkillSet &skillDatabase = database()) : skills(&skillDatabase), books(&skillDatabase) {}
    QString ownerName() const override { return QStringLiteral("bench"); }
    const TSkillSet &ownerSkills() const override { return skills; }
    const TSkillSet &ownerBooks() const override { return books; }
    const TTrainingState &ownerTraining() const override { return training; }
    TAttributes GetAttributes() const override { return skills.GetAttributes(base, implants); }
    int LearningLevel() const override { return skills.LearningLevel(); }
    void startTrainingFromQueue(const QString &) override {}
    void clearTrainingFromQueue() override {}

    TSkillSet skills, books;
    TTrainingState training;
    TAttributes base{9, 8, 7, 6, 10};
    TAttributes implants;
};

// A character training one skill, with `steps` queued steps over every skill of the database.
struct Character {
    explicit Character(int steps, unsigned seed)
    {
        owner.skills.PutSkill(QStringLiteral("Learning"), 8000);
        TSkill *training = owner.skills.PutSkill(QStringLiteral("Gunnery"), 1414);
        training->fromLevel = 2;
        training->toLevel = 3;
        owner.training.trainingSkill = training;
        owner.training.trainingEnd = TDateTime::now() + 0.5;
        queue.SetTrainingStep(training);
        std::mt19937 random(seed);
        for (int i = 1; i < steps; ++i) {
            TQueueItem *step = queue.AddByName(database().at(qsizetype(random() % 12))->name, 0, true);
            step->skill->fromLevel = int(random() % 5);
            step->skill->toLevel = step->skill->fromLevel + 1;
        }
    }
    Owner owner;
    TQueue queue{&database(), &owner};
};

void BM_StepSecondsEachStep(benchmark::State &state)
{
    Character c(int(state.range(0)), 1);
    for (auto _ : state) {
        qint64 sum = 0;
        for (qsizetype i = 0; i < c.queue.count(); ++i)
            sum += c.queue.StepSeconds(c.queue.at(i));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StepSecondsEachStep)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AllStepSecondsOnePass(benchmark::State &state)
{
    Character c(int(state.range(0)), 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.queue.AllStepSeconds());
}
BENCHMARK(BM_AllStepSecondsOnePass)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One tick: each character's planner bars (every step's time) and its training row refresh.
void BM_RefreshTick20x100(benchmark::State &state)
{
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<TQueueDisplay> displays;
    for (unsigned i = 0; i < 20; ++i) {
        characters.push_back(std::make_unique<Character>(100, i + 7));
        displays.push_back(characters.back()->queue.QueueRows());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < characters.size(); ++i) {
            characters[i]->queue.LayoutBars(1000, 14, 0, 10);
            characters[i]->queue.RefreshTrainingRow(displays[i]);
        }
        benchmark::DoNotOptimize(displays.data());
    }
}
BENCHMARK(BM_RefreshTick20x100)->Unit(benchmark::kMicrosecond);

// The display after an edit: rebuild, every row, styles (random steps collapse to a few dozen).
void BM_QueueRows(benchmark::State &state)
{
    Character c(int(state.range(0)), 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.queue.QueueRows());
}
BENCHMARK(BM_QueueRows)->Arg(100)->Unit(benchmark::kMicrosecond);

// Queue health of every character, as the overview and the queue health command compute it (goal:
// under 5 ms for 50 characters with 100-step queues).
void BM_QueueHealth50x100(benchmark::State &state)
{
    std::vector<std::unique_ptr<Character>> characters;
    for (unsigned i = 0; i < 50; ++i)
        characters.push_back(std::make_unique<Character>(100, i + 11));
    for (auto _ : state) {
        qint64 sum = 0;
        for (const auto &c : characters)
            sum += QueueHealthOf(c->queue, true).secondsLeft;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_QueueHealth50x100)->Unit(benchmark::kMicrosecond);

// A fresh character with no learning skills and 200 one-level steps of the shipped database's other
// skills (levels 1 to 5, months of training): the advisor's every round weighs every candidate.
void BM_LearningAdvice200(benchmark::State &state)
{
    const TBaseSkillSet &shipped = ShippedSkills();
    Owner pilot(shipped);
    pilot.base = {20, 20, 20, 20, 20};
    TQueue queue(&shipped, &pilot);
    std::mt19937 random(5);
    while (queue.count() < 200) {
        const TBaseSkill *skill = shipped.at(qsizetype(random() % quint32(shipped.count())));
        if (skill->category == QStringLiteral("Learning") || skill->rank > 16)
            continue;
        TQueueItem *step = queue.AddByName(skill->name, 0, true);
        step->skill->fromLevel = int(random() % 5);
        step->skill->toLevel = step->skill->fromLevel + 1;
    }
    qsizetype steps = 0;
    for (auto _ : state) {
        const TLearningAdvice advice = AdviseLearning(queue);
        steps = qsizetype(advice.steps.size());
        benchmark::DoNotOptimize(advice.secondsAfter);
    }
    state.counters["advisedSteps"] = double(steps);
}
BENCHMARK(BM_LearningAdvice200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
