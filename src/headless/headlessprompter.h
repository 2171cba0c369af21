#pragma once

#include "prompter.h"

#include <functional>

// Messages go to stderr and to the application log; questions take their default answer.
class HeadlessPrompter final : public Prompter {
public:
    using LogSink = std::function<void(const QString &)>;
    void setLogSink(LogSink sink) { m_log = std::move(sink); }

    void error(const QString &text) override;
    void warning(const QString &text) override;
    void info(const QString &text) override;
    bool question(const QString &text, bool defaultAnswer) override;
    std::optional<QString> password(const QString &prompt) override;
    bool openUrl(const QUrl &url) override;

private:
    void emitLine(const QString &kind, const QString &text);
    LogSink m_log;
};
