#pragma once

#include "settingspage.h"

class QTableWidget;
class TAccounts;

// The accounts: add, edit, remove. Changes are kept on the page and reach TAccounts on OK, so a
// cancelled dialog deletes no character files.
class AccountsPage final : public SettingsPage {
    Q_OBJECT
public:
    // `accounts` may be null (not loaded yet): the page then only says so.
    AccountsPage(TCFG &cfg, TAccounts *accounts, QWidget *parent = nullptr);

    // What the buttons do once their dialog is answered. `addAccount` answers the refusal text, empty
    // when added; `editAccount` keeps the password as stored when the shown one is left unchanged.
    QString addAccount(const QString &userName, const QString &password, bool enabled);
    void editAccount(int row, const QString &password, bool enabled);
    void removeAccount(int row);

    QTableWidget *table() const { return m_table; }
    // On OK: accounts were added.
    bool accountsAdded() const { return m_added; }

    void apply() override;

private:
    struct Entry {
        QString original; // user name in TAccounts; empty for a new account
        QString userName;
        QString password; // enciphered
        bool enabled = true;
    };
    bool taken(const QString &userName, int exceptRow) const;
    void refresh();
    void openEditor(int row);

    TAccounts *m_accounts;
    QList<Entry> m_entries;
    QTableWidget *m_table;
    bool m_added = false;
};
