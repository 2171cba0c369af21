/*
 * Keeps logs in memory, newest line first, and writes each one out as a whole file. TLogger
 * flattens an error to one line, stores it both as text and as an item, and saves at once if
 * asked. TTextLog takes a line through Add, roll and lineAdded, which writes now, leaves it to the
 * timer or does nothing. Both classes reach the disk through WriteLogLines.
 */
#include "logger.h"

#include "util/stamps.h"

#include <QSaveFile>
#include <QTimer>

namespace {

// CR LF is the break the texts are documented to carry; a lone LF or CR (what POSIX messages carry)
// would split the file line just the same.
QString oneLine(QString text)
{
    // The pair goes first; otherwise one CR LF would become two spaces.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

const QString TTextLog::kRolledMarker = QStringLiteral("[log was rolled as a result of user preferences]");

QByteArray JoinLogLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        out += '\n';
    }
    return out;
}

bool WriteLogLines(const QString &path, const QStringList &lines)
{
    if (path.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = JoinLogLines(lines);
    // A short write skips commit, and QSaveFile then discards its temporary file and leaves the
    // old log in place.
    return f.write(bytes) == bytes.size() && f.commit();
}

QString ErrorLogLine(const TlogItem &item)
{
    // One arg call with all the texts fills every marker in a single pass, so a "%1" inside a
    // message is not replaced in turn.
    return QStringLiteral("%1 - %2 E(%3) L(%4) %5")
        .arg(FormatStamp(item.time), item.source, item.message, item.location, QString::number(item.code));
}

void TLogger::LogError(const QString &source, const QString &message, int code, const QString &location)
{
    TlogItem item{oneLine(source), oneLine(message), oneLine(location), code, TDateTime::now()};
    // The line is built before the item is moved from.
    m_lines.prepend(ErrorLogLine(item));
    m_items.prepend(std::move(item));
    if (AutoSave)
        SaveTo(ErrorLogFile);
}

void TLogger::LogAppError(const QString &source, const QString &message, const QString &location)
{
    LogError(QStringLiteral("app.") + source, message, kCaughtException, location);
}

bool TLogger::SaveTo(const QString &path) const
{
    if (path.isEmpty() || m_lines.isEmpty())
        return true;
    return WriteLogLines(path, m_lines);
}

TTextLog::TTextLog(Stamp stamp) : m_stamp(stamp) {}

TTextLog::~TTextLog() = default;

TTextLog::Write TTextLog::Add(const QString &text)
{
    if (m_stamp == Stamp::TimeOfDay)
        m_lines.prepend(TDateTime::now().format(QStringLiteral("hh:nn:ss.zzz")) + QLatin1Char(' ') + text);
    else
        m_lines.prepend(text);
    // Rolling comes before the write so that the file never gets more lines than the limit.
    roll();
    return lineAdded();
}

TTextLog::Write TTextLog::lineAdded()
{
    if (!m_writeThrough || m_file.isEmpty())
        return Write::NotWritten;
    if (!m_writeTimer)
        return write();
    m_pending = true;
    // A running timer is not restarted, so steady logging cannot put the write off: with 1000 ms,
    // lines at 0, 300 and 900 go out together at 1000.
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
    return Write::NotWritten;
}

void TTextLog::SetWriteDelay(int ms)
{
    if (ms <= 0) {
        m_writeTimer.reset();
        Flush();
        return;
    }
    if (!m_writeTimer) {
        m_writeTimer = std::make_unique<QTimer>();
        m_writeTimer->setSingleShot(true);
        QObject::connect(m_writeTimer.get(), &QTimer::timeout, m_writeTimer.get(), [this] {
            const Write result = Flush();
            if (onDelayedWrite && result != Write::NotWritten)
                onDelayedWrite(result);
        });
    }
    m_writeTimer->setInterval(ms);
}

TTextLog::Write TTextLog::Flush()
{
    if (m_writeTimer)
        m_writeTimer->stop();
    if (!m_pending || m_file.isEmpty())
        return Write::NotWritten;
    return write();
}

void TTextLog::SetRolling(int size)
{
    m_rollSize = size;
    const qsizetype before = m_lines.size();
    roll();
    // Rolling always shortens the list when it acts, so comparing the counts is enough to see a
    // change.
    if (m_lines.size() != before)
        lineAdded();
}

bool TTextLog::Save()
{
    return !m_file.isEmpty() && write() == Write::Written;
}

TTextLog::Write TTextLog::write()
{
    if (WriteLogLines(m_file, m_lines)) {
        m_failing = false;
        m_pending = false;
        return Write::Written;
    }
    // m_pending stays as it was, so a delayed write that failed is tried again by the next Flush.
    const bool again = m_failing;
    m_failing = true;
    return again ? Write::StillFailing : Write::Failed;
}

void TTextLog::roll()
{
    if (m_rollSize <= 0 || m_lines.size() <= m_rollSize)
        return;
    // Room is left for the marker. With size 3, lines d c b a become d c marker; adding e then
    // drops the old marker and c, giving e d marker.
    while (m_lines.size() > m_rollSize - 1)
        m_lines.removeLast();
    m_lines.append(kRolledMarker);
}
