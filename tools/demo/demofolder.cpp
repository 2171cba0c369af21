// skw-demo DIR SITE STATUS: the demo's application folder, pointed at a running simulated game site.
// Made on first use (the example account, notification rules, a schedule entry, an export job); on
// later runs only the site's addresses change, which differ per run.

#include "export/exportcontent.h"
#include "export/exportitem.h"
#include "export/exportlist.h"
#include "notify/agendaitem.h"
#include "notify/agendalist.h"
#include "storage/inifile.h"
#include "storage/secure.h"
#include "util/datetime.h"
#include "util/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>

namespace {
// Raised when what a new demo folder holds changes; an older folder is made anew.
const QByteArray kDemoVersion = "2";

void writeMarker(const QString &path)
{
    QFile marker(path);
    if (!marker.open(QIODevice::WriteOnly) || marker.write(kDemoVersion + '\n') < 0)
        throw EFileError(QStringLiteral("cannot write %1").arg(path));
}

void makeFolder(const QString &dir)
{
    TIniUpdate update(TIniFile(dir + QStringLiteral("/settings.dat")));
    TIniFile &ini = update.ini();
    const QString app = QStringLiteral("application");
    ini.WriteString(app, QStringLiteral("updatemode"), QStringLiteral("smart"));
    ini.WriteBool(app, QStringLiteral("UpdateOnStartup"), true);
    ini.WriteBool(app, QStringLiteral("TranquilityMOTD"), true);
    ini.WriteBool(app, QStringLiteral("UpdateServerStatus"), true);
    ini.WriteInteger(app, QStringLiteral("ServerStatusInterval"), 60);
    ini.WriteString(QStringLiteral("accounts"), QStringLiteral("pilot"),
                    QStringLiteral("1#0#") + TSecure().Encipher(QStringLiteral("hunter2")));
    // Pop-ups before and at the end of a training, when the server goes down, and a day before a
    // queue runs out.
    ini.WriteString(QStringLiteral("action"), QStringLiteral("0"), QStringLiteral("1,skill,message,-600,[],"));
    ini.WriteString(QStringLiteral("action"), QStringLiteral("1"), QStringLiteral("1,skill,message,0,[],"));
    ini.WriteString(QStringLiteral("action"), QStringLiteral("2"),
                    QStringLiteral("1,serverdown,message,0,[],the game server is down"));
    ini.WriteString(QStringLiteral("action"), QStringLiteral("3"),
                    QStringLiteral("1,queueend,message,-86400,[],time to plan the next skills"));
    update.Commit();

    // An evening that blocks training ends, every day.
    TAgendaList schedule(true);
    auto evening = std::make_unique<TAgendaItem>();
    const TDateTime today(std::floor(TDateTime::now().value()));
    evening->setStart(today + 19.0 / 24);
    evening->setEnd(today + 23.0 / 24);
    evening->description = QStringLiteral("fleet night (no training ends, please)");
    evening->periodical = true;
    evening->period = TAgendaPeriod::Day;
    schedule.add(std::move(evening));
    schedule.saveToFile(dir + QStringLiteral("/schedule.bfs"));

    // The training times of every character as an HTML page, every hour.
    TExportList exports;
    auto job = std::make_unique<TExportItem>();
    job->name = QStringLiteral("training times");
    job->active = true;
    job->location = TExportLocation::Local;
    job->content = ExportContent::FromKeyword(QStringLiteral("skillttt"));
    job->format = TExportFormat::Html;
    job->minutes = 60;
    job->localFolder = dir + QStringLiteral("/exports/");
    exports.add(std::move(job));
    exports.saveToFile(dir + QStringLiteral("/exports.bfs"));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: skw-demo DIR SITE STATUS\n"
                             "  e.g. skw-demo build/demo http://127.0.0.1:8081 127.0.0.1:26000\n");
        return 2;
    }
    const QString dir = QDir(args.at(1)).absolutePath();
    const QString site = args.at(2);
    const QString marker = dir + QStringLiteral("/demo.version");
    try {
        QFile existing(marker);
        const bool current = existing.open(QIODevice::ReadOnly) && existing.readAll().trimmed() == kDemoVersion;
        if (!current && QDir(dir).exists() && !QDir(dir).isEmpty()) {
            std::printf("skw-demo: %s was made by another version of the demo; it is made anew\n", qPrintable(dir));
            QDir(dir).removeRecursively();
        }
        if (!QDir().mkpath(dir))
            throw EFileError(QStringLiteral("cannot create %1").arg(dir));
        if (!current) {
            makeFolder(dir);
            writeMarker(marker);
        }
        TIniUpdate update(TIniFile(dir + QStringLiteral("/settings.dat")));
        TIniFile &ini = update.ini();
        ini.WriteString(QStringLiteral("servers"), QStringLiteral("site"), site);
        ini.WriteString(QStringLiteral("servers"), QStringLiteral("portrait"), site + QStringLiteral("/serv.asp?s=64&c=%d"));
        ini.WriteString(QStringLiteral("servers"), QStringLiteral("status"), args.at(3));
        ini.WriteString(QStringLiteral("update"), QStringLiteral("versionURL"), site + QStringLiteral("/skillwright/version.asp"));
        ini.WriteString(QStringLiteral("update"), QStringLiteral("infoXMLfile"), site + QStringLiteral("/skillwright/news.xml"));
        update.Commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "skw-demo: %s\n", e.what());
        return 1;
    }
    std::printf("skw-demo: %s is ready (account pilot, password hunter2)\n", qPrintable(dir));
    return 0;
}
