#include "rundata.h"

#include "exceptionreports.h"
#include "logger.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/sysinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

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
    for (const QFileInfo &old : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(old.absoluteFilePath());
    const QString base = dir.absolutePath() + QLatin1Char('/');

    if (hooks.characters) {
        for (const TRunDataCharacter &c : hooks.characters()) {
            const QString id = QString::number(c.characterID);
            writeBytes(base + id + QStringLiteral(".xml"), c.sheetXml);
            writeBytes(base + id + QStringLiteral(".training.xml"), c.trainingXml);
        }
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

    writeBytes(base + QStringLiteral("OSinfo.txt"), OsVersionText().toUtf8());

    QStringList files;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        files.append(info.absoluteFilePath());
    return files;
}
