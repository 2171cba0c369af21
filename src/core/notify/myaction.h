#pragma once

#include "util/datetime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a notification rule reacts to; the stored keyword, editor label, description text and
// mail subject / window heading of each are below.
enum class TActionEvent : quint8 { Skill = 0, ServerUp = 1, ServerDown = 2, ServerStart = 3 };
// What a rule does.
enum class TActionKind : quint8 { Email = 0, Message = 1, Sound = 2, None = 3 };

QString EventKeyword(TActionEvent event);
QString EventLabel(TActionEvent event);
QString EventDescription(TActionEvent event);
QString EventHeading(TActionEvent event);
QString KindKeyword(TActionKind kind);
QString KindLabel(TActionKind kind);
QString KindDescription(TActionKind kind);
// The caption of the rule's `extra` in the editor ("TO", "message", "file"; empty for none).
QString KindExtraLabel(TActionKind kind);
// The server state a server rule waits for (up 0, down 2, starting 4); -1 for skill rules.
int AwaitedServerState(TActionEvent event);

// One completion a rule has fired for. Characters and skills are named, not pointed at: the
// character objects are rebuilt (new skill database, account changes) while the history lives on.
struct THistoryItem {
    QString character;
    QString skill;
    int level = 0;
    TDateTime firedAt;
};

// One notification rule.
class TMyAction {
public:
    // What an e-mail rule's recipients become in the incident copy of the settings.
    static const QString kRemovedAddress;

    QList<THistoryItem> history; // in memory only
    bool active = true;
    TActionKind action = TActionKind::Email;
    TActionEvent event = TActionEvent::Skill;
    QString extra;          // recipient(s), message text or sound file
    qint32 offset = 0;      // seconds; < 0 before completion, > 0 after
    QStringList characters; // names; empty = every character

    // Run-time state.
    bool fired = false;
    TDateTime triggerTime;
    bool armed = false;
    quint8 lastServerState = 0;

    // The stored form "%d,%s,%s,%s,[%s],%s". Names of `characters` not known to `knownCharacter`
    // are dropped.
    void loadFromString(const QString &text, const std::function<bool(const QString &)> &knownCharacter);
    QString asString() const;
    // The stored form with an e-mail rule's recipients replaced by kRemovedAddress.
    QString asIncidentString() const;
    // "with skill, send email 15 minutes before completion", "on server down display message ".
    QString description() const;
    bool appliesTo(const QString &characterName) const;
    bool alreadyNotified(const QString &characterName, const QString &skill, int level) const;
    void remember(const QString &characterName, const QString &skill, int level);
    void resetState();
};
