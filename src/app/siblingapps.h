#pragma once

#include <QString>
#include <QStringList>

class TIniFile;

// The maker's family of desktop programs; each registers where it is installed so the others can
// launch it. Registration lives in the per-user configuration folder ("Northgale/<name>.conf").
class SiblingApps {
public:
    static const QStringList &names(); // "Skillwright", "Hullwise", "Starchart"

    // Name of the running program from its executable file name; empty when it is none of the family.
    static QString nameOfExecutable(const QString &fileName);

    // Registers the running program; returns the message to show when it is not one of the family.
    static QString registerRunning(const QString &executablePath, const QString &version);

    // Explicit path from the settings, else the registered one; empty when unknown.
    static QString executableOf(const QString &name, const TIniFile &settings);

    static QString notFoundMessage(const QString &name);
};
