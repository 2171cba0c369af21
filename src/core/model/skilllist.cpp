/*
 * Builds the skill table of one character as text cells, sorts it, and exports it as tab-separated
 * text. Fill takes attributes, learning level and time once, then asks Cell for the text of each
 * shown column. Sort works mostly by parsing those texts back into keys, so the formats written by
 * Cell and read by Sort must change together. Column captions double as identifiers: they select
 * the cell's content and the sort rule. The static column functions only edit the settings that
 * say which columns are shown and in what order.
 */
#include "model/skilllist.h"

#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "util/durations.h"
#include "util/stamps.h"

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
constexpr qint64 kSmallest = std::numeric_limits<qint64>::min();

// "train to +N" / "finished +N": N, else 0.
int stepOf(const QString &column, const QString &prefix)
{
    // Exactly one character may follow the prefix: "train to +3" gives 3, while "train to +12" and
    // "train to +6" give 0, which callers read as no match.
    if (!column.startsWith(prefix) || column.size() != prefix.size() + 1)
        return 0;
    const int n = column.back().digitValue();
    return n >= 1 && n <= 5 ? n : 0;
}

qint64 integerOr(const QString &text, qint64 fallback)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : fallback;
}

// "dd/mm/yyyy hh:nn:ss" read back; fallback for anything else.
qint64 dateKey(const QString &text, qint64 fallback)
{
    // Must match the format Cell writes for the "finished +" columns; a blank cell is not a valid
    // date and takes the fallback.
    const QDateTime dt = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return dt.isValid() ? dt.toSecsSinceEpoch() : fallback;
}

enum class Rule { Text, Level, Duration, Date, Ascending, Descending };

Rule ruleOf(const QString &column)
{
    if (column == u"level")
        return Rule::Level;
    if (stepOf(column, QStringLiteral("train to +")))
        return Rule::Duration;
    if (stepOf(column, QStringLiteral("finished +")))
        return Rule::Date;
    if (column == u"skillpoints" || column == u"rank")
        return Rule::Ascending;
    if (column == u"priority" || column == u"SP/hour" || column == u"% done")
        return Rule::Descending;
    return Rule::Text;
}

// What one row is compared by. `row` is the row's index before sorting, used afterwards to fetch
// it.
struct SortKey {
    qint64 number = 0;
    int group = 0;   // level: 0 trained, 1 untrained
    QString text;    // lower-cased
    qsizetype row = 0;
};

int compareText(const QString &a, const QString &b)
{
    // An empty text comes after any other.
    if (a.isEmpty() != b.isEmpty())
        return a.isEmpty() ? 1 : -1;
    return a.compare(b);
}

} // namespace

const QString TSkillList::kNameColumn = QStringLiteral("skill name");

QStringList TSkillList::ShownColumns(const TColumnSettings &columns)
{
    QStringList shown;
    for (const TColumnSetting &c : columns) {
        // Of captions differing only in case, the first shown one wins.
        if (c.shown && !c.caption.isEmpty() && !shown.contains(c.caption, Qt::CaseInsensitive))
            shown.append(c.caption);
    }
    return shown;
}

void TSkillList::ApplyColumnChoice(TColumnSettings &columns, const QStringList &shown)
{
    TColumnSettings front;
    for (const QString &caption : shown) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const TColumnSetting &c) {
            return c.caption.compare(caption, Qt::CaseInsensitive) == 0;
        });
        if (it == columns.end())
            continue;
        // Copied before the erase, which invalidates the iterator. As the entry leaves the list, a
        // caption repeated in `shown` is not found again and is skipped.
        TColumnSetting moved = *it;
        moved.shown = true;
        columns.erase(it);
        front.append(moved);
    }
    for (TColumnSetting &c : columns)
        c.shown = false;
    // Unchosen columns follow, hidden, in their former order: A, B, C with the choice C, A becomes
    // C, A, B.
    columns = front + columns;
}

