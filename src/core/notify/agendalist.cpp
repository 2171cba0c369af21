/*
 * Holds the user's schedule entries, answers whether a moment is blocked, and converts the entries
 * to and from an encrypted file and display rows. Each entry is stored with a text key made from
 * its start, which decides its place in a sorted list. Saving runs text() and then the cipher;
 * loading clears the list, deciphers the file and passes the result to parse, which files each
 * record through add. The record layout is shared by text() and parse, so both must change
 * together.
 */
#include "agendalist.h"

#include "util/errors.h"
#include "util/stamps.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// A description is one line of the file: a line break inside would cut its record in two.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return out;
}
} // namespace

// parse compares against the same words, and a word it does not know reads back as a daily entry.
QString PeriodWord(TAgendaPeriod period)
{
    switch (period) {
    case TAgendaPeriod::Week:
        return QStringLiteral("week");
    case TAgendaPeriod::Workday:
        return QStringLiteral("workday");
    case TAgendaPeriod::Day:
        break;
    }
    return QStringLiteral("day");
}

TAgendaList::TAgendaList(bool sorted, TSecure cipher) : sorted(sorted), m_cipher(std::move(cipher)) {}

TAgendaList::~TAgendaList() = default;

qsizetype TAgendaList::indexOf(const TAgendaItem *item) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item.get() == item)
            return qsizetype(i);
    return -1;
}

void TAgendaList::clear()
{
    m_entries.clear();
}

// `item` must not be null. The index is looked up after sorting, since the new entry may have
// moved. Entries with equal keys stay in the order they were added.
qsizetype TAgendaList::add(std::unique_ptr<TAgendaItem> item)
{
    TAgendaItem *added = item.get();
    added->list = this;
    m_entries.push_back({FormatStamp(added->start), std::move(item)});
    if (sorted)
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const Entry &a, const Entry &b) { return a.key < b.key; });
    return indexOf(added);
}

void TAgendaList::remove(TAgendaItem *item)
{
    const qsizetype i = indexOf(item);
    if (i >= 0)
        m_entries.erase(m_entries.begin() + i);
}

void TAgendaList::keyChanged(const TAgendaItem *item)
{
    const qsizetype i = indexOf(item);
    if (i >= 0)
        m_entries[size_t(i)].key = FormatStamp(item->start);
}

// An entry's exact start and end moments are not blocked by it, because blocks() tests strictly
// inside.
bool TAgendaList::isBlocked(TDateTime t) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [t](const Entry &e) { return e.item->blocks(t); });
}

QString TAgendaList::text() const
{
    QString out;
    for (const Entry &e : m_entries) {
        const TAgendaItem &a = *e.item;
        // parse reads these lines by their offset from the mark, so their order is fixed. The
        // period word is written for a one-time entry too, but parse ignores it there.
        const QStringList lines{QString::fromLatin1(kRecordMark),
                                oneLine(a.description),
                                FormatStamp(a.start),
                                FormatStamp(a.end),
                                a.periodical ? QStringLiteral("periodical") : QStringLiteral("once"),
                                PeriodWord(a.period),
                                QString::number(a.color),
                                a.blocking ? QStringLiteral("1") : QStringLiteral("0"),
                                QStringLiteral(" ")};
        for (const QString &line : lines)
            out += line + kCrLf;
    }
    return out;
}

