#pragma once

#include <QWizard>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class SecretEdit;
class TAccounts;
class TCFG;

// "New Account": user name and password (or the demo site), then the update mode. Finishing adds the account (password
// enciphered) and sets the update mode; saving them is the caller's.
class NewAccountWizard final : public QWizard {
    Q_OBJECT
public:
    // `useDemoSite` (offered when set) starts the bundled demo site and adds its account; it returns
    // an error text, empty on success.
    NewAccountWizard(TCFG &cfg, TAccounts &accounts, QWidget *parent = nullptr,
                     std::function<QString()> useDemoSite = {});
    QCheckBox *demoChoice() const { return m_demo; }

    QLineEdit *userNameEdit() const { return m_userName; }
    SecretEdit *passwordEdit() const { return m_password; }
    QComboBox *updateModeChoice() const { return m_mode; }
    // The refusal shown for the typed user name, empty when there is none.
    QString message() const;

    bool validateCurrentPage() override;
    void accept() override;

private:
    bool checkUserName();

    TCFG &m_cfg;
    TAccounts &m_accounts;
    QLineEdit *m_userName;
    SecretEdit *m_password;
    QComboBox *m_mode;
    QLabel *m_message;
    QCheckBox *m_demo = nullptr;
    std::function<QString()> m_useDemoSite;
    int m_accountPage;
};
