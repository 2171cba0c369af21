/*
 * Feeds stored rule lines to TMyAction::loadFromString and checks the fields they yield, then the
 * texts the object gives back: the stored form, the incident form and the description. A stored
 * line runs active flag, event word, action word, offset in seconds, bracketed character names,
 * then free text. The name list is filtered through a predicate the caller passes in, so what
 * survives a load depends on that predicate as well as on the line. The later tests set fields
 * directly, cover the state a rule gathers while running, and compare two queue snapshots through
 * TQueueMark::extends.
 */
#include "notify/myaction.h"

#include <gtest/gtest.h>

namespace {
// The names loadFromString may keep. A name such as "Gone" fails here and so vanishes from a rule
// whose event is known.
const auto kKnown = [](const QString &name) {
    return name == QStringLiteral("Ann Vale") || name == QStringLiteral("Bo");
};
} // namespace

// Each row is one stored line and the six fields it must produce. The extra text is all that
// follows the comma after the closing bracket, so its own commas and brackets stay: "keep, this
// [text]" arrives whole. Damaged lines still load into a usable object: an empty string gives an
// inactive rule with no action, and "garbage" does the same but leaves its text from the third
// character on, "rbage", in extra. The offset 99999999999 is too large for an int and reads as 0.
TEST(MyAction, storedFormsAreCutAsTheyAlwaysWere) {
    struct Case {
        const char *stored;
        bool active;
        TActionEvent event;
        TActionKind action;
        int offset;
        QStringList characters;
        QString extra;
    };
    const QList<Case> cases{
        {"1,skill,email,-300,[Ann Vale,Bo],a@x.net,b@y.org",
         true,
         TActionEvent::Skill,
         TActionKind::Email,
         -300,
         {QStringLiteral("Ann Vale"), QStringLiteral("Bo")},
         QStringLiteral("a@x.net,b@y.org")},
        {"0,serverdown,sound,0,[],/sounds/down.wav",
         false,
         TActionEvent::ServerDown,
         TActionKind::Sound,
         0,
         {},
         QStringLiteral("/sounds/down.wav")},
        // Names of characters that are gone are dropped; with none left the rule covers everyone.
        {"1,skill,message,60,[Gone,Bo],keep, this [text]",
         true,
         TActionEvent::Skill,
         TActionKind::Message,
         60,
         {QStringLiteral("Bo")},
         QStringLiteral("keep, this [text]")},
        {"1,skill,message,60,[Gone],", true, TActionEvent::Skill, TActionKind::Message, 60, {}, QString()},
        // Unknown words: the event stays at its default, the action becomes "none"; bad offsets read 0.
        {"1,meteor,shout,soon,[],x",
         true,
         TActionEvent::Skill,
         TActionKind::None,
         0,
         {},
         QStringLiteral("x")},
        {"1,serverstart,email,99999999999,[],",
         true,
         TActionEvent::ServerStart,
         TActionKind::Email,
         0,
         {},
         QString()},
        {"", false, TActionEvent::Skill, TActionKind::None, 0, {}, QString()},
        {"garbage", false, TActionEvent::Skill, TActionKind::None, 0, {}, QStringLiteral("rbage")},
    };
    for (const Case &c : cases) {
        // The checks below don't stop the loop, so a failure needs the stored line beside it to
        // show which row it came from.
        SCOPED_TRACE(c.stored);
        TMyAction a;
        a.loadFromString(QString::fromUtf8(c.stored), kKnown);
        EXPECT_EQ(a.active, c.active);
        EXPECT_EQ(a.event, c.event);
        EXPECT_EQ(a.action, c.action);
        EXPECT_EQ(a.offset, c.offset);
        EXPECT_EQ(a.characters, c.characters);
        EXPECT_EQ(a.extra, c.extra);
    }
}

