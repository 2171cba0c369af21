// Headless start and stop of the real binary, on a fresh application folder (argument 0) and on a
// made-up folder of 50 characters with 120-skill sheets and 100-step queues (argument 50). Wall time
// is the whole process; the counters, from outside the process:
//   startup_ms    process start to "skillwright initialization completed" (application log stamps)
//   shutdown_ms   "closing skillwright" to the process's exit
//   replaced      times settings.dat was replaced in one run (inotify); each replacement writes the
//                 whole file, so this is also the bytes written as a multiple of its size
#include "manycharacters.h"
#include "model/baseskillset.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

namespace {
const QString kBinary = QStringLiteral(SKW_BINARY_DIR "/bin/skillwright");

// Local time of the newest application log's line containing `text`; invalid when there is none.
QDateTime logLineTime(const QString &appDir, const char *text)
{
    const QDir logs(appDir + QStringLiteral("/logs"));
    const QStringList files = logs.entryList({QStringLiteral("app*.log")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return {};
    QFile f(logs.filePath(files.last()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.contains(text)) {
            const QTime t = QTime::fromString(QString::fromLatin1(line.left(12)), QStringLiteral("hh:mm:ss.zzz"));
            return QDateTime(QDate::currentDate(), t);
        }
    }
    return {};
}

// Counts settings.dat being replaced (a file renamed onto its name) in one folder.
class ReplaceCounter {
public:
    explicit ReplaceCounter(const QString &folder)
    {
        m_fd = inotify_init1(IN_NONBLOCK);
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~ReplaceCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int count()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n;
        while (m_fd >= 0 && (n = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len && qstrcmp(event->name, "settings.dat") == 0)
                    ++m_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd = -1;
    int m_count = 0;
};

void BM_HeadlessStartUpAndShutDown(benchmark::State &state)
{
    const int characters = int(state.range(0));
    QTemporaryDir folder;
    if (characters > 0) {
        TBaseSkillSet skills;
        skills.LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
        ManyCharactersOptions options;
        options.characters = characters;
        if (!WriteManyCharacterFolder(folder.path(), skills, options)) {
            state.SkipWithError("cannot write the folder");
            return;
        }
        // The first run writes every side file and tidies the queues; the runs measured are the ones after.
        QProcess settle;
        settle.start(kBinary, {QStringLiteral("--appdir"), folder.path(), QStringLiteral("--headless"),
                               QStringLiteral("--run-for"), QStringLiteral("0")});
        settle.waitForFinished(60000);
    }
    double startUp = 0, shutDown = 0, replaced = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir fresh;
        const QString appDir = characters > 0 ? folder.path() : fresh.path();
        QDir(appDir + QStringLiteral("/logs")).removeRecursively();
        ReplaceCounter counter(appDir);
        state.ResumeTiming();
        const QDateTime started = QDateTime::currentDateTime();
        QProcess p;
        p.start(kBinary, {QStringLiteral("--appdir"), appDir, QStringLiteral("--headless"), QStringLiteral("--run-for"),
                          QStringLiteral("0")});
        p.waitForFinished(60000);
        const QDateTime ended = QDateTime::currentDateTime();
        state.PauseTiming();
        startUp += started.msecsTo(logLineTime(appDir, "skillwright initialization completed"));
        shutDown += logLineTime(appDir, "closing skillwright").msecsTo(ended);
        replaced += counter.count();
        ++runs;
        state.ResumeTiming();
    }
    state.counters["startup_ms"] = startUp / runs;
    state.counters["shutdown_ms"] = shutDown / runs;
    state.counters["replaced"] = replaced / runs;
}
BENCHMARK(BM_HeadlessStartUpAndShutDown)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

BENCHMARK_MAIN();
