/*
 * Builds two plain texts line by line: a table of points for ranks 1 to 12 and levels 1 to 5, and
 * the database version followed by its history.
 */
#include "skilltexts.h"

#include "baseskillset.h"
#include "skillmath.h"

#include <QLocale>

namespace {

// Indexed by level - 1. The header and the rows share these widths, so a change moves both.
constexpr int kColumnWidths[5] = {6, 9, 9, 10, 12};

QString grouped(qint64 value, const QString &separator)
{
    const QString digits = QString::number(value);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes where the number of digits left is a multiple of three: in 45255 that
        // is before index 2, giving 45, separator, 255.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

QString SkillpointTableText()
{
    return SkillpointTableText(QLocale::system().groupSeparator());
}

QString SkillpointTableText(const QString &thousandsSeparator)
{
    QStringList lines{QStringLiteral("table of skillpoints per level, for ranks 1-12"), QString()};
    QString header(10, u' ');
    for (int level = 1; level <= 5; ++level)
        header += QString(u'L' + QString::number(level)).rightJustified(kColumnWidths[level - 1]);
    lines.append(header);
    for (int rank = 1; rank <= 12; ++rank) {
        QString line = u"rank " + QString::number(rank).rightJustified(2) + u": ";
        for (int level = 1; level <= 5; ++level)
            line += grouped(SkillPointsForLevel(level, rank), thousandsSeparator).rightJustified(kColumnWidths[level - 1]);
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString SkillsHistoryText(const TBaseSkillSet &skills)
{
    QStringList lines{u"current skill database version: " + QString::number(skills.version), QStringLiteral(" ")};
    lines += skills.history;
    return lines.join(u'\n');
}