// Loading and writing must give back the same characters, or a rule would change each time it is
// saved. The lines name only characters kKnown accepts, since a dropped name could not come back.
// Commas and brackets in the last field are included because a careless split would lose them.
TEST(MyAction, roundTripAndIncidentCopy) {
    const QStringList stored{
        QStringLiteral("1,skill,email,-300,[Ann Vale,Bo],a@x.net,b@y.org"),
        QStringLiteral("0,serverdown,sound,0,[],/sounds/down, with comma.wav"),
        QStringLiteral("1,serverup,message,0,[],Back up [again]"),
        QStringLiteral("1,skill,none,600,[Bo],"),
        QStringLiteral("1,queueend,email,-7200,[Bo],a@x.net"),
    };
    for (const QString &text : stored) {
        TMyAction a;
        a.loadFromString(text, kKnown);
        EXPECT_EQ(a.asString(), text);
        // Loads the written text once more, so that a form which reads back differently shows up
        // as well.
        TMyAction again;
        again.loadFromString(a.asString(), kKnown);
        EXPECT_EQ(again.asString(), text);
    }
    TMyAction mail;
    mail.loadFromString(stored.first(), kKnown);
    // Every recipient goes, not only the last.
    EXPECT_EQ(mail.asIncidentString(),
              QStringLiteral("1,skill,email,-300,[Ann Vale,Bo],") + TMyAction::kRemovedAddress);
    // A sound path is not an address, so the incident form of this rule equals its stored form.
    TMyAction sound;
    sound.loadFromString(stored.at(1), kKnown);
    EXPECT_EQ(sound.asIncidentString(), stored.at(1));
}

// The offset is in seconds and the text in whole minutes: -900 gives "15 minutes before", 29 comes
// to zero minutes and reads "upon completion", 89 gives the singular "1 minute after". Server
// events have no completion to count from, so ServerDown with offset 300 shows no time at all.
// Their texts end in a space, which is part of the expected value.
TEST(MyAction, descriptionRoundsToMinutesWithTheRightUnit) {
    struct Case {
        TActionEvent event;
        TActionKind action;
        int offset;
        const char *text;
    };
    const QList<Case> cases{
        {TActionEvent::Skill, TActionKind::Email, -900,
         "with skill, send email 15 minutes before completion"},
        {TActionEvent::Skill, TActionKind::Email, -60, "with skill, send email 1 minute before completion"},
        {TActionEvent::Skill, TActionKind::Sound, 0, "with skill, play sound upon completion"},
        {TActionEvent::Skill, TActionKind::Sound, 29, "with skill, play sound upon completion"},
        {TActionEvent::Skill, TActionKind::Message, 120,
         "with skill, display message 2 minutes after completion"},
        {TActionEvent::Skill, TActionKind::None, 89, "with skill, no action 1 minute after completion"},
        {TActionEvent::ServerDown, TActionKind::Message, 300, "on server down display message "},
        {TActionEvent::ServerUp, TActionKind::Email, 0, "on server up send email "},
        {TActionEvent::ServerStart, TActionKind::None, 0, "on server start no action "},
        {TActionEvent::QueueEnd, TActionKind::Email, -7200,
         "when the queue ends, send email 120 minutes before completion"},
        {TActionEvent::QueueEnd, TActionKind::Message, 0, "when the queue ends, display message upon completion"},
    };
    for (const Case &c : cases) {
        TMyAction a;
        a.event = c.event;
        a.action = c.action;
        a.offset = c.offset;
        EXPECT_EQ(a.description(), QString::fromUtf8(c.text));
    }
}

TEST(MyAction, historyAndState) {
    TMyAction a;
    // A new rule has an empty character list, and an empty list covers everyone.
    EXPECT_TRUE(a.appliesTo(QStringLiteral("anyone")));
    a.characters = {QStringLiteral("Bo")};
    EXPECT_TRUE(a.appliesTo(QStringLiteral("Bo")));
    EXPECT_FALSE(a.appliesTo(QStringLiteral("Ann Vale")));
    // A remembered notice matches on character, skill and level together; changing the level or
    // the character alone makes it new again.
    a.remember(QStringLiteral("Bo"), QStringLiteral("Gunnery"), 4);
    EXPECT_TRUE(a.alreadyNotified(QStringLiteral("Bo"), QStringLiteral("Gunnery"), 4));
    EXPECT_FALSE(a.alreadyNotified(QStringLiteral("Bo"), QStringLiteral("Gunnery"), 5));
    EXPECT_FALSE(a.alreadyNotified(QStringLiteral("Ann Vale"), QStringLiteral("Gunnery"), 4));
    a.fired = a.armed = true;
    a.triggerTime = TDateTime(45000);
    // Resetting clears the flags and the trigger time but keeps the history, so a level already
    // reported stays reported.
    a.resetState();
    EXPECT_FALSE(a.fired || a.armed);
    EXPECT_TRUE(a.triggerTime.isNull());
    EXPECT_EQ(a.history.size(), 1);
}

