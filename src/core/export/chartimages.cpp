/*
 * Names the temporary files of chart images by content, folder, character and stamp.
 */
#include "export/chartimages.h"

#include "export/exportcontent.h"

QString ChartImageBase(int content, const QString &folder, const QString &fileSafeName, const QString &stamp)
{
    QString kind;
    switch (content) {
    case ExportContent::kSpGraph: kind = QStringLiteral("SP"); break;
    case ExportContent::kSpGrowth: kind = QStringLiteral("SPG"); break;
    case ExportContent::kIskGraph: kind = QStringLiteral("ISK"); break;
    default: return QString();
    }
    // The folder is put in front unchanged, so it must end with its own separator.
    return QStringLiteral("%1tmp.%2.%3.%4").arg(folder, fileSafeName, stamp, kind);
}
