#pragma once

#include "datetime.h"

#include <QString>
#include <QStringList>

// File routines. Names match without regard to letter case, "*" and "?" being the only wildcards.

// Deletes every file "*.<extension>" of the folder changed before now minus `days` days; the
// extension "*" matches every file. Files that cannot be deleted are left.
void DeleteOldFiles(const QString &folder, const QString &extension, int days);

// The full path of every entry of the folder but "." and "..", in the file system's order.
QStringList ListFiles(const QString &folder);

// Creates or replaces `target` with the bytes of `source`, written whole or not at all.
// Throws EFileError naming the file that could not be read or written.
void CopyFileTo(const QString &source, const QString &target);

// Replaces `path` with `bytes`, written whole or not at all, unless it holds exactly these bytes
// already: saving unchanged data costs reads, not writes. When `backupPath` is given and the file
// exists, the backup ends up holding the file's previous content (written only when it differs).
// True when `path` was written; throws EFileError.
bool ReplaceFileIfChanged(const QString &path, const QByteArray &bytes, const QString &backupPath = QString());

// The last-change time, local, of the first file matching `path` (wildcards allowed in its file
// name part); 0 when none matches.
TDateTime FileTime(const QString &path);
