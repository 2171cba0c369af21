#pragma once

#include <QString>

// The application folder: the one given on the command line; else the executable's folder when it
// already holds settings.dat or (not installed) is writable; else $XDG_DATA_HOME/skillwright. Created when missing.
// Returns an error text in *error when the folder cannot be created or written.
QString ResolveApplicationFolder(const QString &explicitDir, QString *error);

// The program runs from PREFIX/bin with its data in PREFIX/share/skillwright (an installed program).
bool IsInstalledLayout(const QString &exeDir);
