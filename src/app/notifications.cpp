/*
 * Decides on each pass which rules are due and carries out their mail, pop-up or sound.
 * CheckActionStatus sends each rule that is switched on to the check for its event; a check that
 * finds it due calls FireAction, which acts and writes the action log. What was already announced
 * is kept in the rule itself, so the checks rely on getting the same rule objects pass after pass.
 * During the first pass due rules are logged but not acted on. Pop-ups leave as a signal, mails go
 * through MailService.
 */
#include "notifications.h"

#include "mailservice.h"
#include "model/character.h"
#include "model/queuehealth.h"
#include "model/skillmath.h"
#include "retrieval/accounts.h"
#include "storage/cfg.h"
#include "storage/inifile.h"
#include "storage/logger.h"
#include "util/durations.h"
#include "util/stamps.h"
#include "util/strings.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

QString nowStamp() {
    return TDateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

// Empty for a null skill or one without a base skill, so callers can test the name instead of the
// pointers.
QString skillName(const TSkill *skill) {
    return skill && skill->baseSkill ? skill->baseSkill->name : QString();
}

// The queue in comparable form: "name|level" for the skill in training and for each step that owns
// a skill. With Gunnery training to 4 and Drones 3 waiting, `training` is "Gunnery|4" and `steps`
// holds "Drones|3". checkQueueRule compares such marks to tell a shrinking queue from an extended
// one.
TQueueMark queueMarkOf(const TCharacter &character) {
    TQueueMark mark;
    if (character.IsTrainingNow() && character.trainingSkill)
        mark.training = QStringLiteral("%1|%2").arg(skillName(character.trainingSkill)).arg(character.trainingToLevel);
    const TQueue &queue = character.queue;
    for (qsizetype i = 0; i < queue.count(); ++i) {
        const TQueueItem *step = queue.at(i);
        if (step->ownsSkill())
            mark.steps << QStringLiteral("%1|%2").arg(skillName(step->skill)).arg(step->skill->toLevel);
    }
    return mark;
}

} // namespace

NotificationService::NotificationService(const TCFG &cfg, MailService &mail, TTextLog &actionLog,
                                         TLogger &logger, QObject *parent)
    : QObject(parent)
    , m_cfg(cfg)
    , m_mail(mail)
    , m_actionLog(actionLog)
    , m_logger(logger) {
    // Lets a TReminder travel through a queued signal connection.
    qRegisterMetaType<TReminder>();
}

QList<const TCharacter *> NotificationService::AllCharacters(const TAccounts *accounts) {
    QList<const TCharacter *> out;
    for (qsizetype a = 0; accounts && a < accounts->count(); ++a)
        for (const auto &character : accounts->at(a)->characters())
            if (character)
                out << character.get();
    return out;
}

int NotificationService::Load(const QStringList &storedLines, const QList<const TCharacter *> &characters) {
    const auto known = [&characters](const QString &name) {
        for (const TCharacter *character : characters)
            if (character->name == name)
                return true;
        return false;
    };
    m_rules.clear();
    for (const QString &line : storedLines) {
        auto rule = std::make_unique<TMyAction>();
        rule->loadFromString(ValueOf(line), known);
        rule->fired = false;
        m_rules.push_back(std::move(rule));
    }
    return int(m_rules.size());
}

void NotificationService::Write(TIniFile &ini, bool incident) const {
    for (size_t i = 0; i < m_rules.size(); ++i)
        ini.WriteString(QStringLiteral("action"), QString::number(i),
                        incident ? m_rules[i]->asIncidentString() : m_rules[i]->asString());
}

// Dereferences the skill in training, so callers must have checked trainingSkill for null.
qint64 NotificationService::SecondsLeft(const TCharacter &character) {
    return character.SecondsToTrainSkill(*character.trainingSkill, character.trainingToLevel);
}

