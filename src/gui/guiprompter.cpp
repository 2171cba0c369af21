#include "guiprompter.h"

#include <QDesktopServices>
#include <QInputDialog>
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
    return QMessageBox::question(m_parent, QStringLiteral("Skillwright"), text, QMessageBox::Yes | QMessageBox::No,
                                 def) == QMessageBox::Yes;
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
    if (!ok)
        return std::nullopt;
    return typed;
}
