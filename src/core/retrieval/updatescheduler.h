#pragma once

#include <QHash>
#include <QString>

#include <functional>

class TAccount;
class TAccounts;

// Now as "dd/mm/yyyy hh:nn:ss", the time of connection-log lines.
QString ConnectionLogTime();

// Decides when a timer tick may update an account: at most once an hour, unless a training has
// ended. One per program; main thread only.
class TUpdateScheduler {
public:
    static constexpr double kMinimumInterval = 1.0 / 24.0; // days

    // Receives every decision as a connection-log line ("dd/mm/yyyy hh:nn:ss [@] MUX(user) ...").
    std::function<void(const QString &)> onLog;

    void MarkUpdated(const TAccount &account);
    bool IsUpdateAllowed(const TAccount &account);
    // The accounts are asked in order until one says yes.
    bool AnyUpdateAllowed(const TAccounts &accounts);

    // The compact timestamp of the account's last update start; empty when never.
    QString LastUpdate(const QString &userName) const { return m_started.value(userName); }

private:
    void log(const QString &text, const QString &userName) const;

    QHash<QString, QString> m_started; // user name -> compact timestamp
};