void NotificationService::CheckActionStatus(const QList<const TCharacter *> &characters, int serverState) {
    for (const auto &owned : m_rules) {
        TMyAction &rule = *owned;
        try {
            // An unticked rule is switched off; one of a newer version is only kept.
            if (rule.active && rule.unknownLine.isEmpty()) {
                if (rule.event == TActionEvent::Skill) {
                    // Characters without a training skill are passed over because SecondsLeft
                    // needs one; the queue check below tests for that itself.
                    for (const TCharacter *character : characters)
                        if (character->trainingSkill && rule.appliesTo(character->name))
                            checkSkillRule(rule, *character);
                } else if (rule.event == TActionEvent::QueueEnd) {
                    for (const TCharacter *character : characters)
                        if (rule.appliesTo(character->name))
                            checkQueueRule(rule, *character);
                } else {
                    checkServerRule(rule, AwaitedServerState(rule.event), serverState);
                }
            }
            // Kept up to date for switched-off rules too, so ticking a server rule later does not
            // make an old change look new. It has to follow the check, which compares with the
            // state of the previous pass.
            rule.lastServerState = quint8(serverState);
        } catch (const std::exception &e) {
            // Caught per rule, so one failing rule does not keep the others from being checked.
            m_logger.LogAppError(rule.description(), QString::fromUtf8(e.what()),
                                 QStringLiteral("checkActionStatus"));
        }
    }
    if (m_silentStartup) {
        m_silentStartup = false;
        Q_EMIT firstPassDone();
    }
}

// The sign of the offset picks the window. With -3600 the rule is due while 1 to 3600 seconds are
// left, with 0 once none are left, and with 600 only when the level was reached at least 600
// seconds ago, as the time left runs on below zero.
void NotificationService::checkSkillRule(TMyAction &rule, const TCharacter &character) {
    const qint64 left = SecondsLeft(character);
    if (rule.offset < 0 && !(left > 0 && left <= -qint64(rule.offset)))
        return;
    if (rule.offset == 0 && !(left <= 0))
        return;
    if (rule.offset > 0 && !(left <= -qint64(rule.offset)))
        return;
    const QString skill = skillName(character.trainingSkill);
    const int level = character.trainingToLevel;
    if (rule.alreadyNotified(character.name, skill, level))
        return;
    // Remembered first: the rule fires once for this completion even if its action fails.
    rule.remember(character.name, skill, level);
    FireAction(rule, &character, false, true);
}

void NotificationService::checkQueueRule(TMyAction &rule, const TCharacter &character) {
    // A queue's time is a pass over all its steps: with many characters and long queues it is read
    // every ten seconds, and every second only as its end comes near the rule's window.
    constexpr qint64 kLookEvery = 10;
    const TDateTime now = TDateTime::now();
    if (const auto next = rule.queueNextLook.constFind(character.name);
        next != rule.queueNextLook.constEnd() && SecondsBetween(now, *next) > 0)
        return;
    qint64 lookAgain = kLookEvery;
    // Runs on each way out below, an exception included, and reads lookAgain only then, so a value
    // set further down counts.
    const auto scheduled = qScopeGuard([&] { rule.queueNextLook.insert(character.name, AddSeconds(now, lookAgain)); });

    const TQueueMark mark = queueMarkOf(character);
    // A mark exists once the rule has fired for this queue. Steps that finish only move the mark
    // along; when the queue has been extended, the mark is dropped and the rule is judged again in
    // this same pass.
    if (const auto seen = rule.queueMarks.find(character.name); seen != rule.queueMarks.end()) {
        if (!mark.extends(*seen)) {
            *seen = mark; // follows the queue as it shrinks
            return;
        }
        rule.queueMarks.erase(seen);
    }
    const TQueueHealth health = QueueHealthOf(character.queue, character.IsTrainingNow());
    // Only "before" and "upon" make sense: the time left is never negative.
    const qint64 window = rule.offset < 0 ? -qint64(rule.offset) : 0;
    if (health.state == TQueueHealth::State::Empty) {
        // Nothing trains and nothing waits: the queue ran out if a training has ended, else there
        // never was one to run out.
        const bool trainingEnded = character.visible && character.trainingSkill &&
                                   character.trainingEnd.value() > 0 && !character.IsTrainingNow();
        if (!trainingEnded)
            return;
    } else if (!health.known) {
        return;
    } else if (health.secondsLeft > window) {
        // With a window of 3600, 3607 seconds left means another look in 7 seconds and 9000 left
        // means one in 10, so the start of the window is not missed by up to ten seconds.
        lookAgain = std::clamp<qint64>(health.secondsLeft - window, 1, kLookEvery);
        return;
    }
    // Marked first: the rule fires once for this queue even if its action fails.
    rule.queueMarks.insert(character.name, mark);
    FireAction(rule, &character, false, true);
}