// An event word the code doesn't know leaves the line in unknownLine, and asString writes that
// back instead of composing it from the fields. That is why "Gone" survives here although kKnown
// rejects it.
TEST(MyAction, aRuleOfANewerVersionIsKeptAsReadAndNeverRun) {
    TMyAction a;
    a.loadFromString(QStringLiteral("1,marketalert,email,-60,[Ann Vale,Gone],a@x.net,b@y.org"), kKnown);
    EXPECT_FALSE(a.unknownLine.isEmpty());
    // Character names it lists are kept too, known or not.
    EXPECT_EQ(a.asString(), QStringLiteral("1,marketalert,email,-60,[Ann Vale,Gone],a@x.net,b@y.org"));
    // The leading flag is the one part that follows the object: switching the rule off turns "1,"
    // into "0," and leaves the rest alone.
    a.active = false;
    EXPECT_EQ(a.asString(), QStringLiteral("0,marketalert,email,-60,[Ann Vale,Gone],a@x.net,b@y.org"));
    // The incident form keeps only the flag and the event word; action, offset and names are
    // replaced by neutral values, so no name or address from the unread part gets through.
    EXPECT_EQ(a.asIncidentString(), QStringLiteral("0,marketalert,none,0,[],") + TMyAction::kRemovedAddress);
    EXPECT_EQ(a.description(), QStringLiteral("rule of a newer version: marketalert,email,-60,[Ann Vale,Gone],a@x.net,b@y.org"));
    // Reading a known line again forgets it.
    a.loadFromString(QStringLiteral("1,queueend,sound,0,[],x.wav"), kKnown);
    EXPECT_TRUE(a.unknownLine.isEmpty());
    EXPECT_EQ(a.event, TActionEvent::QueueEnd);
}

// A queue counts as extended when another training is running than before, or when a step appears
// that the earlier mark lacked. Removing or reordering steps adds nothing. A raised level counts
// as an added step because the level is part of the text: "Gunnery|4" is not in the old list,
// which holds "Gunnery|3". An empty training means none is running, so ending one is no extension.
TEST(MyAction, aQueueIsExtendedByANewTrainingOrAnAddedStepOnly) {
    const auto mark = [](const char *training, QStringList steps) {
        return TQueueMark{QString::fromUtf8(training), std::move(steps)};
    };
    const QStringList two{QStringLiteral("Navigation|1"), QStringLiteral("Gunnery|3")};
    struct Case {
        const char *name;
        TQueueMark before, now;
        bool extends;
    };
    const QList<Case> cases{
        {"unchanged", mark("Gunnery|2", two), mark("Gunnery|2", two), false},
        {"a step finished", mark("Gunnery|2", two), mark("Navigation|1", {QStringLiteral("Gunnery|3")}), true},
        {"a step removed", mark("Gunnery|2", two), mark("Gunnery|2", {QStringLiteral("Gunnery|3")}), false},
        {"steps reordered", mark("Gunnery|2", two), mark("Gunnery|2", {two.at(1), two.at(0)}), false},
        {"a step added", mark("Gunnery|2", two), mark("Gunnery|2", two + QStringList{QStringLiteral("Mechanics|1")}), true},
        {"a step's level raised", mark("Gunnery|2", two), mark("Gunnery|2", {two.at(0), QStringLiteral("Gunnery|4")}), true},
        {"training ended", mark("Gunnery|2", two), mark("", two), false},
        {"training started", mark("", two), mark("Navigation|1", {QStringLiteral("Gunnery|3")}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The later mark is the object and the earlier one the argument; the relation is not
        // symmetric.
        EXPECT_EQ(c.now.extends(c.before), c.extends);
    }
}
