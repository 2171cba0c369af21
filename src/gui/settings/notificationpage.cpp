/*
 * Edits a private copy of the notification rules and swaps it in on apply(). Row i of the list
 * widget stands for m_rules[i], so adding and deleting change both together. While the page is
 * open, the check box holds a rule's active state, and apply() copies it into the rule. The
 * editor, the question and the message go through replaceable functions, which the constructor
 * sets to real dialogs.
 */
#include "notificationpage.h"

#include "actionform.h"
#include "model/character.h"
#include "retrieval/accounts.h"

#include <QFormLayout>

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

// Both `service` and `accounts` may be null: the page then starts without rules or without
// character names.
NotificationPage::NotificationPage(TCFG &cfg, NotificationService *service, const TAccounts *accounts,
                                   QWidget *parent)
    : SettingsPage(QStringLiteral("notification"), cfg, parent)
    , m_service(service)
    , m_list(new QListWidget(this)) {
    for (qsizetype a = 0; accounts && a < accounts->count(); ++a)
        for (const auto &character : accounts->at(a)->characters())
            if (character)
                m_characters << character->name;
    // Deep copies, so edits do not reach the service's rules before apply().
    if (m_service)
        for (const auto &rule : m_service->rules())
            m_rules.push_back(std::make_unique<TMyAction>(*rule));
    for (const auto &rule : m_rules)
        addItem(*rule);

    editRule = [this](TMyAction &rule) {
        // The form can have the rule under edit fired although it is not in the service's list
        // yet. Without a service this does nothing.
        auto test = [this](TMyAction &tried) {
            if (m_service)
                m_service->FireAction(tried, nullptr, true, false);
        };
        ActionForm form(rule, m_characters, test, this);
        return form.exec() == QDialog::Accepted;
    };
    confirm = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("notification"), question) == QMessageBox::Yes;
    };
    tell = [this](const QString &text) { QMessageBox::information(this, QStringLiteral("notification"), text); };

    auto *add = new QPushButton(QStringLiteral("Add"), this);
    auto *edit = new QPushButton(QStringLiteral("Edit"), this);
    auto *remove = new QPushButton(QStringLiteral("Delete"), this);
    connect(add, &QPushButton::clicked, this, &NotificationPage::addRule);
    // With no row selected currentRow() is -1, which editRow() and deleteRow() turn away.
    connect(edit, &QPushButton::clicked, this, [this] { editRow(m_list->currentRow()); });
    connect(remove, &QPushButton::clicked, this, [this] { deleteRow(m_list->currentRow()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { editRow(m_list->row(item)); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    auto *box = new QVBoxLayout;
    box->addWidget(m_list, 1);
    box->addLayout(buttons);
    form()->addRow(box);
}

// Giving m_list as parent appends the item, so callers must add the rule at the end of m_rules
// too.
void NotificationPage::addItem(const TMyAction &rule) {
    auto *item = new QListWidgetItem(rule.description(), m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(rule.active ? Qt::Checked : Qt::Unchecked);
}

void NotificationPage::addRule() {
    auto rule = std::make_unique<TMyAction>();
    if (!editRule(*rule))
        return;
    // Set before addItem(), which reads it, so a new rule starts with its box ticked.
    rule->active = true;
    addItem(*rule);
    m_rules.push_back(std::move(rule));
    m_list->setCurrentRow(m_list->count() - 1);
}

void NotificationPage::editRow(int row) {
    if (row < 0 || row >= int(m_rules.size()))
        return;
    // Such a rule is refused before the editor opens. Switching it off or deleting it does not
    // pass through here, so both still work.
    if (!m_rules[size_t(row)]->unknownLine.isEmpty()) {
        tell(QStringLiteral("This rule was made by a newer version of Skillwright and cannot be edited "
                            "here. It is kept as it is; it can be switched off or deleted."));
        return;
    }
    // A copy, so Cancel leaves the rule as it was.
    TMyAction edited = *m_rules[size_t(row)];
    if (!editRule(edited))
        return;
    // The box may have been toggled since the rule was copied, so it decides over the rule's own
    // flag.
    edited.active = m_list->item(row)->checkState() == Qt::Checked;
    *m_rules[size_t(row)] = edited;
    m_list->item(row)->setText(edited.description());
}

// The row is tested first, so no question appears when nothing is selected.
void NotificationPage::deleteRow(int row) {
    if (row < 0 || row >= int(m_rules.size()) ||
        !confirm(QStringLiteral("Do you want to delete this action?")))
        return;
    // takeItem() gives up ownership, hence the delete. Both removals use the same index: after
    // deleting row 1 of three, the former row 2 is row 1 in the list and in m_rules.
    delete m_list->takeItem(row);
    m_rules.erase(m_rules.begin() + row);
}

// The boxes are read first, so the copies made below carry the current active states.
void NotificationPage::apply() {
    for (int i = 0; i < m_list->count(); ++i)
        m_rules[size_t(i)]->active = m_list->item(i)->checkState() == Qt::Checked;
    if (!m_service)
        return;
    // The service receives fresh copies and m_rules stays filled, so the page remains usable and
    // apply() can run again.
    NotificationService::Rules rules;
    for (const auto &rule : m_rules)
        rules.push_back(std::make_unique<TMyAction>(*rule));
    m_service->ReplaceRules(std::move(rules));
}
