/*
 * Shows the program's messages and questions as modal Qt boxes over the parent widget. Each call
 * blocks until the user answers, then returns the answer directly.
 */
#include "guiprompter.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

void GuiPrompter::error(const QString &text)
{
    QMessageBox::critical(m_parent, QStringLiteral("Skillwright"), text);
}

void GuiPrompter::warning(const QString &text)
{
    QMessageBox::warning(m_parent, QStringLiteral("Skillwright"), text);
}

void GuiPrompter::info(const QString &text)
{
    QMessageBox::information(m_parent, QStringLiteral("Skillwright"), text);
}

bool GuiPrompter::question(const QString &text, bool defaultAnswer)
{
    const auto def = defaultAnswer ? QMessageBox::Yes : QMessageBox::No;
    // Escape counts as No here, so only a click on Yes, or Enter while it is the default, gives
    // true.
    return QMessageBox::question(m_parent, QStringLiteral("Skillwright"), text, QMessageBox::Yes | QMessageBox::No,
                                 def) == QMessageBox::Yes;
}

bool GuiPrompter::questionWithLink(const QString &text, bool defaultAnswer, const QString &linkText,
                                   const QUrl &link)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Skillwright"), text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setDefaultButton(defaultAnswer ? QMessageBox::Yes : QMessageBox::No);
    // Markup in the question is shown literally instead of being rendered.
    box.setTextFormat(Qt::PlainText);
    if (link.isValid() && !link.isEmpty()) {
        // Rich text only for the link line: the question itself came from a downloaded file.
        box.setInformativeText(QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(link.toString(QUrl::FullyEncoded).toHtmlEscaped(), linkText.toHtmlEscaped()));
        box.setTextInteractionFlags(Qt::TextBrowserInteraction);
        // The label is found by the name Qt gives it internally. If it is not found, the box still
        // works and the link is merely not handed to the external browser.
        auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        if (label)
            label->setOpenExternalLinks(true);
    }
    return box.exec() == QMessageBox::Yes;
}

bool GuiPrompter::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<QString> GuiPrompter::password(const QString &prompt)
{
    bool ok = false;
    const QString typed =
        QInputDialog::getText(m_parent, QStringLiteral("Skillwright"), prompt, QLineEdit::Password, QString(), &ok);
    // Cancelling gives no value, which callers can tell apart from an empty password that was
    // confirmed.
    if (!ok)
        return std::nullopt;
    return typed;
}
