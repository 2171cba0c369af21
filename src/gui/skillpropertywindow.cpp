/*
 * Shows one skill as a property list above tabs for its texts, related skills, notes and a what-if
 * grid. showSkill looks a name up among the character's skills first, then in the controller's
 * skill list; both ways go through ShowBaseSkill, which empties and refills the window, after
 * which setRow lays the character's values over the base rows. Notes and priority are written to
 * the character as they change, except while m_filling marks the window's own updates. The window
 * holds plain pointers to character, skill and base skill and uses them in later edits, so they
 * must stay valid while shown.
 */
#include "skillpropertywindow.h"

#include "characterdialogs.h"
#include "controller.h"
#include "model/baseskill.h"
#include "model/character.h"
#include "model/skillproperties.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kCellText(0x80, 0x80, 0x80);
const QColor kCellBack(0xEF, 0xEF, 0xEF);
// Sets off the first inner cell of the grid, at row 1 and column 1, from the other inner cells.
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Adds a whole subtree depth first; a node without children ends the recursion. Passing the parent
// to the constructor inserts the item and makes the parent its owner.
void addNodes(QTreeWidgetItem *parent, const QList<SkillProperties::TreeNode> &nodes)
{
    for (const SkillProperties::TreeNode &node : nodes) {
        auto *item = new QTreeWidgetItem(parent, {node.text});
        addNodes(item, node.children);
    }
}

} // namespace