TSkillList::TSkillList(const TCharacter &character, bool allSkills, const QStringList &columns)
    : m_character(character), m_allSkills(allSkills), m_columns(columns), m_sortColumn(kNameColumn),
      m_attributes(character.GetAttributes()), m_learning(character.LearningLevel()), m_now(TDateTime::now()),
      m_nowUtc(m_now.toLocal().toSecsSinceEpoch())
{
}

QString TSkillList::Cell(const QString &column, const TBaseSkill &base, const TSkill *skill) const
{
    const TCharacter &c = m_character;
    // An untrained skill is represented by one with 0 points, so its rate and training times can
    // still be computed; cells about actual progress stay blank.
    TSkill fresh;
    fresh.baseSkill = &base;
    const TSkill &s = skill ? *skill : fresh;
    const int level = skill ? skill->Level() : 0;
    if (column == kNameColumn)
        return base.name;
    if (column == u"level")
        return skill ? LevelToRoman(level) : QString();
    if (column == u"priority")
        return c.SkillPriority(base.name);
    if (column == u"category")
        return base.category;
    if (column == u"rank")
        return QString::number(base.rank);
    if (column == u"skillpoints")
        return skill ? QString::number(skill->skillPoints) : QString();
    if (column == u"notes") {
        QString notes = c.skillNotes.GetScript(base.name);
        // The pair goes first, so that a Windows line break becomes one space instead of two. Each
        // note must stay on a single line for the export.
        notes.replace(QLatin1String("\r\n"), QLatin1String(" "));
        notes.replace(u'\n', u' ');
        notes.replace(u'\r', u' ');
        return notes;
    }
    if (column == u"% done") {
        const int percent = skill ? skill->PercentDone() : 0;
        // Blank for 0 and also for kTargetBelowLevel, which is a large negative number.
        return percent >= 1 ? QString::number(percent) + u'%' : QString();
    }
    if (column == u"SP/hour")
        return QString::number(s.PointsPerHour(m_attributes, m_learning));
    if (column == u"pri attr.")
        return AttributeShortName(base.primaryAttribute);
    if (column == u"sec attr.")
        return AttributeShortName(base.secondaryAttribute);
    if (const int n = stepOf(column, QStringLiteral("train to +"))) {
        // No level lies above 5: a skill at level 3 fills the +1 and +2 columns and leaves +3
        // blank.
        if (level > 5 - n)
            return QString();
        return FormatDuration(0, ::SecondsToTrainSkill(s, level + n, m_attributes, m_learning, c));
    }
    if (const int n = stepOf(column, QStringLiteral("finished +"))) {
        if (level + n > 5)
            return QString();
        // One conversion from UTC per cell: the local zone's rules give the clock reading then.
        const qint64 seconds = ::SecondsToTrainSkill(s, level + n, m_attributes, m_learning, c);
        return QDateTime::fromSecsSinceEpoch(m_nowUtc + seconds).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return QString();
}

void TSkillList::Fill()
{
    m_rows.clear();
    // Read once per fill, so all rows are computed from the same attributes and the same moment.
    m_attributes = m_character.GetAttributes();
    m_learning = m_character.LearningLevel();
    m_now = TDateTime::now();
    m_nowUtc = m_now.toLocal().toSecsSinceEpoch();
    const TBaseSkillSet *db = m_character.database();
    if (!db)
        return;
    for (qsizetype i = 0; i < db->count(); ++i) {
        const TBaseSkill *base = db->at(i);
        const TSkill *skill = m_character.skills.FindSkill(base->name);
        if (!skill && !m_allSkills)
            continue;
        // The row keeps pointers to the database entry and the character's skill, and Sort by
        // level reads them again, so the list must be refilled when those objects are replaced.
        // Rows are left in database order; the last chosen sort is not reapplied here.
        TSkillListRow row{base, skill, {}};
        row.cells.reserve(m_columns.size());
        for (const QString &column : m_columns)
            row.cells.append(Cell(column, *base, skill));
        m_rows.append(row);
    }
}

void TSkillList::Sort(const QString &column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    // A column that is not shown gives -1 and blank cells, so rows tie and keep their order. Only
    // the level rule still sorts then, as it reads the skill itself.
    const qsizetype index = m_columns.indexOf(column);
    const Rule rule = ruleOf(column);
    // One key per row, read once: date and duration cells would otherwise be parsed per comparison.
    std::vector<SortKey> keys(size_t(m_rows.size()));
    for (qsizetype r = 0; r < m_rows.size(); ++r) {
        const TSkillListRow &row = m_rows[r];
        SortKey &k = keys[size_t(r)];
        k.row = r;
        const QString cell = index >= 0 ? row.cells[index] : QString();
        switch (rule) {
        case Rule::Text: k.text = cell.toLower(); break;
        case Rule::Level:
            k.group = row.skill ? 0 : 1;
            k.number = row.skill ? row.skill->Level() : 0;
            k.text = row.base->name.toLower();
            break;
        case Rule::Duration: {
            const qint64 seconds = ParseDuration(0, cell);
            k.number = seconds < 0 ? kLargest : seconds;
            break;
        }
        case Rule::Date: k.number = dateKey(cell, kLargest); break;
        case Rule::Ascending: k.number = integerOr(cell, kLargest); break;
        case Rule::Descending: {
            QString digits = cell;
            if (column == u"% done") {
                digits.remove(u'%');
                // A blank percentage counts as 0, so it ranks with the numbers, behind 1% and
                // above.
                if (digits.trimmed().isEmpty())
                    digits = QStringLiteral("0");
            }
            // Larger first: the key is negated, with the smallest value for a non-number.
            const qint64 v = integerOr(digits, kSmallest);
            // 40 becomes -40 and 7 becomes -7, which puts 40 first. The smallest 64-bit value
            // cannot be negated without overflow, so it is mapped to the largest key by hand.
            k.number = v == kSmallest ? kLargest : -v;
            break;
        }
        }
    }
    const auto less = [rule](const SortKey &a, const SortKey &b) {
        switch (rule) {
        case Rule::Text: return compareText(a.text, b.text) < 0;
        case Rule::Level:
            if (a.group != b.group)
                return a.group < b.group;
            // Trained skills go by level, then name; untrained ones come after them, by name
            // alone.
            if (a.group == 0 && a.number != b.number)
                return a.number < b.number;
            return compareText(a.text, b.text) < 0;
        default: return a.number < b.number;
        }
    };
    std::stable_sort(keys.begin(), keys.end(), [&](const SortKey &a, const SortKey &b) {
        // Descending swaps the arguments instead of negating the result, so equal keys still
        // compare as equal and keep their previous order. It reverses the whole order, so blanks
        // and untrained skills then come first.
        return ascending ? less(a, b) : less(b, a);
    });
    QList<TSkillListRow> sorted;
    sorted.reserve(m_rows.size());
    // Each index occurs once among the keys, so no row is moved from twice.
    for (const SortKey &k : keys)
        sorted.append(std::move(m_rows[k.row]));
    m_rows = std::move(sorted);
}

void TSkillList::ClickHeader(const QString &column)
{
    // A second click on the same header reverses it. A new column starts with ascending set, which
    // for "SP/hour", "priority" and "% done" means largest first.
    if (column == m_sortColumn)
        Sort(column, !m_ascending);
    else
        Sort(column, true);
}

QString TSkillList::TabSeparated() const
{
    QString text = m_columns.join(u'\t') + QLatin1String("\r\n");
    for (const TSkillListRow &row : m_rows) {
        QStringList cells = row.cells;
        // Keeps a line from starting with a tab when its first cell is blank.
        if (!cells.isEmpty() && cells.first().isEmpty())
            cells.first() = QStringLiteral(" ");
        text += cells.join(u'\t') + QLatin1String("\r\n");
    }
    return text;
}

QString TSkillList::Title() const
{
    QString title = QStringLiteral("%1's skills").arg(m_character.name);
    if (m_allSkills)
        title += QStringLiteral(" (showing all skills)");
    return title;
}
