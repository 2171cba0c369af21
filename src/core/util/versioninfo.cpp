/*
 * Answers questions about the program's version from a table fixed at build time, and turns dotted
 * version texts into single numbers. The two functions are independent: VersionString searches
 * kFields, while VersionNumber works on whatever text it is given.
 */
#include "versioninfo.h"

#include "strings.h"

#include <QStringList>

#ifndef SKW_VERSION
#error "SKW_VERSION must be defined by the build"
#endif

namespace {

struct VersionField {
    const char *name;
    const char *value;
};

constexpr VersionField kFields[] = {
    {"CompanyName", "Northgale"},
    {"FileDescription", "Skillwright, a training companion for EVE Online"},
    {"FileVersion", SKW_VERSION},
    {"InternalName", "skillwright"},
    {"LegalCopyright", "Copyright (C) Northgale"},
    {"OriginalFilename", "skillwright"},
    {"ProductName", "Skillwright"},
    {"ProductVersion", SKW_VERSION},
};

} // namespace

QString VersionString(const QString &field)
{
    // Field names are looked up without regard to letter case, as version resources are.
    for (const VersionField &f : kFields) {
        if (field.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.value);
    }
    return {};
}

qint64 VersionNumber(const QString &text)
{
    constexpr qint64 kWeights[] = {16711680, 65280, 255, 1};
    const QStringList parts = text.split(u'.');
    qint64 result = 0;
    // Parts after the fourth are ignored and absent ones add nothing: "1.2" gives 16711680 + 2 *
    // 65280 = 16842240.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        int value = 0;
        if (ReadInteger(parts.at(i), &value))
            result += value * kWeights[i];
    }
    return result;
}
