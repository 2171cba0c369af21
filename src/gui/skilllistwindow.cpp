/*
 * Shows one character's skills, or all skills, in a table that can be sorted, dragged from and
 * saved, and applies offline edits to the selected rows. Changes of character, filter or columns
 * lead to fill, which builds a new TSkillList, sorts it and has showTable draw it; a header click
 * re-sorts the existing list and redraws without a rebuild. Column settings, sort column and
 * direction live in the window, so they outlast each list. Column 0 holds the skill name under
 * Qt::UserRole, and drags, double clicks and selectedSkills read it there. The list is null until
 * fill runs with a character, and again after fill runs without one.
 */
#include "skilllistwindow.h"

#include "characterdialogs.h"
#include "characterdocuments.h"
#include "controller.h"
#include "model/baseskill.h"
#include "model/character.h"
#include "model/skilllist.h"
#include "prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Text colour of rows with no character skill behind them, where the row's skill pointer is null.
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kLightGrey(0xF4, 0xF4, 0xF4);

// Drags carry the skill name as text, whatever column the drag starts in.
class SkillTable final : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    // Qt calls this when a drag starts. The base class supplies its usual item data and the text
    // is added on top; with several rows dragged, only the name from the first item's row is
    // carried.
    QMimeData *mimeData(const QList<QTableWidgetItem *> &items) const override
    {
        QMimeData *data = QTableWidget::mimeData(items);
        if (data && !items.isEmpty()) {
            // The first item may lie in any column, so the lookup goes through its row to column
            // 0, the one cell that stores the skill name.
            if (const QTableWidgetItem *first = item(items.first()->row(), 0))
                data->setText(first->data(Qt::UserRole).toString());
        }
        return data;
    }
};

// "manage columns": shown and hidden columns in two lists.
class ColumnChooser final : public QDialog {
public:
    // Works on captions in its own two lists and leaves the settings alone, so cancelling needs no
    // undo; the caller reads shown() after an accept.
    ColumnChooser(const TColumnSettings &columns, QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("manage columns"));
        m_shown = new QListWidget(this);
        m_hidden = new QListWidget(this);
        // Dragging within this list sets the column order, because shown() reads it from top to
        // bottom.
        m_shown->setDragDropMode(QAbstractItemView::InternalMove);
        for (const TColumnSetting &c : columns)
            (c.shown ? m_shown : m_hidden)->addItem(c.caption);
        auto *show = new QPushButton(QStringLiteral("<<"), this);
        auto *hide = new QPushButton(QStringLiteral(">>"), this);
        connect(show, &QPushButton::clicked, this, [this] { move(m_hidden, m_shown); });
        connect(hide, &QPushButton::clicked, this, [this] { move(m_shown, m_hidden); });
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *middle = new QVBoxLayout;
        middle->addStretch();
        middle->addWidget(show);
        middle->addWidget(hide);
        middle->addStretch();
        auto *lists = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        left->addWidget(new QLabel(QStringLiteral("shown"), this));
        left->addWidget(m_shown);
        auto *right = new QVBoxLayout;
        right->addWidget(new QLabel(QStringLiteral("hidden"), this));
        right->addWidget(m_hidden);
        lists->addLayout(left);
        lists->addLayout(middle);
        lists->addLayout(right);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(lists);
        layout->addWidget(buttons);
    }
    // Returns captions in display order; the list is empty if every column was hidden.
    QStringList shown() const
    {
        QStringList list;
        for (int i = 0; i < m_shown->count(); ++i)
            list << m_shown->item(i)->text();
        return list;
    }

private:
    // selectedItems returns a separate list of pointers, so rows can be taken out during the loop.
    // The row is looked up anew for each item because each removal shifts those below. takeItem
    // gives up ownership and addItem passes it to the other list.
    static void move(QListWidget *from, QListWidget *to)
    {
        for (QListWidgetItem *item : from->selectedItems())
            to->addItem(from->takeItem(from->row(item)));
    }
    QListWidget *m_shown;
    QListWidget *m_hidden;
};

} // namespace

