/*
 * Decides whether an account may be updated now and, if a log sink is set, reports the outcome for
 * enabled accounts. IsUpdateAllowed records nothing itself: the hourly limit rests on m_started,
 * which MarkUpdated fills, so a caller that starts an update has to call MarkUpdated as well.
 */
#include "updatescheduler.h"

#include "accounts.h"
#include "model/character.h"
#include "util/stamps.h"

QString ConnectionLogTime()
{
    return TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

void TUpdateScheduler::log(const QString &text, const QString &userName) const
{
    // The two-argument arg fills both places in one pass, so a "%1" inside a user name is not
    // replaced again.
    if (onLog)
        onLog(QStringLiteral("%1 [@] %2").arg(ConnectionLogTime(), text.arg(userName)));
}

void TUpdateScheduler::MarkUpdated(const TAccount &account)
{
    m_started.insert(account.userName, FormatStamp(TDateTime::now()));
    log(QStringLiteral("MUX(%1) updated"), account.userName);
}

bool TUpdateScheduler::IsUpdateAllowed(const TAccount &account)
{
    if (!account.enabled)
        return false;
    const auto &characters = account.characters();
    bool anyExpired = false;
    for (const auto &c : characters)
        anyExpired = anyExpired || c->CacheExpired();
    // An account without characters passes, since it has no cache that could expire.
    if (!characters.empty() && !anyExpired) {
        log(QStringLiteral("MUX(%1) no expired cache objects"), account.userName);
        return false;
    }

    const TDateTime now = TDateTime::now();
    bool training = false;
    TDateTime earliest;
    for (const auto &c : characters) {
        if (c->visible && c->trainingSkill && c->trainingEnd > now)
            training = true;
        // Hidden and finished characters count here too: with one training until 14:00 and another
        // that ended at 11:00, an update at 12:00 is allowed without the hourly limit.
        if (c->trainingEnd.value() > 0 && (earliest.isNull() || c->trainingEnd < earliest))
            earliest = c->trainingEnd;
    }
    if (training) {
        const bool ended = now >= earliest;
        log(ended ? QStringLiteral("MUX(%1) update allowed") : QStringLiteral("MUX(%1) no update needed"),
            account.userName);
        return ended;
    }

    // Never marked counts as marked at time zero.
    const TDateTime last = StampToDateQuiet(m_started.value(account.userName));
    // The difference is in days: 30 minutes are about 0.021, below 0.042, and are denied.
    if (now - last < kMinimumInterval) {
        log(QStringLiteral("MUX(%1) deny"), account.userName);
        return false;
    }
    log(QStringLiteral("MUX(%1) update allowed"), account.userName);
    return true;
}

bool TUpdateScheduler::AnyUpdateAllowed(const TAccounts &accounts)
{
    for (qsizetype i = 0; i < accounts.count(); ++i) {
        if (IsUpdateAllowed(*accounts.at(i)))
            return true;
    }
    return false;
}
