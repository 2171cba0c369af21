/*
 * Chooses the folder for the program's own files, creates it if needed and tests it by making a
 * file there. A folder passed in is used without trying another. Failure only fills the error
 * text: the path is returned either way, and on success *error is left untouched, so callers
 * should pass an empty string and look at it afterwards.
 */
#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
bool canWriteInto(const QString &dir)
{
    // Really creating a file also catches read-only mounts; the probe is deleted when it goes out
    // of scope.
    QTemporaryFile probe(dir + QStringLiteral("/.skillwright-write-test-XXXXXX"));
    return probe.open();
}
} // namespace

bool IsInstalledLayout(const QString &exeDir)
{
    return QFileInfo(exeDir).fileName() == u"bin" &&
           QFileInfo(exeDir + QStringLiteral("/../share/skillwright/data")).isDir();
}

QString ResolveApplicationFolder(const QString &explicitDir, QString *error)
{
    QString dir = explicitDir;
    if (dir.isEmpty()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        // An installed program never writes beside itself, even where it could (run as root).
        const bool installed = IsInstalledLayout(exeDir);
        // An existing settings.dat decides at once, in either layout.
        if (QFileInfo::exists(exeDir + QStringLiteral("/settings.dat")) || (!installed && canWriteInto(exeDir)))
            dir = exeDir;
        else
            dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/skillwright");
    }
    dir = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("the application folder %1 cannot be created").arg(dir);
    } else if (!canWriteInto(dir)) {
        if (error)
            *error = QStringLiteral("the application folder %1 cannot be written: settings, logs and exports "
                                    "will not be saved")
                         .arg(dir);
    }
    return dir;
}
