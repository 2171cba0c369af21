// Headless start-up of the real binary on a fresh application folder: the whole process
// (start-up, shutdown, exit) and, as a counter, start to "skillwright initialization completed"
// as the application log times it.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

namespace {
const QString kBinary = QStringLiteral(SKW_BINARY_DIR "/bin/skillwright");

// Milliseconds between the first and the completion line of the newest application log.
double startUpMillis(const QString &appDir)
{
    const QDir logs(appDir + QStringLiteral("/logs"));
    const QStringList files = logs.entryList({QStringLiteral("app*.log")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return -1;
    QFile f(logs.filePath(files.last()));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    QTime start, done;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QTime t = QTime::fromString(QString::fromLatin1(line.left(12)), QStringLiteral("hh:mm:ss.zzz"));
        if (line.contains("starting Skillwright"))
            start = t;
        else if (line.contains("skillwright initialization completed"))
            done = t;
    }
    return start.isValid() && done.isValid() ? start.msecsTo(done) : -1;
}

void BM_HeadlessStartUpAndShutDown(benchmark::State &state)
{
    double inProcess = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QProcess p;
        p.start(kBinary, {QStringLiteral("--appdir"), dir.path(), QStringLiteral("--headless"),
                          QStringLiteral("--run-for"), QStringLiteral("0")});
        p.waitForFinished(30000);
        state.PauseTiming();
        inProcess += startUpMillis(dir.path());
        ++runs;
        state.ResumeTiming();
    }
    state.counters["startup_ms"] = runs ? inProcess / runs : -1;
}
BENCHMARK(BM_HeadlessStartUpAndShutDown)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