SkillListWindow::SkillListWindow(Controller &controller, QWidget *parent)
    : QDockWidget(parent), m_controller(controller), m_sortColumn(TSkillList::kNameColumn),
      m_table(new SkillTable(this)), m_allBox(new QCheckBox(QStringLiteral("all skills"), this))
{
    // QMainWindow identifies docks by object name when it saves and restores its layout, so
    // changing this name would lose the stored position.
    setObjectName(QStringLiteral("skillListWindow"));
    setWindowTitle(TSkillList::NoCharacterTitle());
    // Must be loaded before the first fill, which takes the shown columns from here.
    m_columns = LoadColumns(controller.cfg().settings(), kSkillListColumnsSection, SkillListColumnDefaults());
    m_table->setObjectName(QStringLiteral("skillTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected for bulk edits; setTraining is the command that insists on a
    // single one.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setDragEnabled(true);
    m_table->setDragDropMode(QAbstractItemView::DragOnly);
    // Alternating backgrounds come from the palette, not from ten thousand brushes.
    m_table->setAlternatingRowColors(true);
    QPalette colours = m_table->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, kLightGrey);
    m_table->setPalette(colours);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *columnsButton = new QPushButton(QStringLiteral("manage columns"), this);
    auto *saveButton = new QPushButton(QStringLiteral("save as tab-separated file"), this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_allBox);
    bar->addStretch();
    bar->addWidget(columnsButton);
    bar->addWidget(saveButton);
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(m_table);
    setWidget(body);

    connect(m_allBox, &QCheckBox::toggled, this, &SkillListWindow::setAllSkills);
    connect(columnsButton, &QPushButton::clicked, this, &SkillListWindow::manageColumns);
    connect(saveButton, &QPushButton::clicked, this, &SkillListWindow::saveAs);
    // Section numbers match the list's columns because showTable sets the headers in that order.
    // When the character is cleared the table loses its rows but keeps its column count, so a
    // click can arrive while the list is null.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (m_list && section < m_list->columns().size())
            sortBy(m_list->columns().at(section));
    });
    connect(m_table, &QTableWidget::customContextMenuRequested, this, &SkillListWindow::contextMenu);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (QTableWidgetItem *item = m_table->item(row, 0))
            Q_EMIT addToQueue(item->data(Qt::UserRole).toString());
    });
    // Emits for exactly one selected row; an empty or multiple selection sends nothing.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const QStringList skills = selectedSkills();
        if (skills.size() == 1)
            Q_EMIT skillSelected(m_character, skills.first());
    });
    // setCharacter skips the rebuild while the window is hidden, so the table catches up here once
    // it becomes visible.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            fill();
    });
}

SkillListWindow::~SkillListWindow() = default;

// Keeps the pointer without owning it; null means no character. While hidden only the title
// changes, and the rows of the earlier character stay in the table until the next fill.
void SkillListWindow::setCharacter(TCharacter *character)
{
    m_character = character;
    if (isVisible())
        fill();
    else
        setWindowTitle(character ? QStringLiteral("%1's skills").arg(character->name) : TSkillList::NoCharacterTitle());
}

// Runs both as the check box's slot and as a direct call. On a direct call the box is brought into
// line with its signals blocked; otherwise toggled would enter here again and fill the table
// twice.
void SkillListWindow::setAllSkills(bool all)
{
    m_all = all;
    if (m_allBox->isChecked() != all) {
        const QSignalBlocker blocker(m_allBox);
        m_allBox->setChecked(all);
    }
    fill();
}

// Rebuilds everything from the character's present state, so whatever changes skills, priorities,
// filter or columns has to call it for the table to follow.
void SkillListWindow::fill()
{
    if (!m_character) {
        m_list.reset();
        setWindowTitle(TSkillList::NoCharacterTitle());
        m_table->clear();
        m_table->setRowCount(0);
        return;
    }
    m_list = std::make_unique<TSkillList>(*m_character, m_all, TSkillList::ShownColumns(m_columns));
    m_list->Fill();
    // A new list knows nothing of earlier header clicks, so the remembered column and direction
    // are applied again.
    m_list->Sort(m_sortColumn, m_ascending);
    setWindowTitle(m_list->Title());
    showTable();
}

// The list decides what a click means for the direction; the result is copied back so that the
// next fill sorts the same way.
void SkillListWindow::sortBy(const QString &column)
{
    if (!m_list)
        return;
    m_list->ClickHeader(column);
    m_sortColumn = m_list->sortColumn();
    m_ascending = m_list->ascending();
    showTable();
}

