#pragma once

#include "storage/secure.h"

#include <QString>
#include <QStringList>

// A text made of named sections, kept in a ".bfs" file: the HTML and text templates (scripts.bfs) and
// each character's notes file. A section starts at a header line "#:" + name and runs to the next line
// beginning with "#:"; body lines beginning with "//" are comments. Header names match after trimming
// blanks and control characters, without regard to letter case. Lines before the first header are
// ignored, so a file may open with a note about itself.
class TScriptProvider {
public:
    static constexpr int kLoaded = 0;
    static constexpr int kFileMissing = 101;
    // No identifier section, or one without `applicationversion` or `scriptversion`.
    static constexpr int kInvalidFormat = 602;
    // The identifier names another program version.
    static constexpr int kVersionMismatch = 603;

    explicit TScriptProvider(TSecure cipher = TSecure());

    // Fills the lines from the file and checks its "identifier" section against FileVersion. The lines
    // stay loaded on 602 and 603; on 101 they are left as they were. Throws EConvertError
    // ("invalid version format: ...") for a version that is not made of numbers, EFileError for a file
    // that exists but cannot be read.
    int Load(const QString &path);

    // The section's body, each line followed by CR LF; empty when the section is absent or empty. A
    // section written several times yields all its bodies in order, unless a second header of it
    // directly follows while still inside, which ends the scan.
    QString GetScript(const QString &name) const;
    // A complete page around the section, or an error page naming it; "@@STYLESHEET@@" is left in the
    // head for the page builder.
    QString GetPage(const QString &name) const;
    QString GetHeader() const;
    QString GetFooter() const;
    // Drops the first occurrence of the section and appends header and `text` (as one entry) at the end.
    // `text` should not end in a line break: Save writes one after every entry, so a trailing break
    // becomes an empty body line.
    void SetScript(const QString &name, const QString &text);
    // Throws EFileError when the file cannot be written; the old file is then kept.
    void Save(const QString &path) const;
    // What Save writes.
    QByteArray FileBytes() const;

    const QStringList &lines() const { return m_lines; }

    QString FileVersion;
    QString ProductName = QStringLiteral("Skillwright");

private:
    QString plainText() const;
    TSecure m_cipher;
    QStringList m_lines;
};
