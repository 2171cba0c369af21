/*
 * Translates content and format numbers to their stored keywords and back, through two tables
 * indexed by the number itself; both directions fall back to none.
 */
#include "exportcontent.h"

#include <array>

namespace {
// The position in the table is the content's number, so entries may not be moved without
// renumbering the constants.
const std::array<const char *, ExportContent::kCount> kContentKeywords{
    "evexml", "queue", "skillcat", "skillttt", "skilltttdone", "spgraph", "levelcount",
    "iskgraph", "spgrowth", "sig", "none", "snapshot", "qf", "jskwrit"};
const std::array<const char *, 4> kFormatKeywords{"text", "xml", "html", "none"};
} // namespace

QString ExportContent::Keyword(int content)
{
    return QString::fromLatin1(content >= 0 && content < kCount ? kContentKeywords[size_t(content)] : "none");
}

int ExportContent::FromKeyword(const QString &keyword)
{
    for (size_t i = 0; i < kContentKeywords.size(); ++i) {
        if (keyword == QLatin1String(kContentKeywords[i]))
            return int(i);
    }
    return kNone;
}

bool ExportContent::IsImage(int content)
{
    return content == kSpGraph || content == kIskGraph || content == kSpGrowth || content == kSignature;
}

QString ExportFormat::Keyword(int format)
{
    return QString::fromLatin1(format >= 0 && format < 4 ? kFormatKeywords[size_t(format)] : "none");
}

int ExportFormat::FromKeyword(const QString &keyword)
{
    // Stops before "none", which reaches kNone through the return below anyway.
    for (size_t i = 0; i < 3; ++i) {
        if (keyword == QLatin1String(kFormatKeywords[i]))
            return int(i);
    }
    return kNone;
}