// Needs a non-null list, which both callers make sure of. Painting is off while cells are created,
// so a long list is drawn once rather than bit by bit.
void SkillListWindow::showTable()
{
    const QStringList &columns = m_list->columns();
    const auto &rows = m_list->rows();
    m_table->setUpdatesEnabled(false);
    // clear deletes items and header labels but keeps the table's dimensions, so the column and
    // row counts are set again below.
    m_table->clear();
    m_table->setColumnCount(int(columns.size()));
    m_table->setHorizontalHeaderLabels(columns);
    // Widths are matched by caption, ignoring case, and the first match wins. They are held
    // between 10 and 2000: a stored 0 becomes 10 and 5000 becomes 2000. A column without a setting
    // keeps the width it has.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        for (const TColumnSetting &c : m_columns) {
            if (c.caption.compare(columns[i], Qt::CaseInsensitive) == 0) {
                m_table->setColumnWidth(int(i), std::clamp(c.width, 10, 2000));
                break;
            }
        }
    }
    m_table->setRowCount(int(rows.size()));
    const QBrush navy(kNavy);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Each row must have a base skill, since its name is read without a check; the character's
        // skill may be null.
        const TSkillListRow &row = rows[r];
        for (qsizetype col = 0; col < row.cells.size(); ++col) {
            auto *item = new QTableWidgetItem(row.cells[col]);
            if (col == 0) // the row's skill, for drags, selections and double clicks
                item->setData(Qt::UserRole, row.base->name);
            if (!row.skill)
                item->setForeground(navy);
            m_table->setItem(int(r), int(col), item);
        }
    }
    m_table->setUpdatesEnabled(true);
}

// selectedRows gives the index in column 0 of each fully selected row, which is where the name is
// stored. With nothing selected the list is empty.
QStringList SkillListWindow::selectedSkills() const
{
    QStringList names;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        names << index.data(Qt::UserRole).toString();
    return names;
}

// Widths the user dragged are saved first, because fill sets them again from the settings. The new
// choice is applied after that save, so it reaches the settings file with the next storeColumns,
// such as the one in closeEvent.
void SkillListWindow::chooseColumns(const QStringList &shown)
{
    storeColumns();
    TSkillList::ApplyColumnChoice(m_columns, shown);
    fill();
}

// Table column i shows the list's column i, so live widths can be paired with captions. Without a
// list the remembered widths stay as they are and an empty set of current columns is passed on.
void SkillListWindow::storeColumns()
{
    QList<TShownColumn> current;
    if (m_list) {
        for (qsizetype i = 0; i < m_list->columns().size(); ++i)
            current.append({m_list->columns()[i], m_table->columnWidth(int(i))});
        // The stored widths follow the table's.
        for (const TShownColumn &c : current) {
            for (TColumnSetting &s : m_columns) {
                if (s.caption.compare(c.caption, Qt::CaseInsensitive) == 0)
                    s.width = c.width;
            }
        }
    }
    // Runs from closeEvent as well, and an exception must not escape through Qt's event handling,
    // so a failed write becomes an error message.
    try {
        TIniUpdate update(m_controller.cfg().settings());
        SaveColumns(update.ini(), kSkillListColumnsSection, m_columns, current);
        update.Commit();
    } catch (const std::exception &e) {
        m_controller.prompter().error(QString::fromUtf8(e.what()));
    }
}

// Returns false if there is no list, the file cannot be opened or the write fails. The text is
// written as UTF-8.
bool SkillListWindow::saveTabSeparated(const QString &path) const
{
    if (!m_list)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(m_list->TabSeparated().toUtf8());
    // QSaveFile writes to a temporary file and replaces the target only here. A failed write also
    // makes commit return false, which leaves an existing file untouched.
    return file.commit();
}

void SkillListWindow::closeEvent(QCloseEvent *event)
{
    storeColumns();
    // Docked again before the base class handles the close, so the window next appears in the main
    // window instead of floating.
    setFloating(false);
    QDockWidget::closeEvent(event);
}

void SkillListWindow::manageColumns()
{
    ColumnChooser chooser(m_columns, this);
    if (chooser.exec() == QDialog::Accepted)
        chooseColumns(chooser.shown());
}

// The content is tab-separated text whichever extension is picked. A cancelled file dialog returns
// an empty path, which ends the command without an error.
void SkillListWindow::saveAs()
{
    if (!m_character || !m_list)
        return;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("save as tab-separated file"), m_character->FileSafeName() + QStringLiteral(".xls"),
        QStringLiteral("Excel files (*.xls);;Text files (*.txt);;All files (*)"));
    if (!path.isEmpty() && !saveTabSeparated(path))
        m_controller.prompter().error(QStringLiteral("could not write %1").arg(path));
}

