/*
 * Finds message texts by scanning the loaded lines in file order, so the first of several equal
 * keys wins.
 */
#include "storage/msgobj.h"

#include <QRegularExpression>

TmsgObj::TmsgObj(TSecure cipher) : m_cipher(std::move(cipher)) {}

void TmsgObj::Load(const QString &path)
{
    const QString text = m_cipher.ReadFile(path);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    m_lines = text.split(lineBreak, Qt::SkipEmptyParts);
}

QString TmsgObj::GetMsg(const QString &name, int number) const
{
    const QString key = name.toUpper() + u'.' + QString::number(number);
    for (const QString &line : m_lines) {
        // Only the first "=" separates, so "A.1=x=y" gives "x=y".
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}
