// The skill list with "all skills" and every column shown (about 500 rows): filling it, and sorting it
// by each column (goal: under 50 ms each); the what-if grid's 169 cells (goal: under 5 ms); the growth
// chart over a 10,000-entry history with a 5-day average.
#include "benchsupport.h"
#include "charts/chartdata.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "model/skilllist.h"
#include "model/skillproperties.h"
#include "storage/cfg.h"
#include "util/stamps.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct World {
    World()
    {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        character = std::make_unique<TCharacter>(QStringLiteral("Bench"), cfg, &ShippedSkills());
        character->baseAttributes = TAttributes{9, 8, 7, 6, 5};
        // Every third skill trained to a level of its own, with priorities and notes on some.
        for (qsizetype i = 0; i < ShippedSkills().count(); i += 3) {
            const TBaseSkill *b = ShippedSkills().at(i);
            // i advances by 3, so i % 6 is only ever 0 or 3 and the levels alternate between those
            // two. Adding i puts the points a little above the level's threshold, by 9 for the
            // skill at index 9.
            character->skills.PutSkill(b->name, SkillPointsForLevel(int(i % 6), b->rank) + i);
            // Among multiples of 3 this picks 0, 21, 42 and so on. There i % 3 is 0, so the
            // priority set is "1".
            if (i % 7 == 0)
                character->SetSkillPriority(b->name, QString::number(1 + i % 3));
        }
        QStringList history;
        // Read once, so the entries are evenly spaced. The unit is days: 0.03 is about 43 minutes,
        // and the 10,000 entries run from 300 days ago to about 43 minutes ago, with points rising
        // from 1,000,000 to 1,369,963.
        const TDateTime now = TDateTime::now();
        for (int i = 0; i < 10000; ++i)
            history << FormatStamp(now - 300 + i * 0.03) + u'=' + QString::number(1000000 + i * 37);
        character->spHistory = history;
    }
    static QStringList allColumns()
    {
        QStringList columns;
        for (const TColumnSetting &c : SkillListColumnDefaults())
            columns << c.caption;
        return columns;
    }
    // Declared first so that it is destroyed last, after the character and the configuration that
    // use paths inside it.
    QTemporaryDir dir;
    TCFG cfg;
    std::unique_ptr<TCharacter> character;
};

World &world()
{
    static World w;
    return w;
}

// Builds a new list in each iteration, so the time covers its construction as well as the filling.
void BM_FillAllSkills(benchmark::State &state)
{
    for (auto _ : state) {
        TSkillList list(*world().character, true, World::allColumns());
        list.Fill();
        benchmark::DoNotOptimize(list.rows().size());
    }
}
BENCHMARK(BM_FillAllSkills)->Unit(benchmark::kMillisecond);

void BM_SortAllSkills(benchmark::State &state)
{
    const QStringList columns = World::allColumns();
    // The benchmark argument is an index into the default columns, and the caption found there is
    // both the sort key and the label in the report.
    const QString column = columns.at(state.range(0));
    TSkillList list(*world().character, true, columns);
    list.Fill();
    bool ascending = true;
    for (auto _ : state) {
        list.Sort(column, ascending);
        // Reversing the direction each time keeps the sort from being handed a list already in the
        // wanted order. The time reported is thus a mean over both directions.
        ascending = !ascending;
    }
    state.SetLabel(column.toStdString());
}
// DenseRange includes both ends, so this makes 21 runs and needs at least 21 default columns. A
// column added beyond index 20 is not measured until the range is widened.
BENCHMARK(BM_SortAllSkills)->DenseRange(0, 20)->Unit(benchmark::kMillisecond);

void BM_WhatIfGrid(benchmark::State &state)
{
    // Looked up before the loop; index 1 requires the character to hold at least two skills.
    const TSkill *skill = world().character->skills.at(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(SkillProperties::WhatIfGrid(*world().character, *skill,
                                                             SkillProperties::GridMode::Percentage));
}
BENCHMARK(BM_WhatIfGrid)->Unit(benchmark::kMicrosecond);

void BM_GrowthChart10000(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GrowthChart(*world().character, QStringLiteral("all"), QStringLiteral("5 days")));
}
BENCHMARK(BM_GrowthChart10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
