/*
 * Lets the programs of one family find each other through per-user settings. On start a program
 * stores its path and version under its own name; another program later asks executableOf for that
 * name and shows notFoundMessage when the answer is empty. The names from names() serve both as
 * the file names to recognise and as the settings keys.
 */
#include "siblingapps.h"

#include "storage/inifile.h"

#include <QFileInfo>
#include <QSettings>

namespace {
const QString kVendor = QStringLiteral("Northgale");
const QString kForum = QStringLiteral("https://forum.northgale.example/skillwright");

QSettings registryOf(const QString &name)
{
    // QSettings cannot be copied; returning it unnamed builds it directly in the caller.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kVendor, name);
}
} // namespace

const QStringList &SiblingApps::names()
{
    static const QStringList kNames{QStringLiteral("Skillwright"), QStringLiteral("Hullwise"),
                                    QStringLiteral("Starchart")};
    return kNames;
}

QString SiblingApps::nameOfExecutable(const QString &fileName)
{
    // Case and folder are ignored but the extension counts: "/opt/x/HULLWISE" gives "Hullwise",
    // while "hullwise.exe" gives nothing.
    const QString lower = QFileInfo(fileName).fileName().toLower();
    for (const QString &n : names())
        if (lower == n.toLower())
            return n;
    return {};
}

QString SiblingApps::registerRunning(const QString &executablePath, const QString &version)
{
    const QString name = nameOfExecutable(executablePath);
    if (name.isEmpty())
        return QStringLiteral("unknown NGE application: ") + QFileInfo(executablePath).fileName().toLower();
    QSettings reg = registryOf(name);
    // Each value is written only when it differs, so an ordinary restart leaves the stored
    // settings unchanged.
    if (reg.value(QStringLiteral("Application")).toString() != executablePath)
        reg.setValue(QStringLiteral("Application"), executablePath);
    if (reg.value(QStringLiteral("Version")).toString() != version)
        reg.setValue(QStringLiteral("Version"), version);
    return {};
}

QString SiblingApps::executableOf(const QString &name, const TIniFile &settings)
{
    const QString explicitPath = settings.ReadString(QStringLiteral("NGE Integration"), name);
    if (!explicitPath.isEmpty())
        return explicitPath;
    // Neither path is checked for existence here; a program that has since been moved still yields
    // its old path.
    return registryOf(name).value(QStringLiteral("Application")).toString();
}

QString SiblingApps::notFoundMessage(const QString &name)
{
    return QStringLiteral("Sorry, no installed version of ") + name + QStringLiteral(" could be found.") +
           QLatin1Char('\n') +
           QStringLiteral("Please download it from the product forum, or report the problem there: ") + kForum;
}
