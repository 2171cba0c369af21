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

void writeLines(const QString &path, const QStringList &lines)
{
    if (!WriteLogLines(path, lines))
        throw EFileError(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

QStringList WriteRunData(const QString &folder, const TRunDataHooks &hooks)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        throw EFileError(QStringLiteral("cannot create %1").arg(folder));
    const QString base = dir.absolutePath() + QLatin1Char('/');
    // The character documents rarely change between runs: those are left alone, the rest of the last
    // snapshot goes.
    QSet<QString> kept;
    if (hooks.characters) {
        for (const TRunDataCharacter &c : hooks.characters()) {
            const QString id = QString::number(c.characterID);
            const std::pair<QString, QByteArray> files[] = {{id + QStringLiteral(".xml"), c.sheetXml},
                                                             {id + QStringLiteral(".training.xml"), c.trainingXml}};
            for (const auto &[name, bytes] : files) {
                ReplaceFileIfChanged(base + name, bytes);
                kept.insert(name);
            }
        }
    }
    ReplaceFileIfChanged(base + QStringLiteral("OSinfo.txt"), OsVersionText().toUtf8());
    kept.insert(QStringLiteral("OSinfo.txt"));
    for (const QFileInfo &old : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!kept.contains(old.fileName()))
            QFile::remove(old.absoluteFilePath());
    }

    if (hooks.saveSettingsCopy)
        hooks.saveSettingsCopy(base + QStringLiteral("settings.dat"));

    if (hooks.logger && !hooks.logger->SaveTo(base + QStringLiteral("error.log")))
        throw EFileError(QStringLiteral("cannot write %1error.log").arg(base));
    if (hooks.appLog)
        writeLines(base + QStringLiteral("application.log"), hooks.appLog->lines());
    if (hooks.connectionLog)
        writeLines(base + QStringLiteral("connection.log"), hooks.connectionLog->lines());

    // Reports named while the log folder was missing were never written.
    for (const QString &report : RecordedReportFiles()) {
        if (QFileInfo(report).isFile())
            CopyFileTo(report, base + QFileInfo(report).fileName());
    }


    QStringList files;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}
