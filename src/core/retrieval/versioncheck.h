#pragma once

#include "util/errors.h"

#include <QByteArray>
#include <QString>

// The maker's version file: name=value lines.
struct TVersionFile {
    QString latestversion;
    QString description;
    QString location;
    QString versioninfo;
    int skillsversion = -1; // -1 when absent or not a number
    QString skillsfile;
    QString skillsinfo;

    // Names are matched without case; the value is everything after the first "=", trimmed. Lines
    // without "=" and unknown names are skipped; a later line wins.
    static TVersionFile Parse(const QByteArray &text);
};

// A dotted version of up to four parts that is not one.
class EVersionFormat : public SkwError {
public:
    using SkwError::SkwError;
};

// part1 × 16711680 + part2 × 65280 + part3 × 255 + part4; missing parts count as 0, an empty text
// weighs 0. Throws EVersionFormat ("invalid version format: " and the text) for a part that is not a
// decimal number or a fifth part.
qint64 VersionWeight(const QString &version);
// Whether `latest` is newer than `current`; throws as VersionWeight.
bool IsNewerVersion(const QString &latest, const QString &current);

// The number after the first "<version>" up to the next "<"; -1 when there is none or it is no number.
int NewsVersion(const QByteArray &text);

// "?version=" + the file version, "&start=true" at start, "&source=" + source when it is not empty.
QString VersionQuery(const QString &fileVersion, bool atStart, const QString &source);

// Addresses that came from a downloaded file are opened only as web pages.
bool IsWebAddress(const QString &address);

// The maker's home page: scheme, host and port of the version address, with "/"; empty when the
// address has no host.
QString MakerHomePage(const QString &versionURL);
