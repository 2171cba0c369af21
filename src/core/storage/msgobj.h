#pragma once

#include "storage/secure.h"

#include <QString>
#include <QStringList>

// The message catalogue (messages.bfs): lines "GROUP.number=text". Lines that are not of that form
// (the file's own comment lines, which begin with ";") are kept but can never match a key.
class TmsgObj {
public:
    explicit TmsgObj(TSecure cipher = TSecure());

    // Replaces the lines with the file's; throws EFileError when it cannot be read, leaving them as
    // they were.
    void Load(const QString &path);
    // The text of the key "NAME.number" (letter case ignored), or the empty text.
    QString GetMsg(const QString &name, int number) const;

    const QStringList &lines() const { return m_lines; }

private:
    TSecure m_cipher;
    QStringList m_lines;
};
