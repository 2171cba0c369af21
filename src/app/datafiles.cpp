/*
 * Builds the list of shipped data folders and walks it in order, so a folder's place in the list
 * is its priority.
 */
#include "datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef SKW_INSTALL_DATADIR
#define SKW_INSTALL_DATADIR "/usr/share/skillwright"
#endif

QStringList ShippedDataFolders()
{
    QStringList dirs;
    // applicationDirPath needs the application object; before it exists only the compiled-in
    // folder is searched.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        dirs << exeDir + QStringLiteral("/data");                             // the build tree
        // An exeDir of /opt/x/bin gives /opt/x/share/skillwright/data.
        dirs << QDir::cleanPath(exeDir + QStringLiteral("/../share/skillwright/data")); // any install prefix
    }
    dirs << QStringLiteral(SKW_INSTALL_DATADIR "/data");
    return dirs;
}

QString LocateDataFile(const QString &preferredPath, const QString &shippedName)
{
    if (QFileInfo(preferredPath).isFile())
        return preferredPath;
    const QStringList folders = ShippedDataFolders();
    for (const QString &dir : folders) {
        const QString candidate = dir + QLatin1Char('/') + shippedName;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return preferredPath;
}
