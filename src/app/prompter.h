#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// How the controller talks to the person: dialogs in the GUI, stderr and the log headless.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void error(const QString &text) = 0;
    virtual void warning(const QString &text) = 0;
    virtual void info(const QString &text) = 0;
    // Headless front ends answer with defaultAnswer.
    virtual bool question(const QString &text, bool defaultAnswer) = 0;
    // The same with a link below the text that opens `link` when clicked; a front end without links
    // asks the plain question.
    virtual bool questionWithLink(const QString &text, bool defaultAnswer, const QString &linkText, const QUrl &link)
    {
        (void)linkText;
        (void)link;
        return question(text, defaultAnswer);
    }
    // A password typed by the person; nothing when cancelled or when nobody can answer (headless).
    virtual std::optional<QString> password(const QString &prompt) = 0;
    // Opens a file or address with the desktop's default program; false when that is not possible.
    virtual bool openUrl(const QUrl &url) = 0;
};
