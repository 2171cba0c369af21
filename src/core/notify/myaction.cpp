/*
 * Converts notification rules to their stored comma-separated line and back, and into the words
 * shown for them. Two tables indexed by the enum values hold those words; loading matches keywords
 * against them and writing looks them up again. A line whose event word is unknown is kept whole
 * in unknownLine, and the writing and describing methods check that before any other field. The
 * rest decides whether a rule concerns a character, which completions it has fired for, and
 * whether a queue has grown since the last look.
 */
#include "notify/myaction.h"

#include "util/strings.h"

#include <cmath>
#include <iterator>

// The .invalid ending is reserved and never resolves, so nothing can be delivered to this address
// if the copied settings are loaded somewhere.
const QString TMyAction::kRemovedAddress = QStringLiteral("address-removed@report.invalid");

namespace {

struct EventTexts {
    // Written into the stored line and matched on loading: if this word changes, lines stored with
    // the old one load as unknown.
    const char *keyword;
    const char *label;
    const char *description;
    const char *heading;
};
// Rows stand in the order of TActionEvent because texts() uses the enum value as index; the
// assertion below checks their number, not their order.
constexpr EventTexts kEvents[] = {
    {"skill", "skill completion", "with skill,", "Skill Training Reminder"},
    {"serverup", "server up", "on server up", "Server Up"},
    {"serverdown", "server down", "on server down", "Server Down"},
    {"serverstart", "server starting", "on server start", "Server Starting"},
    {"queueend", "queue running out", "when the queue ends,", "Skill Queue Running Out"},
};
static_assert(std::size(kEvents) == kActionEventCount);

struct KindTexts {
    const char *keyword;
    const char *label;
    const char *description;
    const char *extraLabel;
};
// Also in enum order, with "none" last: texts() sends a value past the end there, and loading
// searches only the three rows before it.
constexpr KindTexts kKinds[] = {
    {"email", "send email", "send email", "TO"},
    {"message", "pop-up message", "display message", "message"},
    {"sound", "play sound", "play sound", "file"},
    {"none", "no action", "no action", ""},
};

// A value beyond the enum gets the last row instead of reading past the table.
const EventTexts &texts(TActionEvent e) {
    return kEvents[qMin(int(e), kActionEventCount - 1)];
}
const KindTexts &texts(TActionKind k) {
    return kKinds[qMin(int(k), 3)];
}

// Cuts the text before the first `separator` off the front of `text`, together with the separator
// and `skip` characters after it. Without a separator the piece is empty and the text loses only
// the skipped characters, as the stored form has always been read.
QString cutFront(QString &text, QChar separator, int skip = 0) {
    // Without a separator `at` is -1, so mid() starts at `skip`: "abc" with skip 1 leaves "bc".
    const qsizetype at = text.indexOf(separator);
    const QString piece = at < 0 ? QString() : text.left(at);
    text = text.mid(at + 1 + skip);
    return piece;
}

} // namespace

QString EventKeyword(TActionEvent event) {
    return QLatin1String(texts(event).keyword);
}
QString EventLabel(TActionEvent event) {
    return QLatin1String(texts(event).label);
}
QString EventDescription(TActionEvent event) {
    return QLatin1String(texts(event).description);
}
QString EventHeading(TActionEvent event) {
    return QLatin1String(texts(event).heading);
}
QString KindKeyword(TActionKind kind) {
    return QLatin1String(texts(kind).keyword);
}
QString KindLabel(TActionKind kind) {
    return QLatin1String(texts(kind).label);
}
QString KindDescription(TActionKind kind) {
    return QLatin1String(texts(kind).description);
}
QString KindExtraLabel(TActionKind kind) {
    return QLatin1String(texts(kind).extraLabel);
}

int AwaitedServerState(TActionEvent event) {
    // Without a default branch, a compiler that checks enum switches can report an event added
    // without a case.
    switch (event) {
    case TActionEvent::ServerUp:
        return 0;
    case TActionEvent::ServerDown:
        return 2;
    case TActionEvent::ServerStart:
        return 4;
    case TActionEvent::Skill:
    case TActionEvent::QueueEnd:
        break;
    }
    return -1;
}

bool IsCharacterEvent(TActionEvent event) {
    return event == TActionEvent::Skill || event == TActionEvent::QueueEnd;
}

// Compares "skill|level" strings regardless of position, so removed or reordered steps do not
// count, while "X|5" where only "X|4" stood does. An empty `training` is no new training.
bool TQueueMark::extends(const TQueueMark &before) const {
    if (!training.isEmpty() && training != before.training)
        return true;
    for (const QString &step : steps)
        if (!before.steps.contains(step))
            return true;
    return false;
}

