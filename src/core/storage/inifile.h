#pragma once

#include "util/textutil.h"

#include <QString>
#include <QStringList>

#include <memory>

class TIniDocument;

// An INI file with the rules of the Windows private-profile functions, held in memory.
//
// Every TIniFile of one path in this process shares one document, so a value written through one
// handle is read at once through any other. Reads come from memory; before a read the file's identity
// (inode, size, modification time) is checked and a file replaced by someone else is read anew,
// unless this process holds changes not yet on disk (those win at the next commit).
//
// A write outside an update reaches the disk at once. Between BeginUpdate and the matching EndUpdate
// (nested calls count) writes change memory only and the outermost EndUpdate replaces the file in one
// go, so a logical save costs one write and a kill leaves either the old or the new file, never a
// half-rewritten section. Reads inside an update trust memory.
//
// Section and key names match without regard to letter case. Where a file holds the same section
// or key twice, the first one is the one read and written (as Windows does); DeleteKey and
// EraseSection remove every copy, so a deleted value never comes back from a hidden duplicate.
//
// Writes keep every other line byte for byte and replace the file whole (temp file + rename). A write
// the system refuses throws EFileError naming the file and leaves the old file as it was; the change
// stays pending in memory and goes out with the next commit. A file that exists but cannot be read is
// never written over: writes throw, reads give their defaults. Every call is safe on any thread.
class TIniFile {
public:
    explicit TIniFile(QString fileName, NumberLocale locale = NumberLocale::system());

    const QString &FileName() const { return m_fileName; }

    // Blanks around the value dropped, a matching pair of quotes removed, at most 2047 characters.
    // An empty value is "", not `def`.
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    // An empty value reads as kFloatFailure; an absent one as `def` rounded to two decimals.
    double ReadFloat(const QString &section, const QString &key, double def) const;

    // Key names in file order, as far as they fit a 16384-byte buffer (each name and a zero byte).
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    // "key=value" lines, in file order.
    QStringList ReadSectionValues(const QString &section) const;
    // True when the section holds at least one key.
    bool SectionExists(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    void BeginUpdate();
    // Throws EFileError when the outermost commit fails; the changes stay pending.
    void EndUpdate();

private:
    QString m_fileName;
    NumberLocale m_locale;
    std::shared_ptr<TIniDocument> m_doc;
};

// One logical save: BeginUpdate now, EndUpdate at Commit or, at the latest, on destruction (where a
// failed write is not reported and stays pending for the next commit).
class TIniUpdate {
public:
    explicit TIniUpdate(TIniFile ini);
    ~TIniUpdate();
    TIniUpdate(const TIniUpdate &) = delete;
    TIniUpdate &operator=(const TIniUpdate &) = delete;

    TIniFile &ini() { return m_ini; }
    // Throws EFileError when the file cannot be written.
    void Commit();

private:
    TIniFile m_ini;
    bool m_open = true;
};
