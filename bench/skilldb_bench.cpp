// Loading the shipped skill database against a bare expat parse of the same bytes.
// Goal: the full load (tokens, paths, skills, resolved prerequisites) within 3x the bare parse.
#include "model/baseskillset.h"
#include "model/skillprocessor.h"
#include "util/xmltokenizer.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <expat.h>

namespace {

// SKW_SOURCE_DIR has to be a string literal, since it is joined to the rest of the path at compile
// time.
const QString kPath = QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml");

// Returns no bytes when the file cannot be opened. BM_BareExpatParse then reports "parse failed",
// because an empty document is not well-formed XML.
QByteArray shippedBytes()
{
    QFile f(kPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void BM_BareExpatParse(benchmark::State &state)
{
    const QByteArray bytes = shippedBytes();
    for (auto _ : state) {
        // A parser that has received its final buffer cannot take another document without a
        // reset, so each iteration creates and frees its own. No handlers are set, which leaves
        // only expat's own work.
        XML_Parser p = XML_ParserCreate(nullptr);
        const bool ok = XML_Parse(p, bytes.constData(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(p);
        if (!ok)
            state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BareExpatParse);

void BM_TokenizeOnly(benchmark::State &state)
{
    const QByteArray bytes = shippedBytes();
    for (auto _ : state) {
        qsizetype n = 0;
        TXmlTokenizer tokenizer;
        // Counting the tokens gives the callback a result that must be kept.
        tokenizer.parse(bytes, [&n](const TXmlToken &) { ++n; });
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_TokenizeOnly);

void BM_LoadFromBytes(benchmark::State &state)
{
    const QByteArray bytes = shippedBytes();
    for (auto _ : state) {
        // A new set each time, so skills do not pile up across iterations; destroying it is timed
        // too.
        TBaseSkillSet set;
        TSkillprocessor processor(set);
        if (processor.LoadFromBytes(bytes) != 0 || set.count() == 0)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LoadFromBytes);

// Adds opening and reading the file to what BM_LoadFromBytes measures.
void BM_LoadFromFile(benchmark::State &state)
{
    for (auto _ : state) {
        TBaseSkillSet set;
        if (set.LoadFromFile(kPath) != 0 || set.count() == 0)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadFromFile);

} // namespace

BENCHMARK_MAIN();
