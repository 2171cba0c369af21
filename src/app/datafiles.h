#pragma once

#include <QString>
#include <QStringList>

// Shipped files are looked up where the program keeps them in the application folder first, so a
// user can override any of them, then in the shipped data folders: data/ beside the executable and
// the installed share folder.
QStringList ShippedDataFolders();
// preferredPath when it exists, else the first shipped data folder holding shippedName, else
// preferredPath (so messages name the place the file belongs).
QString LocateDataFile(const QString &preferredPath, const QString &shippedName);
