/*
 * Implements the prompter interface with message boxes whose parent can be set after construction,
 * because the prompter exists before the main window does.
 */
#pragma once

#include "prompter.h"

#include <QPointer>
#include <QWidget>

// Message boxes parented to the main window (once it exists).
class GuiPrompter final : public Prompter {
public:
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void info(const QString &text) override;
    bool question(const QString &text, bool defaultAnswer) override;
    bool questionWithLink(const QString &text, bool defaultAnswer, const QString &linkText,
                          const QUrl &link) override;
    std::optional<QString> password(const QString &prompt) override;
    bool openUrl(const QUrl &url) override;

private:
    // Turns null when the window is destroyed, so later boxes open without a parent instead of
    // using a dangling pointer.
    QPointer<QWidget> m_parent;
};
