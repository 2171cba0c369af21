/*
 * Turns the training state of the characters into the window caption, the tray bubble's text and a
 * yes or no for all accounts. Everything rests on TrainingSecondsLeft, whose result has three
 * cases: above 0 is training, 0 is finished and -1 is nothing in training. For -1 the texts also
 * ask AccountTraining, so a character is called idle only when nobody on the account trains.
 */
#include "caption.h"

#include "model/character.h"
#include "model/queuehealth.h"
#include "retrieval/accounts.h"
#include "storage/cfg.h"
#include "util/durations.h"
#include "util/stamps.h"

#include <algorithm>

qint64 TrainingSecondsLeft(const TCharacter &c)
{
    // Callers follow trainingSkill->baseSkill without a check once the result is not -1, so both
    // pointers must be tested here.
    if (!c.trainingSkill || !c.trainingSkill->baseSkill)
        return -1;
    // The seconds that pass, also across a daylight-saving change.
    const qint64 left = SecondsBetween(TDateTime::now(), c.trainingEnd);
    // -1 is reserved for "trains nothing"; a finished skill counts 0.
    return left > 0 ? left : 0;
}

bool AccountTraining(const TCharacter &c)
{
    // Without an account the character can only answer for itself.
    if (!c.account)
        return TrainingSecondsLeft(c) != -1;
    for (const auto &other : c.account->characters())
        if (!other->deleted && TrainingSecondsLeft(*other) != -1)
            return true;
    return false;
}

// No accounts at all gives false, and one idle account is enough for false. A finished skill still
// counts: accounts with 0 and 3600 seconds left give true.
bool EveryAccountTraining(const TAccounts &accounts)
{
    if (accounts.count() == 0)
        return false;
    for (qsizetype a = 0; a < accounts.count(); ++a) {
        bool training = false;
        for (const auto &c : accounts.at(a)->characters())
            training = training || (!c->deleted && TrainingSecondsLeft(*c) >= 0);
        if (!training)
            return false;
    }
    return true;
}

QString BuildCaption(const QList<TCharacter *> &characters, const TCFG &cfg)
{
    if (!cfg.TTinCaption)
        return QStringLiteral("Skillwright - v%1 (beta)").arg(QString::fromLatin1(SKW_VERSION));
    QString text;
    try {
        for (const TCharacter *c : characters) {
            if (!c->visible)
                continue;
            // Of the visible characters, one without training whose account mate trains adds
            // nothing to the caption.
            const qint64 left = TrainingSecondsLeft(*c);
            if (left != -1) {
                if (!text.isEmpty())
                    text += QStringLiteral(", ");
                if (left > 0) {
                    const QString duration = FormatDuration(3, left);
                    // The arguments go into one arg() call, which fills all places in a single
                    // pass, so a "%2" inside a name stays as it is.
                    text += cfg.CaptionShowSkill
                                ? QStringLiteral("%1: [%2: %3] ").arg(c->name, c->trainingSkill->baseSkill->name, duration)
                                : QStringLiteral("%1 [%2] ").arg(c->name, duration);
                } else {
                    text += c->name + QStringLiteral(": FINISHED TRAINING");
                }
            } else if (!AccountTraining(*c)) {
                if (!text.isEmpty())
                    text += QStringLiteral(", ");
                text += c->name + QStringLiteral(": none");
            }
        }
    } catch (const std::exception &) { // the caption keeps what was built
    }
    return text;
}

QString BuildBubbleText(const QList<TCharacter *> &characters, const TCFG &cfg, const QString &templateText)
{
    QString rows;
    qsizetype longestName = 0;
    // Read once, so all rows of one bubble are coloured by the same limits.
    const TQueueUrgencyLimits limits = TQueueUrgencyLimits::FromSettings(cfg.settings());
    for (const TCharacter *c : characters) {
        if (!c->visible)
            continue;
        // Counts the name before HTML escaping: "A&B" counts as 3, though its escaped form has 7
        // characters.
        longestName = std::max(longestName, c->name.size());
        const qint64 left = TrainingSecondsLeft(*c);
        const QString name = c->name.toHtmlEscaped();
        if (left > 0) {
            // Safe to follow only because left is above 0, which means both pointers are set.
            QString skill = c->trainingSkill->baseSkill->name;
            if (cfg.bubble.showLevelInfo)
                skill = QStringLiteral("%1 [%2->%3]")
                            .arg(skill)
                            .arg(c->trainingSkill->Level())
                            .arg(c->trainingToLevel);
            const int style = cfg.bubble.dateFormat == TBubbleDateFormat::Short ? 0 : 1;
            rows += QStringLiteral("<tr><td>%1</td><td>%2: %3</td></tr>")
                        .arg(name, skill.toHtmlEscaped(), FormatDuration(style, left));
        } else if (left == 0) {
            rows += QStringLiteral("<tr><td>%1</td><td><font color=\"red\">Finished Training!</font></td></tr>").arg(name);
        } else if (!AccountTraining(*c)) {
            rows += QStringLiteral("<tr><td>%1</td><td><font color=\"red\">Not Training!</font></td></tr>").arg(name);
        } else {
            // Somebody else on the account trains, so the character gets an empty row instead of a
            // warning.
            rows += QStringLiteral("<tr><td colspan=\"2\"></td></tr>");
        }
        // When the queue after the training runs out, in the overview's urgency colours.
        const TQueueHealth health = QueueHealthOf(c->queue, c->IsTrainingNow());
        // A queue with steps left adds a second row with an empty first cell, even under a
        // finished or idle character.
        if (health.stepsLeft > 0) {
            QString line = health.summary().toHtmlEscaped();
            switch (UrgencyOf(health, limits)) {
            case TQueueUrgency::Urgent: line = QStringLiteral("<font color=\"red\">%1</font>").arg(line); break;
            case TQueueUrgency::Soon: line = QStringLiteral("<font color=\"#c06000\">%1</font>").arg(line); break;
            case TQueueUrgency::Calm: break;
            }
            rows += QStringLiteral("<tr><td></td><td>%1</td></tr>").arg(line);
        }
    }
    QString text = templateText;
    text.replace(QStringLiteral("@@DATA@@"), rows);
    // The tab stop grows by 100 for each character of the longest visible name: 12 characters give
    // tx1200, and no visible character gives tx0.
    text.replace(QStringLiteral("@@TABSTOP@@"), QStringLiteral("tx%1").arg(100 * longestName));
    return text;
}
