#include "logger.h"

#include <QSaveFile>

namespace {
const QString kRolledMarker = QStringLiteral("[log was rolled as a result of user preferences]");

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

bool writeWhole(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(JoinLogLines(lines));
    return f.commit();
}
} // namespace

QByteArray JoinLogLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += '\n';
    }
    return out;
}

void TLogger::LogError(const QString &source, const QString &message, int code, const QString &location)
{
    TlogItem item{oneLine(source), oneLine(message), oneLine(location), code, TDateTime::now()};
    const QString line = QStringLiteral("%1 - %2 E(%3) L(%4) %5")
                             .arg(item.time.format(QStringLiteral("yyyymmddhhnnss")), item.source,
                                  item.message, item.location, QString::number(code));
    m_lines.prepend(line);
    m_items.prepend(std::move(item));
    if (AutoSave)
        SaveTo(ErrorLogFile);
}

void TLogger::SaveTo(const QString &path) const
{
    if (path.isEmpty() || m_lines.isEmpty())
        return;
    writeWhole(path, m_lines);
}

void TTextLog::Add(const QString &text)
{
    if (m_stamp == Stamp::TimeOfDay)
        m_lines.prepend(TDateTime::now().format(QStringLiteral("hh:nn:ss.zzz")) + QLatin1Char(' ') + text);
    else
        m_lines.prepend(text);
    roll();
    if (m_writeThrough && !m_file.isEmpty())
        Save();
}

void TTextLog::SetFile(const QString &path)
{
    m_file = path;
}

bool TTextLog::Save() const
{
    return !m_file.isEmpty() && writeWhole(m_file, m_lines);
}

void TTextLog::roll()
{
    if (m_rollSize <= 0 || m_lines.size() <= m_rollSize)
        return;
    while (m_lines.size() > m_rollSize - 1)
        m_lines.removeLast();
    m_lines.append(kRolledMarker);
}
