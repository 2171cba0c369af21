#pragma once

#include <QString>

#include <functional>

// How core shows a message to the person without knowing about windows. The controller installs a
// handler that forwards to its dialogs; until then messages go to qWarning.
using UserMessageHandler = std::function<void(const QString &)>;

// An empty handler puts the default back.
void SetUserMessageHandler(UserMessageHandler handler);
void ShowUserMessage(const QString &message);
