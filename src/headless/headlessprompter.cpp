/*
 * Turns each prompt into one tagged line through emitLine and returns at once, so callers do not
 * wait for input that nobody can give.
 */
#include "headlessprompter.h"

#include <cstdio>

void HeadlessPrompter::emitLine(const QString &kind, const QString &text)
{
    const QString line = kind + QStringLiteral(": ") + text;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    // The sink is optional: until one is set, lines go to stderr only.
    if (m_log)
        m_log(line);
}

void HeadlessPrompter::error(const QString &text)
{
    emitLine(QStringLiteral("error"), text);
}

void HeadlessPrompter::warning(const QString &text)
{
    emitLine(QStringLiteral("warning"), text);
}

void HeadlessPrompter::info(const QString &text)
{
    emitLine(QStringLiteral("info"), text);
}

bool HeadlessPrompter::question(const QString &text, bool defaultAnswer)
{
    emitLine(QStringLiteral("question"), text + (defaultAnswer ? QStringLiteral(" [yes]") : QStringLiteral(" [no]")));
    return defaultAnswer;
}

bool HeadlessPrompter::openUrl(const QUrl &url)
{
    emitLine(QStringLiteral("info"), QStringLiteral("not opened without a desktop: ") + url.toString());
    return false;
}

// An empty optional tells the caller that there was no answer, which differs from an empty
// password.
std::optional<QString> HeadlessPrompter::password(const QString &prompt)
{
    emitLine(QStringLiteral("question"), prompt + QStringLiteral(" [no answer without a desktop]"));
    return std::nullopt;
}
