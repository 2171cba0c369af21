#pragma once

#include <QList>
#include <QString>

// One note of the in-game browser's notes files: six lines in the file, newest note first.
struct TNoteRecord {
    bool deleted = false;  // first line "*deleted*" instead of "#:note"
    QString date;          // compact stamp; the note's key
    QString subject;
    QString location;      // "station,system,region"
    QString text;          // line breaks stored as "<br>"
};

// A notes file ("global.dat" or a character's "<name>.dat" in the notes folder). Read whole, changed in
// memory, written whole (never half). Interface thread only, so two requests never interleave on one file.
class TNotesFile {
public:
    explicit TNotesFile(const QString &path) : m_path(path) {}

    // False when the file does not exist; throws EFileError when it exists but cannot be read.
    bool Load();
    // Throws EFileError; the old file is kept then.
    void Save() const;

    const QList<TNoteRecord> &records() const { return m_records; }
    // The first record (deleted ones included) whose date is `date`, or null.
    TNoteRecord *Find(const QString &date);
    // At the top; a date already used in this file is moved on by whole seconds so keys stay unique.
    void Insert(TNoteRecord record);

    // A character's file name, lower-cased; empty when the name could leave the notes folder or is
    // no usable file name (separators, a drive colon, "..", control characters).
    static QString FileNameFor(const QString &characterName);

private:
    QString m_path;
    QList<TNoteRecord> m_records;
};
