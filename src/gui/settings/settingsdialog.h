#pragma once

#include <QDialog>
#include <QList>

class AccountsPage;
class Controller;
class ExportService;
class NotificationService;
class QListWidget;
class QStackedWidget;
class SettingsPage;
class TAccounts;
class TCFG;

// "Settings..": a page list on the left, the chosen page on the right. The pages edit their own copy of
// the values; OK writes them into TCFG and TAccounts, Cancel leaves both untouched. Saving the settings
// and putting them into effect is the caller's, after exec().
class SettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // `accounts` may be null while the accounts are not loaded; the accounts page then edits nothing.
    // Without `notifications` the notification page lists no rules and changes none. With `controller`
    // the "Corp Manager" page lists its characters.
    SettingsDialog(TCFG &cfg, TAccounts *accounts, QWidget *parent = nullptr,
                   NotificationService *notifications = nullptr, ExportService *exports = nullptr,
                   Controller *controller = nullptr);

    // After OK: an account was added, so the caller may offer to retrieve its data.
    bool newAccountConfigured() const;
    const QList<SettingsPage *> &pages() const { return m_pages; }
    void showPage(int index);

    void accept() override;

private:
    TCFG &m_cfg;
    QList<SettingsPage *> m_pages;
    AccountsPage *m_accountsPage;
    QListWidget *m_pageList;
    QStackedWidget *m_stack;
};
