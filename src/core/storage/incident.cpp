/*
 * Packs the files that WriteRunData lists into a tar written through a QSaveFile, then deletes
 * them. libarchive hands its output to writeToSaveFile, so the archive takes its final name only
 * at commit. An error before that leaves through an EFileError, with an earlier incident.tar
 * untouched and the snapshot files still in the folder.
 */
#include "incident.h"

#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

struct ArchiveCloser {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryFreer {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

// QSaveFile::write gives -1 on an error, and libarchive takes a negative result as a failed write.
la_ssize_t writeToSaveFile(archive *, void *target, const void *buffer, size_t length)
{
    const qint64 written = static_cast<QSaveFile *>(target)->write(static_cast<const char *>(buffer),
                                                                   static_cast<qint64>(length));
    return static_cast<la_ssize_t>(written);
}

// The message is built while the archive is still alive; the caller's unique_ptr frees it only as
// the exception unwinds.
[[noreturn]] void fail(archive *a, const QString &path)
{
    throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(archive_error_string(a))));
}

void addFile(archive *a, const QString &archivePath, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return; // gone since the snapshot: skipped
    const QByteArray bytes = in.readAll();
    const QFileInfo info(file);
    const QString name = file.contains(QStringLiteral(".xml")) ? QStringLiteral("XML/") + info.fileName()
                                                              : info.fileName();
    const std::unique_ptr<archive_entry, EntryFreer> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), QFile::encodeName(name).constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size comes from the bytes already read, not from the file's current size, because the
    // header must announce exactly what follows. An empty file passes the check below with 0 == 0.
    archive_entry_set_size(entry.get(), bytes.size());
    archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK ||
        archive_write_data(a, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        fail(a, archivePath);
}

} // namespace

QString ExportIncident(const QString &appDir, const TRunDataHooks &hooks, QStringList *failures)
{
    const QString folder = QDir(appDir).absoluteFilePath(QStringLiteral("incident")) + QLatin1Char('/');
    const QStringList files = WriteRunData(folder, hooks, failures);
    const QString archivePath = folder + QStringLiteral("incident.tar");

    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(archivePath, out.errorString()));
    // Declared after `out` so that it is destroyed first: freeing an archive that is still open
    // can call writeToSaveFile once more.
    const std::unique_ptr<archive, ArchiveCloser> a(archive_write_new());
    if (archive_write_set_format_ustar(a.get()) != ARCHIVE_OK ||
        archive_write_open(a.get(), &out, nullptr, writeToSaveFile, nullptr) != ARCHIVE_OK)
        fail(a.get(), archivePath);
    for (const QString &file : files)
        addFile(a.get(), archivePath, file);
    // Closing writes the end of the archive, so it has to succeed before the commit.
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        fail(a.get(), archivePath);
    if (!out.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(archivePath, out.errorString()));

    // Only after the commit, when the archive is in place.
    for (const QString &file : files)
        QFile::remove(file);
    return archivePath;
}

QString IncidentMessage(const QString &supportAddress)
{
    // The file name repeats the one ExportIncident builds; change both together.
    return QStringLiteral("The incident data has been saved in the incident folder.\n"
                          "Please send the file incident.tar from that folder to %1.")
        .arg(supportAddress);
}
