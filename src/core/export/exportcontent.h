#pragma once

#include <QString>

// What an export job renders and in which format, by the numbers its stored form uses.
namespace ExportContent {
inline constexpr int kEveXml = 0;
inline constexpr int kQueue = 1;
inline constexpr int kSkillCategories = 2;
inline constexpr int kTrainingTime = 3;
inline constexpr int kTrainingTimeDone = 4;
inline constexpr int kSpGraph = 5;
inline constexpr int kLevelCount = 6;
inline constexpr int kIskGraph = 7;
inline constexpr int kSpGrowth = 8;
inline constexpr int kSignature = 9;
inline constexpr int kNone = 10;
inline constexpr int kSnapshot = 11;
inline constexpr int kQueueFile = 12;
inline constexpr int kCharacterData = 13;
inline constexpr int kCount = 14;

// "evexml", "queue", ... "jskwrit"; "none" for a value outside the table.
QString Keyword(int content);
// The value of a keyword (exact letters); kNone for any other text.
int FromKeyword(const QString &keyword);
bool IsImage(int content);
} // namespace ExportContent

namespace ExportFormat {
inline constexpr int kText = 0;
inline constexpr int kXml = 1;
inline constexpr int kHtml = 2;
inline constexpr int kNone = 3;

QString Keyword(int format);
// kNone for any text but "text", "xml" and "html".
int FromKeyword(const QString &keyword);
} // namespace ExportFormat
