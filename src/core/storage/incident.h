#pragma once

#include "rundata.h"

#include <QString>

// "Export Incident": the run-data snapshot in appDir + "incident/", packed into the POSIX tar archive
// "incident.tar" there (XML files under "XML/", the others at the top), the packed files deleted so the
// archive is all that remains. Returns the archive's path. Parts of the snapshot that could not be written
// are left out and described in `failures`. Throws EFileError when the folder or the archive cannot be
// written.
QString ExportIncident(const QString &appDir, const TRunDataHooks &hooks, QStringList *failures = nullptr);

// The text shown once the archive is written; `supportAddress` is where users send it.
QString IncidentMessage(const QString &supportAddress);
// The link under that text, which opens the incident folder.
inline constexpr const char *kIncidentFolderLink = "view content of this folder";
