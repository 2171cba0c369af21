// Every text export content in every format for a character with 400 skills and a 50-step queue,
// one render per iteration (goal: the whole set well under the 5-second export tick), against
// writing the same number of lines with QString::arg alone (goal: each render within 5x of it).
#include "export/exportcontent.h"
#include "export/exportrenderer.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "model/skillprocessor.h"
#include "retrieval/accounts.h"
#include "storage/cfg.h"
#include "storage/scriptprovider.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

struct World {
    World()
    {
        TSkillprocessor(database).LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
        // The application folder and the settings file are both placed in the temporary directory
        // before LoadFolders runs, and the account is created only after that.
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        cfg.LoadFolders();
        accounts = std::make_unique<TAccounts>(cfg, database);
        TAccount *account = accounts->AddAccount(QStringLiteral("pilot"), QString(), false, true);
        account->xmlFolder = cfg.XMLDir();
        character = account->AddCharacter(QStringLiteral("Bench Pilot"), 91000001);
        character->baseAttributes = TAttributes{9, 8, 10, 6, 7};
        // Levels cycle through 0 to 5 by database index, so index 8 gets the points of level 2 at
        // its own rank. The loop also ends with the database, so a database of under 400 skills
        // gives a smaller character without any error.
        for (qsizetype i = 0; i < database.count() && character->skills.count() < 400; ++i)
            character->SetSkillPoints(database.at(i)->name, SkillPointsForLevel(int(i % 6), database.at(i)->rank));
        // Each skill below level 5 is queued for its next level, for example from 2 to 3, and a
        // skill already at 5 is passed over. Fewer than 50 steps result if the skills run out
        // first.
        for (qsizetype i = 0; i < character->skills.count() && character->queue.count() < 50; ++i) {
            const TSkill *skill = character->skills.at(i);
            if (skill->Level() < 5)
                character->queue.AddToQueue(skill->BaseName(), skill->Level() + 1, -1);
        }
        QFile sheet(character->sheetFile);
        if (sheet.open(QIODevice::WriteOnly))
            sheet.write("<?xml version=\"1.0\"?>\r\n<charactersheet/>\r\n");
        // The templates that wrap() puts around the XML and HTML bodies. Each has its own body
        // placeholder, and they are kept this short so that the rendering dominates the time.
        scripts.SetScript(QStringLiteral("ExportXML"), QStringLiteral("<export>\r\n@@XMLBODY@@\r\n</export>"));
        scripts.SetScript(QStringLiteral("ExportHTML"), QStringLiteral("<html>@@STYLE@@<body>\r\n@@HTMLBODY@@\r\n</body></html>"));
    }

    // Declared first and so destroyed last: the folder is removed only after the accounts and the
    // configuration are gone. For the same reason accounts stands below cfg and database, which it
    // is constructed from.
    QTemporaryDir dir;
    TCFG cfg;
    TBaseSkillSet database;
    std::unique_ptr<TAccounts> accounts;
    TCharacter *character = nullptr;
    TScriptProvider scripts;
};

World &world()
{
    // Built on the first call and then shared. Both render benchmarks make that call before their
    // timed loop, so loading the database is not measured.
    static World w;
    return w;
}

const int kContents[] = {ExportContent::kEveXml,        ExportContent::kQueue,      ExportContent::kSkillCategories,
                         ExportContent::kTrainingTime,  ExportContent::kTrainingTimeDone,
                         ExportContent::kLevelCount,    ExportContent::kQueueFile};

// Times one content and format pair, template included. The newline count is taken inside the loop
// and is therefore part of the time; the counter reports the value of the last iteration.
void BM_Render(benchmark::State &state)
{
    const int content = int(state.range(0));
    const int format = int(state.range(1));
    const TExportRenderer renderer(world().accounts.get(), world().scripts, world().cfg);
    qsizetype lines = 0;
    for (auto _ : state) {
        const QString body = renderer.wrap(content, format, renderer.renderText(content, format, QStringLiteral("Bench Pilot")));
        lines = body.count(u'\n');
        benchmark::DoNotOptimize(body);
    }
    state.counters["lines"] = double(lines);
    state.SetLabel(QString(ExportContent::Keyword(content) + u' ' + ExportFormat::Keyword(format)).toStdString());
}

// The floor: as many formatted lines as the largest render, made with QString::arg and joined.
void BM_ArgLines(benchmark::State &state)
{
    // The line for i = 7 reads "  Some Skill Name [2->3] ( 42%) 2 days, 3 hours". The string
    // starts empty in each iteration, so its growth is part of the floor.
    const qsizetype count = state.range(0);
    for (auto _ : state) {
        QString body;
        for (qsizetype i = 0; i < count; ++i)
            body += QStringLiteral("  %1 [%2->%3] (%4) %5\r\n")
                        .arg(QStringLiteral("Some Skill Name"))
                        .arg(i % 5)
                        .arg(i % 5 + 1)
                        .arg(QStringLiteral(" 42%"), QStringLiteral("2 days, 3 hours"));
        benchmark::DoNotOptimize(body);
    }
}

// One iteration makes 21 renders, seven contents in three formats. It calls renderText without
// wrap, so the templates are left out here.
void BM_WholeSet(benchmark::State &state)
{
    const TExportRenderer renderer(world().accounts.get(), world().scripts, world().cfg);
    for (auto _ : state) {
        for (int content : kContents)
            for (int format = 0; format < 3; ++format)
                benchmark::DoNotOptimize(renderer.renderText(content, format, QStringLiteral("Bench Pilot")));
    }
}

// The order inside each pair matters: BM_Render reads the content from range(0) and the format
// from range(1).
void renderArgs(benchmark::internal::Benchmark *b)
{
    for (int content : kContents)
        for (int format = 0; format < 3; ++format)
            b->Args({content, format});
}

} // namespace

BENCHMARK(BM_Render)->Apply(renderArgs)->Unit(benchmark::kMicrosecond);
// Two line counts, to be set against the "lines" counter that BM_Render reports.
BENCHMARK(BM_ArgLines)->Arg(450)->Arg(1300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeSet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