TAgendaLoad TAgendaList::parse(const QString &text)
{
    TAgendaLoad result;
    QStringList lines = text.split(kCrLf);
    // A file edited elsewhere may have bare line feeds.
    if (lines.size() == 1)
        lines = text.split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < lines.size()) {
        if (!lines.at(i).trimmed().startsWith(QStringLiteral("#:"))) {
            ++i;
            continue;
        }
        // Seven field lines must follow; the blank closing line may be missing at the very end.
        if (i + 7 >= lines.size()) {
            // Parsing stops here, so a call counts at most one incomplete record; entries already
            // added stay.
            ++result.incomplete;
            break;
        }
        auto item = std::make_unique<TAgendaItem>(this);
        item->description = lines.at(i + 1);
        // The fields are set directly rather than through setStart because the item is not in the
        // list yet; add makes the key from the finished start.
        item->start = StampToDateQuiet(lines.at(i + 2));
        item->end = StampToDateQuiet(lines.at(i + 3));
        item->periodical = lines.at(i + 4) != QStringLiteral("once");
        if (item->periodical) {
            const QString &word = lines.at(i + 5);
            item->period = word == QStringLiteral("week")      ? TAgendaPeriod::Week
                           : word == QStringLiteral("workday") ? TAgendaPeriod::Workday
                                                               : TAgendaPeriod::Day;
        }
        bool ok = false;
        const qint32 color = lines.at(i + 6).toInt(&ok);
        item->color = ok ? color : TAgendaItem::kDefaultColor;
        item->blocking = lines.at(i + 7) != QStringLiteral("0");
        add(std::move(item));
        ++result.entries;
        // Steps over the mark and seven fields. The blank closing line is then skipped by the
        // search for the next mark, so a record without one still reads.
        i += 8;
    }
    return result;
}

TAgendaLoad TAgendaList::loadFromFile(const QString &path)
{
    // Clearing comes first, so a missing file leaves an empty list rather than the previous
    // entries.
    clear();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QString plain = m_cipher.ReadFile(path);
    TAgendaLoad result = parse(plain);
    result.fileFound = true;
    // Content without a single complete entry counts as unreadable; a blank file does not.
    result.unreadable = result.entries == 0 && !plain.trimmed().isEmpty();
    return result;
}

void TAgendaList::saveToFile(const QString &path) const
{
    if (path.isEmpty())
        throw SkwError(QStringLiteral("TAgendalist: no filename specified"));
    m_cipher.WriteFile(text(), path);
}

namespace {
// Day names come from the C locale, so they are English whatever the system language, as in
// "Monday @ 12:00". An invalid date leaves the name empty.
QString dayAndTime(TDateTime t)
{
    const QDate date = t.date();
    const QString day = date.isValid() ? QLocale::c().dayName(date.dayOfWeek(), QLocale::LongFormat) : QString();
    return day + QStringLiteral(" @ ") + t.format(QStringLiteral("hh:nn"));
}
} // namespace

QStringList AgendaRow(const TAgendaItem &item)
{
    if (!item.periodical)
        return {item.description, item.start.format(QStringLiteral("dd/mm/yyyy hh:nn")),
                item.end.format(QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("once")};
    const QString from = item.start.format(QStringLiteral("dd/mm/yyyy"));
    switch (item.period) {
    case TAgendaPeriod::Week:
        return {item.description, dayAndTime(item.start), dayAndTime(item.end),
                QStringLiteral("every week, starting at %1").arg(from)};
    case TAgendaPeriod::Workday:
        return {item.description, dayAndTime(item.start), dayAndTime(item.end),
                QStringLiteral("every workday, starting at %1").arg(from)};
    case TAgendaPeriod::Day:
        break;
    }
    return {item.description, item.start.format(QStringLiteral("hh:nn")), item.end.format(QStringLiteral("hh:nn")),
            QStringLiteral("every day, starting at %1").arg(from)};
}

QString AgendaListing(const TAgendaList &list)
{
    QStringList lines;
    for (qsizetype i = 0; i < list.count(); ++i)
        lines << AgendaRow(*list.at(i)).join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

// Puts the stored key beside a stamp made from the current start. They differ when `start` was
// assigned directly instead of through setStart, which is what updates the key.
QString AgendaDiagnostic(const TAgendaList &list)
{
    QStringList lines;
    for (qsizetype i = 0; i < list.count(); ++i)
        lines << list.keyAt(i) + QLatin1Char(' ') + FormatStamp(list.at(i)->start);
    return lines.join(QLatin1Char('\n'));
}
