/*
 * Wraps a line edit whose echo mode follows a toggle button, so the password is masked until
 * "show" is pressed in.
 */
#include "secretedit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

SecretEdit::SecretEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_reveal(new QToolButton(this)) {
    m_edit->setEchoMode(QLineEdit::Password);
    m_reveal->setText(QStringLiteral("show"));
    m_reveal->setToolTip(QStringLiteral("show the password while pressed in"));
    // Checkable makes the button stay down after a click; a second click masks the text again.
    m_reveal->setCheckable(true);
    connect(m_reveal, &QToolButton::toggled, this,
            [this](bool shown) { m_edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    layout->addWidget(m_reveal);
    // Focus given to this widget lands in the line edit.
    setFocusProxy(m_edit);
}

QString SecretEdit::text() const {
    return m_edit->text();
}

void SecretEdit::setText(const QString &text) {
    m_edit->setText(text);
}
