#include "datafiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef SKW_INSTALL_DATADIR
#define SKW_INSTALL_DATADIR "/usr/share/skillwright"
#endif

QStringList DataFileCandidates(const QString &appDir, const QString &relativePath)
{
    QStringList dirs{appDir};
    if (QCoreApplication::instance())
        dirs << QCoreApplication::applicationDirPath();
    dirs << QStringLiteral(SKW_INSTALL_DATADIR);
    QStringList out;
    for (const QString &d : std::as_const(dirs)) {
        const QString path = QDir::cleanPath(d + QLatin1Char('/') + relativePath);
        if (!out.contains(path))
            out << path;
    }
    return out;
}

QString LocateDataFile(const QString &appDir, const QString &relativePath)
{
    const QStringList candidates = DataFileCandidates(appDir, relativePath);
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return candidates.first();
}