// The commands read the selection themselves, so the clicked position only places the menu. It is
// relative to the viewport, not to the whole table, hence the mapping.
void SkillListWindow::contextMenu(const QPoint &at)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Set as skill in training"), this, &SkillListWindow::setTraining);
    menu.addAction(QStringLiteral("Modify off-line skill properties"), this, &SkillListWindow::modifyOffline);
    menu.addAction(QStringLiteral("Un-train skill"), this, &SkillListWindow::untrain);
    QMenu *priority = menu.addMenu(QStringLiteral("Change Priority"));
    // The text is captured by copy because the loop's strings are gone by the time the menu runs.
    for (const QString &p : {QStringLiteral("none"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        priority->addAction(p, this, [this, p] { setPriority(p); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("manage columns"), this, &SkillListWindow::manageColumns);
    menu.addAction(QStringLiteral("save as tab-separated file"), this, &SkillListWindow::saveAs);
    menu.exec(m_table->viewport()->mapToGlobal(at));
}

// Refuses a multiple selection, since one skill at most can be in training, and reports an edit
// only if TrainSkillOffline returns true.
void SkillListWindow::setTraining()
{
    const QStringList skills = selectedSkills();
    if (!m_character || skills.isEmpty())
        return;
    if (skills.size() > 1) {
        m_controller.prompter().error(QStringLiteral("it is not possible to set multiple skills in training at once"));
        return;
    }
    if (TrainSkillOffline(m_controller, *m_character, skills.first(), this))
        Q_EMIT characterEdited();
}

// Gives every selected skill the level chosen in a single dialog. A multiple selection needs an
// extra yes beforehand.
void SkillListWindow::modifyOffline()
{
    const QStringList skills = selectedSkills();
    if (!m_character || skills.isEmpty())
        return;
    const bool multiple = skills.size() > 1;
    if (multiple &&
        !m_controller.prompter().question(
            QStringLiteral("are you sure you want to modify the offline skill properies for MULTIPLE skills at once?"), false))
        return;
    SkillOfflineDialog dialog(*m_character, multiple ? QStringLiteral("MULTIPLE SKILLS") : skills.first(), this);
    // Points depend on each skill's rank, so one field could not hold for several skills.
    if (multiple)
        dialog.pointsField()->setVisible(false);
    // The manual change is confirmed only after the dialog was accepted; declining either one
    // leaves the character as it was.
    if (dialog.exec() != QDialog::Accepted || !m_controller.ConfirmManualChange())
        return;
    CharacterDocuments documents(m_controller);
    for (const QString &name : skills) {
        // The skill in training is skipped with a notice, and the loop goes on with the others.
        if (m_character->trainingSkill && m_character->trainingSkill->BaseName().compare(name, Qt::CaseInsensitive) == 0) {
            m_controller.prompter().info(QString::fromLatin1(CharacterDocuments::kTrainingSkill) +
                                         QStringLiteral(" - ignored"));
            continue;
        }
        // Points are worked out for each skill from the level and its rank; a name not found
        // counts as rank 0.
        const TBaseSkill *base = m_controller.skills().FindSkill(name);
        const QString problem =
            documents.SetOffline(*m_character, name, dialog.level(), SkillPointsForLevel(dialog.level(), base ? base->rank : 0));
        // A problem is reported for its own skill and does not stop the rest or undo earlier ones.
        if (!problem.isEmpty())
            m_controller.prompter().error(problem);
    }
    Q_EMIT characterEdited();
    fill();
}

// Without a character the user gets a message, while an empty selection ends quietly before any
// confirmation. The names are copied out first, and the table is rebuilt once after the last
// skill.
void SkillListWindow::untrain()
{
    if (!m_character) {
        m_controller.prompter().info(QStringLiteral("please select a character first"));
        return;
    }
    const QStringList skills = selectedSkills();
    if (skills.isEmpty() || !m_controller.ConfirmManualChange())
        return;
    CharacterDocuments documents(m_controller);
    for (const QString &name : skills) {
        const QString problem = documents.Untrain(*m_character, name);
        if (!problem.isEmpty())
            m_controller.prompter().error(problem);
    }
    Q_EMIT characterEdited();
    fill();
}

void SkillListWindow::setPriority(const QString &priority)
{
    if (!m_character)
        return;
    for (const QString &name : selectedSkills()) {
        // Priorities are kept as "name=value" lines, so "none" means deleting the line. For
        // "Gunnery=2" the part before the equals sign is "Gunnery", which also matches "gunnery"
        // because case is ignored.
        if (priority == u"none")
            m_character->skillPriorities.removeIf(
                [&](const QString &line) { return line.section(u'=', 0, 0).compare(name, Qt::CaseInsensitive) == 0; });
        else
            m_character->SetSkillPriority(name, priority);
    }
    fill();
}
