#pragma once

#include <QString>

// The program's version information by field name ("FileVersion", "ProductName", "CompanyName",
// "FileDescription", "ProductVersion", "LegalCopyright", "OriginalFilename", "InternalName");
// the empty text for any other name.
QString VersionString(const QString &field);

// a.b.c.d to a*16711680 + b*65280 + c*255 + d (255 times powers of 256): "0.0.16.9" gives 4089.
// Missing or non-numeric parts count 0.
qint64 VersionNumber(const QString &text);