// Cuts the fields off the front one by one: "1,skill,sound,-900,[A,B],ding.wav" gives active,
// Skill, Sound, -900, the names A and B, and "ding.wav". The order of the cuts is the format.
void TMyAction::loadFromString(const QString &stored,
                               const std::function<bool(const QString &)> &knownCharacter) {
    QString text = stored;
    active = text.startsWith(QLatin1Char('1'));
    cutFront(text, QLatin1Char(','));
    const QString eventWord = cutFront(text, QLatin1Char(','));
    unknownLine.clear();
    bool knownEvent = false;
    for (int e = 0; e < kActionEventCount; ++e)
        if (eventWord == QLatin1String(kEvents[e].keyword)) {
            event = TActionEvent(e);
            knownEvent = true;
        }
    // `event` keeps its former value here, so unknownLine has to be tested before `event` is
    // relied on.
    if (!knownEvent && !eventWord.isEmpty())
        unknownLine = stored;
    const QString kindWord = cutFront(text, QLatin1Char(','));
    // An unknown or missing kind word leaves the rule without an action.
    action = TActionKind::None;
    for (int k = 0; k < 3; ++k)
        if (kindWord == QLatin1String(kKinds[k].keyword))
            action = TActionKind(k);
    int seconds = 0;
    // The extra skipped character is the "[" that opens the names; the next cut skips the comma
    // after "]" in the same way.
    offset = ReadInteger(cutFront(text, QLatin1Char(','), 1), &seconds) ? seconds : 0;
    const QString names = cutFront(text, QLatin1Char(']'), 1);
    characters.clear();
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!knownCharacter || knownCharacter(name))
            characters << name;
    // Whatever remains is taken uncut, so a message text may itself hold commas and brackets.
    extra = text;
}

QString TMyAction::asString() const {
    if (!unknownLine.isEmpty()) // only the tick may have changed
        return QString(QLatin1Char(active ? '1' : '0')) + unknownLine.mid(unknownLine.indexOf(QLatin1Char(',')));
    // The free text goes in last and in a single arg() call, so a "%1" inside a name or message is
    // not taken for a placeholder.
    return QStringLiteral("%1,%2,%3,%4,[%5],%6")
        .arg(active ? 1 : 0)
        .arg(EventKeyword(event), KindKeyword(action))
        .arg(offset)
        .arg(characters.join(QLatin1Char(',')), extra);
}

QString TMyAction::asIncidentString() const {
    // Keeps only tick and event word: "1,foo,email,0,[],x" becomes "1,foo,none,0,[]," followed by
    // the replacement address.
    if (!unknownLine.isEmpty()) // its recipients cannot be told apart
        return QStringLiteral("%1,none,0,[],%2").arg(asString().section(QLatin1Char(','), 0, 1), kRemovedAddress);
    if (action != TActionKind::Email)
        return asString();
    TMyAction copy = *this;
    copy.extra = kRemovedAddress;
    return copy.asString();
}

QString TMyAction::description() const {
    if (!unknownLine.isEmpty())
        return QStringLiteral("rule of a newer version: %1").arg(unknownLine.section(QLatin1Char(','), 1));
    QString timing;
    if (IsCharacterEvent(event)) {
        // Halves round away from zero: -900 seconds give 15 minutes before, 30 give 1 minute
        // after, and 29 give 0, "upon completion".
        const long m = std::lround(offset / 60.0);
        const QString unit = m < -1 || m > 1 ? QStringLiteral("minutes") : QStringLiteral("minute");
        if (m == 0)
            timing = QStringLiteral("upon completion");
        else if (m > 0)
            timing = QStringLiteral("%1 %2 after completion").arg(m).arg(unit);
        else
            timing = QStringLiteral("%1 %2 before completion").arg(-m).arg(unit);
    }
    return QStringLiteral("%1 %2 %3").arg(EventDescription(event), KindDescription(action), timing);
}

bool TMyAction::appliesTo(const QString &characterName) const {
    return characters.isEmpty() || characters.contains(characterName);
}

// The time of firing is not compared: the same skill and level count as notified however long ago
// that was.
bool TMyAction::alreadyNotified(const QString &characterName, const QString &skill, int level) const {
    for (const THistoryItem &item : history)
        if (item.character == characterName && item.skill == skill && item.level == level)
            return true;
    return false;
}

// Appends without looking for a duplicate; alreadyNotified is the test to make beforehand.
void TMyAction::remember(const QString &characterName, const QString &skill, int level) {
    history.append({characterName, skill, level, TDateTime::now()});
}

// Leaves the history, the last server state and the queue marks alone, so completions already
// notified stay known.
void TMyAction::resetState() {
    fired = false;
    armed = false;
    triggerTime = TDateTime();
}
