#pragma once

#include <QString>

// The application folder: the one given on the command line; else the executable's folder when it
// is writable or already holds settings.dat; else $XDG_DATA_HOME/skillwright. Created when missing.
// Returns an error text in *error when the folder cannot be created or written.
QString ResolveApplicationFolder(const QString &explicitDir, QString *error);
