// One planner-strip tick: the strip's layout (axis, schedule occurrences, 20 characters with 100-step
// queues) with the blocked test of every step against a 50-entry schedule. The entries started ten
// years ago against the same entries started today: the first visible occurrence of a repeating entry
// is found by arithmetic, so an old schedule costs no more (goal: ratio at most 1.2). The ratio is
// printed after the benchmarks.
#include "benchsupport.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "notify/agendalist.h"
#include "notify/plannerlayout.h"
#include "storage/cfg.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>

namespace {

struct World {
    explicit World(double ageInDays)
    {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        std::mt19937 random(11);
        for (int i = 0; i < 20; ++i) {
            auto c = std::make_unique<TCharacter>(QStringLiteral("Pilot %1").arg(i), cfg, &ShippedSkills());
            c->baseAttributes = TAttributes{9, 8, 7, 6, 10};
            for (int s = 0; s < 100; ++s) {
                TQueueItem *step = c->queue.AddByName(ShippedSkills().at(qsizetype(random() % ShippedSkills().count()))->name,
                                                      0, true);
                step->skill->fromLevel = int(random() % 5);
                step->skill->toLevel = step->skill->fromLevel + 1;
            }
            list << c.get();
            characters.push_back(std::move(c));
        }
        const TDateTime today(std::floor(TDateTime::now().value()));
        for (int e = 0; e < 50; ++e) {
            auto item = std::make_unique<TAgendaItem>();
            const double hour = (e % 24) / 24.0;
            item->setStart(today - ageInDays + hour);
            item->setEnd(today - ageInDays + hour + (1 + e % 5) / 24.0);
            item->periodical = e % 5 != 0;
            item->period = TAgendaPeriod(e % 3);
            agenda.add(std::move(item));
        }
        options.width = 1400;
        options.days = 14;
        options.agenda = &agenda;
    }

    void tick()
    {
        options.now = TDateTime::now();
        layout.Build(options, list);
        benchmark::DoNotOptimize(layout.rows().data());
    }

    QTemporaryDir dir;
    TCFG cfg;
    std::vector<std::unique_ptr<TCharacter>> characters;
    QList<TCharacter *> list;
    TAgendaList agenda;
    TPlannerLayout::Options options;
    TPlannerLayout layout;
};

constexpr double kTenYears = 3652.0;

void BM_PlannerTick(benchmark::State &state)
{
    World world(double(state.range(0)));
    for (auto _ : state)
        world.tick();
}
BENCHMARK(BM_PlannerTick)->Arg(0)->Arg(int(kTenYears))->ArgName("entryAgeDays")->Unit(benchmark::kMicrosecond);

// The best of several rounds, per tick, in microseconds of this process's processor time (other
// work on the machine does not count).
double microsecondsPerTick(World &world)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        const std::clock_t begin = std::clock();
        constexpr int kTicks = 50;
        for (int i = 0; i < kTicks; ++i)
            world.tick();
        best = std::min(best, double(std::clock() - begin) * 1e6 / CLOCKS_PER_SEC / kTicks);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    World today(0);
    World tenYears(kTenYears);
    const double fresh = microsecondsPerTick(today);
    const double old = microsecondsPerTick(tenYears);
    std::printf("planner tick: %.0f us with entries started today, %.0f us with entries started ten years ago; "
                "ratio %.2f (goal: at most 1.2)\n",
                fresh, old, old / fresh);
    return 0;
}
