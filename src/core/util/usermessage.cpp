#include "usermessage.h"

#include <QDebug>

#include <mutex>

namespace {

std::mutex g_mutex;
UserMessageHandler g_handler;

} // namespace

void SetUserMessageHandler(UserMessageHandler handler)
{
    const std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

void ShowUserMessage(const QString &message)
{
    UserMessageHandler handler;
    {
        const std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    // Called outside the lock: a modal dialog may show further messages or replace the handler.
    if (handler)
        handler(message);
    else
        qWarning().noquote() << message;
}
