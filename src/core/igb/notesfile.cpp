/*
 * Reads and writes a notes file as a list of six-line records, keeping their order, and turns a
 * character's name into a file name. Load replaces the list in memory, Find and Insert work on
 * that list, and nothing reaches the disk until Save writes all of it back. The date is the key
 * that ties these together, and deleted records stay in the list and the file.
 */
#include "igb/notesfile.h"

#include "util/errors.h"
#include "util/stamps.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString kNoteHeader = QStringLiteral("#:note");
const QString kDeletedHeader = QStringLiteral("*deleted*");

QString after(const QString &line, const QString &prefix)
{
    // A missing prefix, or a line past the end of the file, gives an empty field instead of an
    // error.
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

// A value must stay on its one line of the record.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}
} // namespace

bool TNotesFile::Load()
{
    m_records.clear();
    QFile file(m_path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("unable to read %1: %2").arg(m_path, file.errorString()));
    QString content = QString::fromUtf8(file.readAll());
    // Save ends lines with "\r\n"; without this the header comparisons below would fail on the
    // leftover "\r".
    content.remove(u'\r');
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool note = lines[i] == kNoteHeader;
        if (!note && lines[i] != kDeletedHeader)
            continue; // not the start of a record: skipped, so a damaged file still shows what it can
        TNoteRecord r;
        r.deleted = !note;
        r.date = after(lines.value(i + 1), QStringLiteral("date="));
        r.subject = after(lines.value(i + 2), QStringLiteral("subject="));
        r.location = after(lines.value(i + 3), QStringLiteral("location="));
        r.text = lines.value(i + 4);
        m_records.append(r);
        i += 5;
    }
    return true;
}

void TNotesFile::Save() const
{
    QByteArray bytes;
    for (const TNoteRecord &r : m_records) {
        const QString record = (r.deleted ? kDeletedHeader : kNoteHeader) + QStringLiteral("\r\ndate=") +
                               oneLine(r.date) + QStringLiteral("\r\nsubject=") + oneLine(r.subject) +
                               QStringLiteral("\r\nlocation=") + oneLine(r.location) + QStringLiteral("\r\n") +
                               oneLine(r.text) + QStringLiteral("\r\n \r\n");
        bytes += record.toUtf8();
    }
    QSaveFile file(m_path);
    // QSaveFile replaces the old file only in commit(), so a failed open or short write leaves it
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("unable to write %1: %2").arg(m_path, file.errorString()));
}

TNoteRecord *TNotesFile::Find(const QString &date)
{
    // The pointer goes into m_records, so don't keep it across Insert or Load.
    for (TNoteRecord &r : m_records)
        if (r.date == date)
            return &r;
    return nullptr;
}

void TNotesFile::Insert(TNoteRecord record)
{
    TDateTime stamp = StampToDateQuiet(record.date);
    // Deleted records count as taken too. If seconds 10 and 11 are used, a note stamped 10 gets
    // 12.
    while (stamp.value() > 0 && Find(record.date)) {
        stamp = AddSeconds(stamp, 1);
        record.date = FormatStamp(stamp);
    }
    m_records.prepend(record);
}

QString TNotesFile::FileNameFor(const QString &characterName)
{
    // Lower-cased first, so "Global" is refused like "global".
    const QString name = characterName.toLower();
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || name.startsWith(u'.') ||
        name == QLatin1String("global")) // "global.dat" holds the global notes
        return {};
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return name + QStringLiteral(".dat");
}
