#pragma once

#include "util/datetime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a notification rule reacts to; the stored keyword, editor label, description text and
// mail subject / window heading of each are below.
enum class TActionEvent : quint8 { Skill = 0, ServerUp = 1, ServerDown = 2, ServerStart = 3, QueueEnd = 4 };
constexpr int kActionEventCount = 5;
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
// The server state a server rule waits for (up 0, down 2, starting 4); -1 for character rules.
int AwaitedServerState(TActionEvent event);
// Skill completion and queue end: rules that fire per character and list characters.
bool IsCharacterEvent(TActionEvent event);

// One completion a rule has fired for. Characters and skills are named, not pointed at: the
// character objects are rebuilt (new skill database, account changes) while the history lives on.
struct THistoryItem {
    QString character;
    QString skill;
    int level = 0;
    TDateTime firedAt;
};

// What a character's queue held when a "queue running out" rule last looked at it. The rule fires
// once per character until the queue is extended; time passing alone never re-arms it.
struct TQueueMark {
    QString training;   // "skill|level" in training; empty when nothing trains
    QStringList steps;  // "skill|level" of every step after it

    // A new training started, or a step (or a higher level of one) was added.
    bool extends(const TQueueMark &before) const;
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
    // A rule whose event this version does not know (written by a newer one): kept as read and
    // written back unchanged, never run.
    QString unknownLine;

    // Run-time state.
    bool fired = false;
    TDateTime triggerTime;
    bool armed = false;
    quint8 lastServerState = 0;
    QHash<QString, TQueueMark> queueMarks; // queue rules: by character name, once fired
    QHash<QString, TDateTime> queueNextLook; // queue rules: when each character's queue is next read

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