// Fires on a change, not on a state: the awaited state must be new since the last pass. That arms
// the rule and starts its clock, and it fires once the absolute offset has passed, so -300 and 300
// both mean five minutes later. Once armed, it counts on even if the server state changes again.
void NotificationService::checkServerRule(TMyAction &rule, int awaited, int serverState) {
    if (awaited != rule.lastServerState && awaited == serverState && !rule.armed) {
        rule.armed = true;
        rule.triggerTime = TDateTime::now();
    }
    if (rule.fired || !rule.armed)
        return;
    if (SecondsBetween(TDateTime::now(), AddSeconds(rule.triggerTime, std::abs(qint64(rule.offset)))) > 0)
        return;
    FireAction(rule, nullptr, false, true);
}

// With `test` the rule's state is left alone and no log line is written; `resetAfter` calls
// resetState once the action is through. During the silent start a due rule gets its log line
// only, although the skill and queue checks have already marked it as announced.
void NotificationService::FireAction(TMyAction &rule, const TCharacter *character, bool test,
                                     bool resetAfter) {
    if (!rule.unknownLine.isEmpty()) // a rule of a newer version is only kept
        return;
    if (!test)
        rule.fired = true;
    const QString name = character ? character->name : QStringLiteral("system");
    // A test is the user's own request: carried out even in the silent first second.
    if (!m_silentStartup || test) {
        switch (rule.action) {
        case TActionKind::Email:
            sendReminderMail(rule, character, test);
            break;
        case TActionKind::Message:
            showReminder(rule, character);
            break;
        case TActionKind::Sound:
            m_sound.Play(rule.extra);
            break;
        case TActionKind::None:
            break;
        }
        if (!test)
            m_actionLog.Add(QStringLiteral("%1 [%2] event: %3").arg(nowStamp(), name, rule.description()));
    } else if (!test) {
        m_actionLog.Add(
            QStringLiteral("%1 [%2] silent(startup): %3").arg(nowStamp(), name, rule.description()));
    }
    if (resetAfter && !test)
        rule.resetState();
}

void NotificationService::TestSkillPopupLater(const QString &characterName,
                                              std::function<const TCharacter *(const QString &)> find) {
    // The character is looked up when the timer fires, as a pointer taken now could be stale by
    // then. Passing `this` as context drops the call if the service is destroyed first. The rule
    // can be a local because showReminder copies what it needs into the TReminder.
    QTimer::singleShot(10000, this, [this, characterName, find = std::move(find)] {
        TMyAction rule;
        rule.loadFromString(QStringLiteral("1,skill,message,0,[],") + TMyAction::kRemovedAddress, {});
        FireAction(rule, find ? find(characterName) : nullptr, false, true);
    });
}

