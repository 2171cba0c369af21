/*
 * Keeps probe results in memory twice, as text lines and as records with matching indexes, and
 * writes the text lines out on request.
 */
#include "serverlog.h"

#include "logger.h"
#include "util/stamps.h"

void TServerLog::Add(int state, int number, const QString &stateText)
{
    const TServerLogRecord record{TDateTime::now(), state, number};
    m_lines.append(QStringLiteral("%1,%2,%3").arg(FormatStamp(record.time), QString::number(number), stateText));
    m_records.append(record);
}

bool TServerLog::Save() const
{
    if (m_lines.isEmpty())
        return true;
    return WriteLogLines(file, m_lines);
}
