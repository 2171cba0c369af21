/*
 * Lists the characters with a tick box each and carries the ticks into their corpLink.enabled. A
 * row holds only the name, so the character is looked up again through the controller at each use
 * and skipped when none is found. Ticks stay on the page until apply, except that editRow stores
 * the tick of its own row before it opens the window.
 */
#include "corpmanagerpage.h"

#include "../corpmanagerwindow.h"
#include "controller.h"
#include "model/character.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

CorpManagerPage::CorpManagerPage(TCFG &cfg, Controller &controller, QWidget *parent)
    : SettingsPage(QStringLiteral("Corp Manager"), cfg, parent), m_controller(controller), m_list(new QListWidget(this))
{
    m_list->setObjectName(QStringLiteral("corpLinks"));
    for (const TCharacter *c : controller.characterList()) {
        auto *item = new QListWidgetItem(c->name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c->corpLink.enabled ? Qt::Checked : Qt::Unchecked);
    }
    auto *edit = new QPushButton(QStringLiteral("edit"), this);
    edit->setObjectName(QStringLiteral("edit"));
    connect(edit, &QPushButton::clicked, this, [this] { editRow(m_list->currentRow()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) { editRow(m_list->row(item)); });
    auto *row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addWidget(edit, 0, Qt::AlignTop);
    form()->addRow(row);
}

void CorpManagerPage::editRow(int row)
{
    // Without a selection currentRow is -1, for which item answers null, so the button needs no
    // check of its own.
    QListWidgetItem *item = m_list->item(row);
    TCharacter *character = item ? m_controller.FindCharacter(item->text()) : nullptr;
    if (!character)
        return;
    // The window may change `enabled`: the box follows it, so OK does not undo it.
    character->corpLink.enabled = item->checkState() == Qt::Checked;
    // exec returns only once the window is closed, so the box is set from the final state.
    CorpManagerWindow window(m_controller, *character, this);
    window.exec();
    item->setCheckState(character->corpLink.enabled ? Qt::Checked : Qt::Unchecked);
}

void CorpManagerPage::apply()
{
    SettingsPage::apply();
    for (int i = 0; i < m_list->count(); ++i) {
        if (TCharacter *character = m_controller.FindCharacter(m_list->item(i)->text()))
            character->corpLink.enabled = m_list->item(i)->checkState() == Qt::Checked;
    }
}
