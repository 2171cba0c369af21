#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class SecretEdit;

// Add or edit one account: user name, password (shown masked), enabled. An existing account keeps its
// user name, the key of its characters and settings sections; to rename, remove it and add anew.
class AccountEditor final : public QDialog {
    Q_OBJECT
public:
    // `taken` answers whether another account already has a user name.
    AccountEditor(std::function<bool(const QString &)> taken, QWidget *parent = nullptr);

    void setAccount(const QString &userName, const QString &password, bool enabled);
    QString userName() const;
    QString password() const; // clear text
    bool enabled() const;

    // The text refusing a user name, empty when it is acceptable.
    static QString Refusal(const QString &userName, bool taken);

    void accept() override;

private:
    std::function<bool(const QString &)> m_taken;
    QLineEdit *m_userName;
    SecretEdit *m_password;
    QCheckBox *m_enabled;
    QLabel *m_message;
};
