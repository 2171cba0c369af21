#pragma once

// The prompter of tests: every message box and question is recorded, never shown.

#include "prompter.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

class RecordingPrompter final : public Prompter {
public:
    void error(const QString &text) override { messages << text; }
    void warning(const QString &text) override { messages << text; }
    void info(const QString &text) override { messages << text; }
    // The question's own default unless the test has set `answer`.
    bool question(const QString &text, bool defaultAnswer) override
    {
        questions << text;
        return answer.value_or(defaultAnswer);
    }
    std::optional<QString> password(const QString &) override { return std::nullopt; }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return opens;
    }

    QStringList messages;  // errors, warnings and information, in order
    QStringList questions;
    QList<QUrl> opened;
    std::optional<bool> answer;
    bool opens = false;    // what openUrl reports
};
