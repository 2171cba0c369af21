/*
 * Writes or removes the desktop entry that starts the program at login. The whole text is built
 * first and compared with the file on disk, so an entry that already matches is left alone.
 */
#include "autostart.h"

#include "appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString AutostartFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/skillwright.desktop");
}

bool ApplyAutostart(bool enabled, const QString &executable)
{
    const QString path = AutostartFile();
    // An entry that is already absent counts as success.
    if (!enabled)
        return !QFile::exists(path) || QFile::remove(path);
    // An installed program starts as its menu entry does; else Exec takes the quoted path, so that
    // folders with blanks work.
    const QString exeDir = QFileInfo(executable).absolutePath();
    QFile installed(exeDir + QStringLiteral("/../share/applications/skillwright.desktop"));
    QByteArray entry;
    // Trimming drops the final line break, so the added key follows the last line directly. If the
    // menu entry cannot be opened, the text below is used.
    if (IsInstalledLayout(exeDir) && installed.open(QIODevice::ReadOnly))
        entry = installed.readAll().trimmed() + QByteArrayLiteral("\nX-GNOME-Autostart-enabled=true\n");
    else
        entry = QByteArrayLiteral("[Desktop Entry]\nType=Application\nName=Skillwright\n"
                                               "Comment=Training companion for EVE Online characters\nExec=\"") +
                             executable.toUtf8() + QByteArrayLiteral("\"\nX-GNOME-Autostart-enabled=true\n");
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == entry)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the entry only on commit, so a failed write leaves the old one whole.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit();
}
