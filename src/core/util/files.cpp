/*
 * Finds, lists, copies, replaces and deletes files. Searches by name go through matchingFiles,
 * which does its own wildcard matching over a folder listing. Content is written through
 * writeWhole, so a target changes completely or not at all, and failures to read or write content
 * surface as EFileError. Deleting and looking up times don't throw that error themselves.
 */
#include "files.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Translates character by character: "*.log" becomes ".*\.log", anchored so that the whole name
// has to match.
QRegularExpression wildcardPattern(const QString &pattern)
{
    // "*.*" has always meant every file, names without a dot included.
    if (pattern == u"*.*")
        return wildcardPattern(QStringLiteral("*"));
    QString rx;
    for (const QChar c : pattern) {
        if (c == u'*')
            rx += QStringLiteral(".*");
        else if (c == u'?')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption);
}

// An empty folder means the current one. Subfolders are left out, and the unsorted order decides
// which match comes first for FileTime.
QFileInfoList matchingFiles(const QString &folder, const QString &pattern)
{
    const QRegularExpression rx = wildcardPattern(pattern);
    QFileInfoList matches;
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        if (rx.match(info.fileName()).hasMatch())
            matches.append(info);
    }
    return matches;
}

void writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile collects the bytes in a temporary file and puts it in place on commit; leaving by
    // the exception before that discards it.
    QSaveFile out(path);
    // Unbuffered so that a short write (full disk) shows here instead of committing a cut file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || out.write(bytes) != bytes.size() || !out.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
}

} // namespace

void DeleteOldFiles(const QString &folder, const QString &extension, int days)
{
    const QString pattern = extension == u"*" ? QStringLiteral("*") : QStringLiteral("*.") + extension;
    // Widened before the sign change, as negating the smallest int would overflow.
    const QDateTime limit = Clock::instance().now().addDays(-qint64(days));
    for (const QFileInfo &info : matchingFiles(folder, pattern)) {
        // A file changed exactly at the limit stays.
        if (info.lastModified() < limit)
            QFile::remove(info.absoluteFilePath());
    }
}

QStringList ListFiles(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo &info : dir.entryInfoList(filter, QDir::Unsorted))
        paths.append(info.absoluteFilePath());
    return paths;
}

void CopyFileTo(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    const QByteArray bytes = in.readAll();
    // readAll returns whatever it got before an error, so without this check a cut copy could
    // replace the target.
    if (in.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("cannot read %1: %2").arg(source, in.errorString()));
    writeWhole(target, bytes);
}

bool ReplaceFileIfChanged(const QString &path, const QByteArray &bytes, const QString &backupPath)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        // Without a backup only a file of the same size needs reading to be compared.
        if (!backupPath.isEmpty() || old.size() == bytes.size()) {
            const QByteArray previous = old.readAll();
            if (old.error() != QFileDevice::NoError)
                throw EFileError(QStringLiteral("cannot read %1: %2").arg(path, old.errorString()));
            // Saved before `path` is touched, so a failing backup throws while the old content is
            // still in place. This happens even when the new bytes turn out equal. The inner call
            // passes no backup path, which ends the recursion after one level.
            if (!backupPath.isEmpty())
                ReplaceFileIfChanged(backupPath, previous);
            if (previous == bytes)
                return false;
        }
    }
    writeWhole(path, bytes);
    return true;
}

TDateTime FileTime(const QString &path)
{
    const QFileInfo where(path);
    // An existing file of exactly this name wins; otherwise the name is used as a pattern, which
    // also finds it in other letter case.
    if (where.isFile())
        return TDateTime::fromLocal(where.lastModified());
    const QFileInfoList matches = matchingFiles(where.path(), where.fileName());
    if (matches.isEmpty())
        return TDateTime(0);
    return TDateTime::fromLocal(matches.first().lastModified());
}
