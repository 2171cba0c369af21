#pragma once

#include "notify/myaction.h"
#include "soundplayer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class MailService;
class TAccounts;
class TCFG;
class TCharacter;
class TIniFile;
class TLogger;
class TTextLog;

// A pop-up reminder as the front end shows it.
struct TReminder {
    QString heading;    // "Skill Training Reminder", "Server Up", ...
    QString stamp;      // now, "dd/mm/yyyy hh:nn:ss"
    QString text;       // the reminder text, or "no additional information available" for server events
    QString message;    // the rule's own text, shown above
    QString snoozeText; // what the second style shows on Snooze: the reminder text, or the heading
    bool outlookStyle = false;
    bool onTop = false;
};
Q_DECLARE_METATYPE(TReminder)

// The notification rules: loaded after the accounts, checked on every training tick, fired as mail,
// pop-up or sound, and saved with the settings.
class NotificationService final : public QObject {
    Q_OBJECT
public:
    using Rules = std::vector<std::unique_ptr<TMyAction>>;

    NotificationService(const TCFG &cfg, MailService &mail, TTextLog &actionLog, TLogger &logger,
                        QObject *parent = nullptr);

    // Every character of every account, in account order.
    static QList<const TCharacter *> AllCharacters(const TAccounts *accounts);

    // Section "action" as read ("key=value" lines), in file order; names are resolved among
    // `characters`. The number of rules loaded.
    int Load(const QStringList &storedLines, const QList<const TCharacter *> &characters);
    // The rules under keys "0", "1", ... (the section is erased by the caller).
    void Write(TIniFile &ini, bool incident) const;

    const Rules &rules() const { return m_rules; }
    // The settings window's list, in its order; the run-time state of kept rules goes with them.
    void ReplaceRules(Rules rules) { m_rules = std::move(rules); }
    bool silentStartup() const { return m_silentStartup; }

    // One pass over the rules for `characters` (AllCharacters); `serverState` is the main window's (5
    // until the first probe result).
    void CheckActionStatus(const QList<const TCharacter *> &characters, int serverState);
    void FireAction(TMyAction &rule, const TCharacter *character, bool test, bool resetAfter);
    // The diagnostic pop-up: ten seconds from now a temporary "upon completion" pop-up rule fires for
    // the character of that name as `find` then gives it (none when it is gone), and is dropped.
    void TestSkillPopupLater(const QString &characterName,
                             std::function<const TCharacter *(const QString &)> find);
    // The multi-line text of a reminder, each line ended by CR LF, starting with an empty line.
    static QString ReminderText(const TMyAction &rule, const TCharacter *character);
    // The queue rule's lines after "character: ": what trains, when the queue ends, steps left.
    static QString QueueReminderLines(const TCharacter &character, const QString &eol);
    // Seconds until the character's training reaches its target level; negative once it has.
    static qint64 SecondsLeft(const TCharacter &character);

Q_SIGNALS:
    void reminderRequested(const TReminder &reminder);
    // A test mail has ended; `text` is what its message box says.
    void testMailFinished(const QString &text, bool sent);
    // The first pass after start-up is over: the tray shows the rules' state.
    void firstPassDone();

private:
    void checkSkillRule(TMyAction &rule, const TCharacter &character);
    void checkQueueRule(TMyAction &rule, const TCharacter &character);
    void checkServerRule(TMyAction &rule, int awaited, int serverState);
    void sendReminderMail(const TMyAction &rule, const TCharacter *character, bool test);
    void showReminder(const TMyAction &rule, const TCharacter *character);

    const TCFG &m_cfg;
    MailService &m_mail;
    TTextLog &m_actionLog;
    TLogger &m_logger;
    SoundPlayer m_sound;
    Rules m_rules;
    bool m_silentStartup = true;
};
