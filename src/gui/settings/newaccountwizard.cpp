/*
 * Runs a two-page wizard that ends either in a new account or in the demo site, and then sets the
 * update mode. Leaving the account page checks the user name, and accept() checks it again before
 * anything is added. A failure in accept() shows its text in the shared message label and returns
 * to the first page, with TCFG untouched by the wizard.
 */
#include "newaccountwizard.h"

#include "accounteditor.h"
#include "retrieval/accounts.h"
#include "secretedit.h"
#include "storage/cfg.h"
#include "storage/secure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWizardPage>

// The widgets are made without a parent; the page layouts adopt them, and addPage() hands the
// pages to the wizard.
NewAccountWizard::NewAccountWizard(TCFG &cfg, TAccounts &accounts, QWidget *parent,
                                   std::function<QString()> useDemoSite)
    : QWizard(parent)
    , m_cfg(cfg)
    , m_accounts(accounts)
    , m_userName(new QLineEdit)
    , m_password(new SecretEdit)
    , m_mode(new QComboBox)
    , m_message(new QLabel)
    , m_useDemoSite(std::move(useDemoSite)) {
    setWindowTitle(QStringLiteral("New Account"));

    auto *account = new QWizardPage;
    account->setTitle(QStringLiteral("Account"));
    account->setSubTitle(QStringLiteral("The user name and password of your game account."));
    m_message->setStyleSheet(QStringLiteral("color: red"));
    m_message->hide();
    auto *accountForm = new QFormLayout(account);
    accountForm->addRow(QStringLiteral("user name"), m_userName);
    accountForm->addRow(QStringLiteral("password"), m_password);
    accountForm->addRow(m_message);
    auto *gone = new QLabel(QStringLiteral(
        "The official web site of the original game service is gone. Enter an account of a compatible "
        "site and set that site's addresses under Settings, section servers."));
    gone->setWordWrap(true);
    accountForm->addRow(gone);
    // Without the callback m_demo stays null, so the later tests of m_demo also keep an empty
    // function from being called.
    if (m_useDemoSite) {
        m_demo = new QCheckBox(QStringLiteral("use the demo site"));
        m_demo->setToolTip(QStringLiteral("a simulated game site on this computer, with example characters"));
        accountForm->addRow(m_demo);
        // Disabling keeps the typed text, so unticking the box brings it back. The message is
        // hidden because it concerned the previous choice.
        connect(m_demo, &QCheckBox::toggled, this, [this](bool demo) {
            m_userName->setEnabled(!demo);
            m_password->setEnabled(!demo);
            m_message->hide();
        });
    }
    m_accountPage = addPage(account);

    auto *mode = new QWizardPage;
    mode->setTitle(QStringLiteral("Update mode"));
    mode->setSubTitle(
        QStringLiteral("smart: fetch new data when it is due; manual: only when asked; safe: through "
                       "the safe-connect window."));
    // The enum value travels as item data, so what is stored does not depend on the order of the
    // entries.
    m_mode->addItem(QStringLiteral("smart"), int(TUpdateMode::Smart));
    m_mode->addItem(QStringLiteral("manual"), int(TUpdateMode::Manual));
    m_mode->addItem(QStringLiteral("safe"), int(TUpdateMode::Safe));
    m_mode->setCurrentIndex(m_mode->findData(int(cfg.UpdateMode)));
    auto *modeForm = new QFormLayout(mode);
    modeForm->addRow(QStringLiteral("update mode"), m_mode);
    addPage(mode);
}

// isHidden() tells whether the label itself was hidden, so this also works while the wizard is not
// on screen.
QString NewAccountWizard::message() const {
    return m_message->isHidden() ? QString() : m_message->text();
}

// Shows or clears the refusal as a side effect. The name is trimmed here just as in accept(), so
// the name checked is the name added.
bool NewAccountWizard::checkUserName() {
    const QString name = m_userName->text().trimmed();
    const QString refusal = AccountEditor::Refusal(name, m_accounts.FindAccount(name) != nullptr);
    m_message->setText(refusal);
    m_message->setHidden(refusal.isEmpty());
    return refusal.isEmpty();
}

// Going on from the account page needs an acceptable name, unless the demo site is chosen, where
// the name fields are unused.
bool NewAccountWizard::validateCurrentPage() {
    if (currentId() == m_accountPage && !(m_demo && m_demo->isChecked()) && !checkUserName())
        return false;
    return QWizard::validateCurrentPage();
}

void NewAccountWizard::accept() {
    if (m_demo && m_demo->isChecked()) {
        const QString error = m_useDemoSite();
        if (!error.isEmpty()) {
            m_message->setText(error);
            m_message->show();
            // No wizard fields are registered, so going back to the first page keeps what was
            // typed.
            restart();
            return;
        }
        m_cfg.UpdateMode = static_cast<TUpdateMode>(m_mode->currentData().toInt());
        QWizard::accept();
        return;
    }
    // Checked again: the account page may have been passed before another account took the name.
    if (!checkUserName()) {
        restart();
        return;
    }
    // The user name is trimmed but the password is not, since spaces may belong to it.
    m_accounts.AddAccount(m_userName->text().trimmed(), TSecure().Encipher(m_password->text()), false, true);
    m_cfg.UpdateMode = static_cast<TUpdateMode>(m_mode->currentData().toInt());
    QWizard::accept();
}
