/*
 * Shows text passed in once at construction in a read-only editor; the dialog deletes itself on
 * closing, so it must be created with new.
 */
#include "textwindow.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TextWindow::TextWindow(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent), m_edit(new QPlainTextEdit(this))
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    m_edit->setReadOnly(true);
    m_edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Wrapped lines would break the columns of a table.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setPlainText(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the box reports it through rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(620, 420);
}

QString TextWindow::text() const
{
    return m_edit->toPlainText();
}