// Qt::Window makes this a window of its own even though it has a parent, which still owns it.
SkillPropertyWindow::SkillPropertyWindow(Controller &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller), m_properties(new QTreeWidget(this)),
      m_description(new QTextEdit(this)), m_requirements(new QTreeWidget(this)), m_dependents(new QTreeWidget(this)),
      m_bonuses(new QTreeWidget(this)), m_notes(new QPlainTextEdit(this)), m_grid(new QTableWidget(this)),
      m_percentage(new QRadioButton(QStringLiteral("show improvement as percentage"), this)),
      m_actual(new QRadioButton(QStringLiteral("show improvement as actual time"), this)),
      m_advice(new QListWidget(this))
{
    setObjectName(QStringLiteral("skillPropertyWindow"));
    setWindowTitle(QStringLiteral("Skill Properties"));
    resize(560, 520);
    m_properties->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_properties->setRootIsDecorated(false);
    m_properties->setColumnWidth(0, 120);
    m_properties->setContextMenuPolicy(Qt::CustomContextMenu);
    m_description->setReadOnly(true);
    m_requirements->setHeaderHidden(true);
    m_dependents->setHeaderLabels({QStringLiteral("Skill"), QStringLiteral("Level")});
    m_dependents->setRootIsDecorated(false);
    m_bonuses->setHeaderLabels({QStringLiteral("Bonus"), QStringLiteral("value")});
    m_bonuses->setRootIsDecorated(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setVisible(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setDefaultSectionSize(64);
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_percentage->setChecked(true);
    m_advice->addItem(SkillProperties::NoCellText());

    auto *tabs = new QTabWidget(this);
    tabs->addTab(m_description, QStringLiteral("Description"));
    tabs->addTab(m_requirements, QStringLiteral("Reqs."));
    tabs->addTab(m_dependents, QStringLiteral("Dependent"));
    tabs->addTab(m_bonuses, QStringLiteral("Bonus"));
    tabs->addTab(m_notes, QStringLiteral("Notes"));
    auto *whatIf = new QWidget(this);
    auto *whatIfLayout = new QVBoxLayout(whatIf);
    auto *modes = new QHBoxLayout;
    modes->addWidget(m_percentage);
    modes->addWidget(m_actual);
    whatIfLayout->addLayout(modes);
    whatIfLayout->addWidget(m_grid, 3);
    whatIfLayout->addWidget(m_advice, 1);
    tabs->addTab(whatIf, QStringLiteral("What If?"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_properties, 2);
    layout->addWidget(tabs, 3);

    connect(m_notes, &QPlainTextEdit::textChanged, this, &SkillPropertyWindow::storeNotes);
    connect(m_grid, &QTableWidget::cellClicked, this, &SkillPropertyWindow::cellChosen);
    // The two radio buttons share a parent and exclude each other, so every switch toggles this
    // one and a single connection covers both directions. The grid is redrawn for the character's
    // skill if there is one, else for the blank what-if skill.
    connect(m_percentage, &QRadioButton::toggled, this, [this] {
        if (m_character && m_base)
            fillGrid(m_skill ? *m_skill : m_whatIfSkill);
    });
    connect(m_properties, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Change off-line properties"), this, &SkillPropertyWindow::changeOffline);
        menu.exec(m_properties->viewport()->mapToGlobal(at));
    });
}

// Keys must match exactly, and a missing key gives an empty string. The priority row is edited
// through a combo box whose choice does not reach the item's text, so the widget is asked first.
QString SkillPropertyWindow::rowValue(const QString &key) const
{
    for (int i = 0; i < m_properties->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_properties->topLevelItem(i);
        if (item->text(0) == key) {
            if (auto *combo = qobject_cast<QComboBox *>(m_properties->itemWidget(item, 1)))
                return combo->currentText();
            return item->text(1);
        }
    }
    return QString();
}

// Overwrites the row with this key or appends a new one, so later rows replace base rows of the
// same name without creating duplicates.
void SkillPropertyWindow::setRow(const QString &key, const QString &value)
{
    for (int i = 0; i < m_properties->topLevelItemCount(); ++i) {
        if (m_properties->topLevelItem(i)->text(0) == key) {
            m_properties->topLevelItem(i)->setText(1, value);
            return;
        }
    }
    new QTreeWidgetItem(m_properties, {key, value});
}

// Common first step of every display. A null base leaves the window empty; a null character leaves
// out the notes and the what-if grid.
void SkillPropertyWindow::ShowBaseSkill(const TBaseSkill *base, TCharacter *character, bool whatIf)
{
    // Has to be set before anything is cleared. m_base already points to the new skill when
    // m_notes->clear() emits textChanged, so without the flag storeNotes would replace the new
    // skill's notes with empty text.
    m_filling = true;
    m_base = base;
    m_skill = nullptr;
    m_character = character;
    m_properties->clear();
    // Clearing the tree also disposes of the combo box placed in it, so the old pointer must not
    // be kept.
    m_priority = nullptr;
    m_requirements->clear();
    m_dependents->clear();
    m_bonuses->clear();
    m_description->clear();
    m_notes->clear();
    m_grid->clear();
    m_grid->setRowCount(2);
    m_grid->setColumnCount(2);
    m_advice->clear();
    m_advice->addItem(SkillProperties::NoCellText());
    if (!base) {
        m_filling = false;
        return;
    }
    for (const SkillProperties::Row &row : SkillProperties::BaseRows(*base, character)) {
        auto *item = new QTreeWidgetItem(m_properties, {row.first, row.second});
        if (row.first == u"priority") {
            // Written back at once: the priority is the character's, not the window's.
            m_priority = new QComboBox(m_properties);
            m_priority->addItems({QString(), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")});
            // Picks the matching entry, so "2" selects the third one; a value not in the list
            // leaves the empty first entry selected.
            m_priority->setCurrentText(row.second);
            m_properties->setItemWidget(item, 1, m_priority);
            // Connected after the initial value is set, so filling the box triggers no write.
            // Choosing the empty entry stores nothing.
            connect(m_priority, &QComboBox::currentTextChanged, this, [this](const QString &text) {
                if (!m_filling && m_character && m_base && !text.isEmpty())
                    m_character->SetSkillPriority(m_base->name, text);
            });
        }
    }
    m_description->setPlainText(base->description);
    QTreeWidgetItem *root = m_requirements->invisibleRootItem();
    for (const SkillProperties::TreeNode &node : SkillProperties::RequirementTree(*base)) {
        auto *item = new QTreeWidgetItem(root, {node.text});
        addNodes(item, node.children);
        // Opens the direct requirements and leaves deeper levels folded.
        item->setExpanded(true);
    }
    for (const SkillProperties::Dependent &d : SkillProperties::Dependents(m_controller.skills(), *base, character)) {
        auto *item = new QTreeWidgetItem(m_dependents, {d.skill, QString::number(d.level)});
        const QColor colour = d.aboveCharacter ? QColor(Qt::red) : QColor(Qt::darkGreen);
        item->setForeground(0, colour);
        item->setForeground(1, colour);
    }
    for (const SkillProperties::Row &b : SkillProperties::Bonuses(*base))
        new QTreeWidgetItem(m_bonuses, {b.first, b.second});
    if (character)
        m_notes->setPlainText(character->skillNotes.GetScript(base->name));
    if (whatIf && character) {
        // A fresh skill with just its base set stands for one the character does not have. It is a
        // member because switching the radio buttons redraws the grid from it later.
        m_whatIfSkill = TSkill();
        m_whatIfSkill.baseSkill = base;
        fillGrid(m_whatIfSkill);
    }
    // From here on, a change in the notes or the priority box comes from the user and is stored.
    m_filling = false;
}

// Shows a skill the character has. A null skill, or one without a base, empties the window
// instead.
void SkillPropertyWindow::ShowCharacterSkill(TSkill *skill, TCharacter *character)
{
    if (!skill || !skill->baseSkill) {
        ShowBaseSkill(nullptr, character, false);
        return;
    }
    ShowBaseSkill(skill->baseSkill, character, false);
    // Set only after ShowBaseSkill, which resets it to null.
    m_skill = skill;
    if (!character)
        return;
    for (const SkillProperties::Row &row :
         SkillProperties::CharacterRows(*skill->baseSkill, skill, *character, m_controller.cfg().debugmode))
        setRow(row.first, row.second);
    fillGrid(*skill);
}

// The character's own entry wins. Otherwise the base skill is shown with a what-if grid, and a
// name unknown to both lookups gives a null base and an empty window.
void SkillPropertyWindow::showSkill(TCharacter *character, const QString &name)
{
    if (character) {
        if (TSkill *skill = character->skills.FindSkill(name)) {
            ShowCharacterSkill(skill, character);
            return;
        }
    }
    const TBaseSkill *base = m_controller.skills().FindSkill(name);
    ShowBaseSkill(base, character, true);
    if (base && character) {
        // The null skill asks for the rows of a skill the character does not have.
        for (const SkillProperties::Row &row :
             SkillProperties::CharacterRows(*base, nullptr, *character, m_controller.cfg().debugmode))
            setRow(row.first, row.second);
    }
}

// Updates just the live rows and leaves grid, notes and tabs alone, and only while the window is
// visible and shows the skill in training. The test for a null m_skill matters: with no character
// skill shown and none in training, both pointers are null and would compare equal.
void SkillPropertyWindow::RefreshTraining()
{
    if (!m_character || !m_skill || m_skill != m_character->trainingSkill || !isVisible())
        return;
    for (const SkillProperties::Row &row : SkillProperties::LiveRows(*m_character))
        setRow(row.first, row.second);
}

// Takes the skill as a parameter because it may be the what-if skill instead of m_skill. Row 0 and
// column 0 of the result are headings; an empty result leaves a blank grid of two by two.
void SkillPropertyWindow::fillGrid(const TSkill &skill)
{
    const auto mode = m_actual->isChecked() ? SkillProperties::GridMode::ActualTime : SkillProperties::GridMode::Percentage;
    const QList<QStringList> grid = m_character ? SkillProperties::WhatIfGrid(*m_character, skill, mode) : QList<QStringList>();
    m_grid->clear();
    if (grid.isEmpty()) {
        m_grid->setRowCount(2);
        m_grid->setColumnCount(2);
        return;
    }
    m_grid->setRowCount(int(grid.size()));
    m_grid->setColumnCount(int(grid.first().size()));
    for (int r = 0; r < grid.size(); ++r) {
        for (int c = 0; c < grid[r].size(); ++c) {
            auto *item = new QTableWidgetItem(grid[r][c]);
            if (r == 0 || c == 0) {
                item->setForeground(Qt::black);
                item->setBackground(kSilver);
                // Headings are enabled but cannot be selected.
                item->setFlags(Qt::ItemIsEnabled);
            } else {
                item->setForeground(r == 1 && c == 1 ? kNavy : kCellText);
                item->setBackground(kCellBack);
            }
            m_grid->setItem(r, c, item);
        }
    }
}

// Clicks on the headings are ignored, and one is taken off each index to skip them. A click on row
// 3, column 2 passes 1 for the column and 2 for the row.
void SkillPropertyWindow::cellChosen(int row, int column)
{
    if (!m_character || !m_base || row < 1 || column < 1)
        return;
    m_advice->clear();
    m_advice->addItems(SkillProperties::TrainingAdvice(*m_character, *m_base, column - 1, row - 1));
}

void SkillPropertyWindow::changeOffline()
{
    if (!m_character || !m_base)
        return;
    // After a change the skill is looked up again by name rather than through m_skill, so an entry
    // the character did not have before is found too.
    if (SetSkillOffline(m_controller, *m_character, m_base->name, this)) {
        Q_EMIT characterEdited();
        showSkill(m_character, m_base->name);
    }
}

// Runs on each change of the text and stores all of it under the base skill's name.
void SkillPropertyWindow::storeNotes()
{
    if (m_filling || !m_character || !m_base)
        return;
    m_character->skillNotes.SetScript(m_base->name, m_notes->toPlainText());
}
