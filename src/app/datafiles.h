#pragma once

#include <QString>
#include <QStringList>

// Shipped files are found in the application folder first (so a user can override them),
// then in the data shipped beside the executable, then in the installed share folder.
QStringList DataFileCandidates(const QString &appDir, const QString &relativePath);
// The first candidate that exists; the application-folder candidate when none does.
QString LocateDataFile(const QString &appDir, const QString &relativePath);
