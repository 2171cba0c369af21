/*
 * Puts the settings pages into a stack steered by a list and treats them alike through
 * SettingsPage. The constructor creates the pages, which read their values from TCFG and the
 * services passed in. OK applies the pages in list order, refreshes the snapshot and then closes;
 * Cancel calls no apply().
 */
#include "settingsdialog.h"

#include "accountspage.h"
#include "bubblepage.h"
#include "corpmanagerpage.h"
#include "igbpage.h"
#include "igbpage.h"
#include "exportpage.h"
#include "folderspage.h"
#include "generalpage.h"
#include "loggingpage.h"
#include "notificationpage.h"
#include "proxypage.h"
#include "smtppage.h"
#include "updatepage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(TCFG &cfg, TAccounts *accounts, QWidget *parent, NotificationService *notifications,
                               ExportService *exports, Controller *controller)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_accountsPage(new AccountsPage(cfg, accounts))
    , m_pageList(new QListWidget(this))
    , m_stack(new QStackedWidget(this)) {
    setWindowTitle(QStringLiteral("Settings"));
    m_pages = {new GeneralPage(cfg), new FoldersPage(cfg), new UpdatePage(cfg), new ProxyPage(cfg),
               new SmtpPage(cfg),    new NotificationPage(cfg, notifications, accounts),
               new ExportPage(cfg, exports, accounts),  new LoggingPage(cfg), new BubblePage(cfg),
               new IgbPage(cfg),     m_accountsPage};
    // Inserting at size - 1 keeps the accounts page last: of eleven pages it sat at index 10,
    // which the new page takes, moving it to 11.
    if (controller)
        m_pages.insert(m_pages.size() - 1, new CorpManagerPage(cfg, *controller));
    // List and stack are filled in the same order, so a list row is also the stack index. The
    // stack takes ownership of the pages, which were made without a parent.
    for (SettingsPage *page : std::as_const(m_pages)) {
        m_pageList->addItem(page->title());
        m_stack->addWidget(page);
    }
    // Measured after the titles are in, as the width comes from the widest one.
    m_pageList->setFixedWidth(m_pageList->sizeHintForColumn(0) + 24);
    connect(m_pageList, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    showPage(0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto *pages = new QHBoxLayout;
    pages->addWidget(m_pageList);
    pages->addWidget(m_stack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pages);
    layout->addWidget(buttons);
}

// Accounts added on the page do not count if the dialog was cancelled.
bool SettingsDialog::newAccountConfigured() const {
    return result() == Accepted && m_accountsPage->accountsAdded();
}

void SettingsDialog::showPage(int index) {
    m_pageList->setCurrentRow(index);
}

void SettingsDialog::accept() {
    for (SettingsPage *page : std::as_const(m_pages))
        page->apply();
    // Workers read proxy and time-out through the snapshot.
    m_cfg.refreshSnapshot();
    // Closing comes last, so the new values are in place when exec() returns.
    QDialog::accept();
}