QString NotificationService::ReminderText(const TMyAction &rule, const TCharacter *character) {
    const QString eol = QStringLiteral("\r\n");
    QString text = eol;
    if (!character)
        return text + QStringLiteral("no character data available") + eol;
    text += QStringLiteral("character: ") + character->name + eol;
    if (rule.event == TActionEvent::QueueEnd)
        return text + QueueReminderLines(*character, eol);
    const TSkill *training = character->trainingSkill;
    if (training) {
        text += QStringLiteral("skill: ") + skillName(training) + eol;
        // Worked out from the live training points, so it can differ from trainingToLevel.
        text += QStringLiteral("level: ") +
                QString::number(LevelForSkillPoints(training->baseSkill, character->LiveTrainingPoints())) +
                eol;
    } else {
        text += QStringLiteral("skill: NONE") + eol;
    }
    if (rule.offset < 0 && training)
        text +=
            QStringLiteral("training time remaining: ") + FormatDuration(1, SecondsLeft(*character)) + eol;
    else
        text += QStringLiteral("skill training complete!") + eol;
    // The queue is only read.
    const TQueue &queue = character->queue;
    // The queue may start with the skill already in training. With A in training, a queue of A and
    // B gives B, a queue of A alone gives none, and a queue starting with B gives B. Two nameless
    // skills do not count as a match.
    const TSkill *next = nullptr;
    if (queue.count() > 0) {
        const TSkill *first = queue.at(0)->skill;
        const bool firstIsTraining =
            training && skillName(first) == skillName(training) && !skillName(first).isEmpty();
        if (!firstIsTraining)
            next = first;
        else if (queue.count() > 1)
            next = queue.at(1)->skill;
    }
    if (!skillName(next).isEmpty())
        text += QStringLiteral("next skill: ") + skillName(next) + eol;
    else
        text += QStringLiteral("no new skill queued") + eol;
    return text;
}

QString NotificationService::QueueReminderLines(const TCharacter &character, const QString &eol) {
    const TQueueHealth health = QueueHealthOf(character.queue, character.IsTrainingNow());
    QString text;
    // trainingSkill can still be set after the training has ended, so IsTrainingNow decides
    // whether it is named.
    const TSkill *training = character.IsTrainingNow() ? character.trainingSkill : nullptr;
    text += QStringLiteral("skill in training: ") +
            (training ? QStringLiteral("%1 %2").arg(skillName(training)).arg(character.trainingToLevel)
                      : QStringLiteral("NONE")) +
            eol;
    if (health.state == TQueueHealth::State::Empty) {
        text += QStringLiteral("skill queue complete!") + eol;
    } else if (!health.known) {
        text += QStringLiteral("queue end: unknown") + eol;
    } else {
        text += QStringLiteral("queue ends: ") + health.end.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")) + eol;
        text += QStringLiteral("queue time remaining: ") + FormatDuration(1, health.secondsLeft) + eol;
    }
    text += QStringLiteral("steps left: %1").arg(health.stepsLeft) + eol;
    return text;
}

void NotificationService::sendReminderMail(const TMyAction &rule, const TCharacter *character, bool test) {
    // Subject and body are made now and the completion captures neither rule nor character, so
    // both may be gone when the mail ends. Passing a completion replaces the default one, hence
    // the call to OnMailResult.
    m_mail.SendReminderMail(
        EventHeading(rule.event), ReminderText(rule, character), rule.extra, test, [this](const TSMTP &job) {
            m_mail.OnMailResult(job);
            if (job.interactive)
                Q_EMIT testMailFinished(MailService::ResultText(job), job.resultCode == TSMTP::kSent);
        });
}

void NotificationService::showReminder(const TMyAction &rule, const TCharacter *character) {
    TReminder r;
    r.heading = EventHeading(rule.event);
    r.stamp = nowStamp();
    // Other events have no character to describe: they get the fixed text, and Snooze shows the
    // heading.
    const bool skillEvent = IsCharacterEvent(rule.event);
    r.text =
        skillEvent ? ReminderText(rule, character) : QStringLiteral("no additional information available");
    r.snoozeText = skillEvent ? ReminderText(rule, character) : r.heading;
    r.message = rule.extra;
    r.outlookStyle = m_cfg.useOutlookStyleReminder;
    r.onTop = m_cfg.ActionMessagesOnTop;
    Q_EMIT reminderRequested(r);
}
