/*
 * Edits the accounts on a working copy. The constructor copies them into m_entries, the handlers
 * change that copy and redraw the table from it, and apply() carries the result over to TAccounts.
 * Table row r shows m_entries[r], so row numbers serve as indexes. An entry's original name links
 * it to its stored account and is empty for a new one. Entries hold passwords enciphered; they are
 * deciphered to fill the editor and to detect a change.
 */
#include "accountspage.h"

#include "accounteditor.h"
#include "retrieval/accounts.h"
#include "storage/secure.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

AccountsPage::AccountsPage(TCFG &cfg, TAccounts *accounts, QWidget *parent)
    : SettingsPage(QStringLiteral("Accounts"), cfg, parent)
    , m_accounts(accounts)
    , m_table(new QTableWidget(this)) {
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({QStringLiteral("user name"), QStringLiteral("enabled")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *add = new QPushButton(QStringLiteral("add"), this);
    auto *edit = new QPushButton(QStringLiteral("edit"), this);
    auto *remove = new QPushButton(QStringLiteral("remove"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch();
    form()->addRow(m_table);
    form()->addRow(buttons);

    // Without accounts the controls are shown disabled and left unconnected, m_entries stays
    // empty, and apply() returns at once.
    if (!m_accounts) {
        form()->addRow(new QLabel(QStringLiteral("the accounts are not loaded yet"), this));
        for (QWidget *w : QList<QWidget *>{m_table, add, edit, remove})
            w->setEnabled(false);
        return;
    }
    for (qsizetype i = 0; i < m_accounts->count(); ++i) {
        const TAccount *a = m_accounts->at(i);
        // The name goes in twice: first as the key by which apply() finds the account again, then
        // as the name shown.
        m_entries.append({a->userName, a->userName, a->password, a->enabled});
    }
    refresh();

    connect(add, &QPushButton::clicked, this, [this] {
        // Row -1 excludes no entry, so a new name is compared with the whole working copy.
        AccountEditor editor([this](const QString &name) { return taken(name, -1); }, this);
        if (editor.exec() == QDialog::Accepted)
            addAccount(editor.userName(), editor.password(), editor.enabled());
    });
    connect(edit, &QPushButton::clicked, this, [this] { openEditor(m_table->currentRow()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { openEditor(row); });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no cell is current, which the range test below catches.
        const int row = m_table->currentRow();
        if (row < 0 || row >= m_entries.size())
            return;
        const QString question =
            QStringLiteral("remove account %1 and all its characters?").arg(m_entries[row].userName);
        // A yes removes the entry from the working copy only; the stored account is deleted in
        // apply().
        if (QMessageBox::question(this, QStringLiteral("Accounts"), question) == QMessageBox::Yes)
            removeAccount(row);
    });
}

// Applies the editor's rule again, so a call without the dialog cannot bring in an empty or
// duplicate name. The password arrives in clear text and is stored enciphered. Returns the reason
// for a refusal, or an empty text when the entry was added.
QString AccountsPage::addAccount(const QString &userName, const QString &password, bool enabled) {
    const QString name = userName.trimmed();
    const QString refusal = AccountEditor::Refusal(name, taken(name, -1));
    if (refusal.isEmpty()) {
        m_entries.append({QString(), name, TSecure().Encipher(password), enabled});
        refresh();
    }
    return refusal;
}

// The new password is clear text while the entry holds the enciphered form, so the old one is
// deciphered for the comparison. The enabled flag is taken over either way, and a row out of range
// is ignored.
void AccountsPage::editAccount(int row, const QString &password, bool enabled) {
    if (row < 0 || row >= m_entries.size())
        return;
    Entry &e = m_entries[row];
    // Untouched stays as stored: a value that was never this cipher's output must survive.
    if (password != TSecure().Decipher(e.password))
        e.password = TSecure().Encipher(password);
    e.enabled = enabled;
    refresh();
}

// Later entries move up by one, so row numbers taken before the call no longer fit.
void AccountsPage::removeAccount(int row) {
    if (row < 0 || row >= m_entries.size())
        return;
    m_entries.removeAt(row);
    refresh();
}

// Upper and lower case count as equal. With "Bob" alone in row 0, the name "bob" is taken for
// exceptRow -1 but free for exceptRow 0.
bool AccountsPage::taken(const QString &userName, int exceptRow) const {
    for (int i = 0; i < m_entries.size(); ++i) {
        if (i != exceptRow && m_entries[i].userName.compare(userName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The table owns the items it is given and deletes the ones they replace; lowering the row count
// drops the surplus rows with theirs.
void AccountsPage::refresh() {
    m_table->setRowCount(int(m_entries.size()));
    for (int r = 0; r < m_entries.size(); ++r) {
        m_table->setItem(r, 0, new QTableWidgetItem(m_entries[r].userName));
        m_table->setItem(
            r, 1, new QTableWidgetItem(m_entries[r].enabled ? QStringLiteral("yes") : QStringLiteral("no")));
    }
}

// Both the edit button and a double-click lead here; the button may pass -1 when no row is
// current.
void AccountsPage::openEditor(int row) {
    if (row < 0 || row >= m_entries.size())
        return;
    const Entry &e = m_entries[row];
    // The edited row is excepted, so an account does not clash with its own name.
    AccountEditor editor([this, row](const QString &name) { return taken(name, row); }, this);
    editor.setAccount(e.userName, TSecure().Decipher(e.password), e.enabled);
    if (editor.exec() == QDialog::Accepted)
        editAccount(row, editor.password(), editor.enabled());
}

// An account survives if some entry still carries its name as original. If "a" is removed and then
// added again, its new entry has an empty original, so the first loop deletes the stored "a" and
// the second adds a fresh one.
void AccountsPage::apply() {
    if (!m_accounts)
        return;
    // Removals first, so an account removed and added again under its name starts afresh.
    for (qsizetype i = m_accounts->count() - 1; i >= 0; --i) {
        // The loop runs from the end so that a deletion does not shift the indexes still to come.
        // The name is copied because the account holding it may be deleted below.
        const QString name = m_accounts->at(i)->userName;
        const bool kept = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                      [&name](const Entry &e) { return e.original == name; });
        if (!kept)
            m_accounts->DeleteAccount(name);
    }
    // as_const keeps the range loop from detaching the Qt container, which would copy it if it
    // were shared.
    for (const Entry &e : std::as_const(m_entries)) {
        if (e.original.isEmpty()) {
            m_accounts->AddAccount(e.userName, e.password, false, e.enabled);
            m_added = true;
        } else if (TAccount *a = m_accounts->FindAccount(e.original)) {
            // The password is already enciphered and goes over as it is. An entry whose account is
            // no longer found is skipped.
            a->password = e.password;
            a->enabled = e.enabled;
        }
    }
}
