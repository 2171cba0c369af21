#include "guiprompter.h"

#include <QDesktopServices>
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
