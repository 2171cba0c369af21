/*
 * Writes a diagnostic snapshot of the running program into one folder and returns the paths of the
 * files found there. A folder that cannot be created ends the call with an EFileError; the writing
 * steps after that run through `attempt`, which turns an exception into a line of `failures`.
 * Order matters: files named in `kept` are written first, then other old files are removed, and
 * only then are the settings, logs and reports written.
 */
#include "rundata.h"

#include "exceptionreports.h"
#include "logger.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/sysinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Turns the false result into an exception, which is the only kind of failure `attempt` records.
void writeLines(const QString &path, const QStringList &lines)
{
    if (!WriteLogLines(path, lines))
        throw EFileError(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

QStringList WriteRunData(const QString &folder, const TRunDataHooks &hooks, QStringList *failures)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw EFileError(QStringLiteral("cannot create %1").arg(folder));
    const QString base = dir.absolutePath() + QLatin1Char('/');

    // A snapshot is most wanted when something is wrong: each part is written even when another fails.
    const auto attempt = [failures](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            if (failures)
                failures->append(QString::fromUtf8(e.what()));
        } catch (...) {
            if (failures)
                failures->append(QStringLiteral("unknown exception"));
        }
    };

    // The character documents rarely change between runs: those files are left alone when they hold
    // the same, the rest of the last snapshot goes.
    QSet<QString> kept;
    const auto keep = [&](const QString &name, const QByteArray &bytes) {
        // The name is noted before the write is tried, so after a failed write the clean-up does
        // not delete the earlier copy.
        kept.insert(name);
        attempt([&] { ReplaceFileIfChanged(base + name, bytes); });
    };
    if (hooks.characters) {
        QList<TRunDataCharacter> characters;
        attempt([&] { characters = hooks.characters(); });
        for (const TRunDataCharacter &c : std::as_const(characters)) {
            const QString id = QString::number(c.characterID);
            keep(id + QStringLiteral(".xml"), c.sheetXml);
            keep(id + QStringLiteral(".training.xml"), c.trainingXml);
        }
    }
    keep(QStringLiteral("OSinfo.txt"), OsVersionText().toUtf8());
    // Has to run before the logs are written, as their names are not in `kept` and they would be
    // deleted. Subfolders are not touched.
    for (const QFileInfo &old : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!kept.contains(old.fileName()))
            QFile::remove(old.absoluteFilePath());
    }

    if (hooks.saveSettingsCopy)
        attempt([&] { hooks.saveSettingsCopy(base + QStringLiteral("settings.dat")); });

    if (hooks.logger)
        attempt([&] {
            // With no errors recorded, SaveTo returns true and creates no file, whereas an empty
            // application log still gives an empty file.
            if (!hooks.logger->SaveTo(base + QStringLiteral("error.log")))
                throw EFileError(QStringLiteral("cannot write %1error.log").arg(base));
        });
    if (hooks.appLog)
        attempt([&] { writeLines(base + QStringLiteral("application.log"), hooks.appLog->lines()); });
    if (hooks.connectionLog)
        attempt([&] { writeLines(base + QStringLiteral("connection.log"), hooks.connectionLog->lines()); });

    // Reports named while the log folder was missing were never written.
    for (const QString &report : RecordedReportFiles()) {
        if (QFileInfo(report).isFile())
            attempt([&] { CopyFileTo(report, base + QFileInfo(report).fileName()); });
    }

    QStringList files;
    // Listing the folder, instead of collecting names on the way, includes whatever is really
    // there and leaves out parts that failed to appear.
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}
