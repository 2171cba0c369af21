#pragma once

#include "util/textutil.h"

#include <QString>
#include <QStringList>

// An INI file with the rules of the Windows private-profile functions. Nothing is cached: every
// call opens the file, does one read or one write and closes it, so a value written is seen by the
// next read at once (from this or any other object or process) and every call is safe on any thread.
//
// Section and key names match without regard to letter case. Where a file holds the same section
// or key twice, the first one is the one read and written (as Windows does); DeleteKey and
// EraseSection remove every copy, so a deleted value never comes back from a hidden duplicate.
//
// Writes keep every other line byte for byte and rewrite the file whole (temp file + rename); a
// write the system refuses throws EFileError naming the file and leaves the old file as it was.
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

private:
    QString m_fileName;
    NumberLocale m_locale;
};
