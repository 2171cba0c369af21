#pragma once

#include "model/attributes.h"
#include "storage/columnsettings.h"
#include "util/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TBaseSkill;
struct TSkill;
class TCharacter;

// One row of the skill list window: a skill of the database, the character's hold on it (none for
// a skill it lacks), and one cell per shown column.
struct TSkillListRow {
    const TBaseSkill *base = nullptr;
    const TSkill *skill = nullptr;
    QStringList cells;
};

// The skill list's table for one character: filled from the database in its order, sorted by any
// column, written as a tab-separated file. Reads the model only.
class TSkillList {
public:
    static const QString kNameColumn;

    // The shown columns in list order, each caption once.
    static QStringList ShownColumns(const TColumnSettings &columns);
    // The column chooser's OK: `shown` moves, in its order, to the front with shown set; every
    // other column is hidden.
    static void ApplyColumnChoice(TColumnSettings &columns, const QStringList &shown);

    TSkillList(const TCharacter &character, bool allSkills, const QStringList &columns);

    void Fill();
    // `column` must be one of the shown ones for its cells to count; any other keeps the order.
    void Sort(const QString &column, bool ascending);
    // Clicking a header: the sort column again reverses, another one sorts ascending.
    void ClickHeader(const QString &column);

    const QStringList &columns() const { return m_columns; }
    const QList<TSkillListRow> &rows() const { return m_rows; }
    QString sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }

    // Header line, then one line per row, joined by tabs, each line ending in CR LF.
    QString TabSeparated() const;
    // "%s's skills" (+ " (showing all skills)").
    QString Title() const;
    static QString NoCharacterTitle() { return QStringLiteral("no character selected"); }

    // The cell of one column for a skill; `skill` may be null.
    QString Cell(const QString &column, const TBaseSkill &base, const TSkill *skill) const;

private:
    const TCharacter &m_character;
    bool m_allSkills;
    QStringList m_columns;
    QList<TSkillListRow> m_rows;
    QString m_sortColumn;
    bool m_ascending = true;
    // Read once per fill: every cell of a row needs them.
    TAttributes m_attributes;
    int m_learning = 0;
    TDateTime m_now;
    qint64 m_nowUtc = 0;
};
