/*
 * Asks for one account's details and stays open until the user name is acceptable. As constructed
 * it serves a new account; setAccount() turns it into an editor for an existing one by locking the
 * name, and accept() reads that lock to see whether a check is due. Nothing is stored here: the
 * caller reads the values once exec() has returned Accepted.
 */
#include "accounteditor.h"

#include "secretedit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AccountEditor::AccountEditor(std::function<bool(const QString &)> taken, QWidget *parent)
    : QDialog(parent)
    , m_taken(std::move(taken))
    , m_userName(new QLineEdit(this))
    , m_password(new SecretEdit(this))
    , m_enabled(new QCheckBox(QStringLiteral("enabled"), this))
    , m_message(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Account"));
    m_enabled->setChecked(true);
    m_message->setStyleSheet(QStringLiteral("color: red"));
    m_message->hide();
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("user name"), m_userName);
    form->addRow(QStringLiteral("password"), m_password);
    form->addRow(m_enabled);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AccountEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AccountEditor::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
}

// The password is expected in clear text. Call this before showing the dialog; the name lock is
// not lifted again.
void AccountEditor::setAccount(const QString &userName, const QString &password, bool enabled) {
    m_userName->setText(userName);
    m_userName->setReadOnly(true);
    m_password->setText(password);
    m_enabled->setChecked(enabled);
}

// Trimmed here so that the check and the caller see the same name: " bob " counts as "bob", and
// blanks alone count as empty.
QString AccountEditor::userName() const {
    return m_userName->text().trimmed();
}

// Not trimmed, since blanks can be part of a password.
QString AccountEditor::password() const {
    return m_password->text();
}

bool AccountEditor::enabled() const {
    return m_enabled->isChecked();
}

// Static, so the same rule can be applied without a dialog. An empty name is reported first,
// whatever `taken` says.
QString AccountEditor::Refusal(const QString &userName, bool taken) {
    if (userName.isEmpty())
        return QStringLiteral("please enter a user name");
    if (taken)
        return QStringLiteral("an account named %1 already exists").arg(userName);
    return {};
}

// On a refusal the base accept() is not called, so the dialog stays open with the reason in red.
void AccountEditor::accept() {
    // An existing account's name was checked when it was made.
    if (!m_userName->isReadOnly()) {
        const QString refusal = Refusal(userName(), m_taken(userName()));
        if (!refusal.isEmpty()) {
            m_message->setText(refusal);
            m_message->show();
            return;
        }
    }
    QDialog::accept();
}
