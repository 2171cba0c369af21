/*
 * Turns a character and the settings into an ordered list of text rows, which Text prints as a
 * tab-separated table. Fill rebuilds the whole list and leaves placeholders for the training
 * times. Tick then overwrites those placeholders and may be repeated as time passes. SetRow does
 * the writing for both: it finds a row by its property text, so a changed property string makes a
 * new row instead of updating the old one.
 */
#include "characterproperties.h"

#include "model/character.h"
#include "retrieval/accounts.h"
#include "storage/cfg.h"
#include "trainingsummary.h"
#include "util/durations.h"

#include <cmath>

QString FormatGroupedNumber(double value)
{
    // With two fixed decimals a finite value has a point, so the trimming stops there and keeps
    // whole zeros: 100 goes from "100.00" to "100." to "100".
    QString text = QString::number(std::abs(value), 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    const qsizetype point = text.indexOf(u'.');
    // Commas go in from the right, so the positions further left stay correct. For "1234567.5" the
    // point is at 7, and inserting at 4 and then 1 gives "1,234,567.5". Stopping above 0 avoids a
    // leading comma.
    for (qsizetype i = (point < 0 ? text.size() : point) - 3; i > 0; i -= 3)
        text.insert(i, u',');
    // The sign was left out until now so it could not disturb the grouping. A value such as -0.001
    // rounds to "0" and gets no minus.
    return value < 0 && text != QStringLiteral("0") ? u'-' + text : text;
}

void TCharacterProperties::SetRow(const QString &property, const QString &value, const QString &information)
{
    for (TPropertyRow &row : m_rows) {
        if (row.property != property)
            continue;
        // New information passed with an unchanged value is dropped. The style is not touched in
        // either case.
        if (row.value != value) {
            row.value = value;
            row.information = information;
        }
        return;
    }
    m_rows.append({property, value, information});
}

// Returns null for an unknown property. The pointer leads into the list, so don't keep it across
// SetRow, Fill or Clear.
const TPropertyRow *TCharacterProperties::Find(const QString &property) const
{
    for (const TPropertyRow &row : m_rows)
        if (row.property == property)
            return &row;
    return nullptr;
}

void TCharacterProperties::Fill(const TCharacter &c, const TCFG &cfg)
{
    // Starting empty makes each SetRow below append, which is why m_rows.last() further down is
    // the row just written.
    m_rows.clear();
    SetRow(QStringLiteral("name"), c.name);
    SetRow(QStringLiteral("account"), c.account ? c.account->userName : QStringLiteral("unknown"));
    SetRow(QStringLiteral("corporation"), c.corporation);

    const struct {
        const char *name;
        TAttribute code;
    } attributes[] = {{"intelligence", kIntelligence}, {"perception", kPerception}, {"charisma", kCharisma},
                      {"willpower", kWillpower},       {"memory", kMemory}};
    const TAttributes effective = c.GetAttributes();
    const auto twoDigits = [](qint32 v) { return QString::number(v).rightJustified(2, u'0'); };
    for (const auto &a : attributes) {
        const QString name = QString::fromLatin1(a.name);
        const qint32 e = effective.member(a.code);
        if (!cfg.AttrBreakdown) {
            SetRow(name, QString::number(e));
            continue;
        }
        const qint32 b = c.baseAttributes.member(a.code);
        const qint32 s = c.LearningSkillBonus(a.code);
        const qint32 i = c.implants.member(a.code);
        // What base, skill bonus and implants don't explain is credited to learning. With e 20, b
        // 8, s 5 and i 3 the value reads "20 (08 + 5 + 3)" and the information "+4 due to
        // learning".
        const qint32 learned = e - (s + b + i);
        const QString value = i <= 0 ? QStringLiteral("%1 (%2 + %3)").arg(twoDigits(e), twoDigits(b)).arg(s)
                                     : QStringLiteral("%1 (%2 + %3 + %4)").arg(twoDigits(e), twoDigits(b)).arg(s).arg(i);
        SetRow(name, value, learned >= 1 ? QStringLiteral("+%1 due to learning").arg(learned) : QString());
    }
    if (cfg.AttrBreakdown) {
        // Each level adds two percent, so level 5 shows "factor is 1.10".
        const int level = c.LearningLevel();
        SetRow(QStringLiteral("learning"), QString::number(level),
               QStringLiteral("factor is ") + QString::number(1 + level * 0.02, 'f', 2));
    }

    SetRow(QStringLiteral("ISK"), FormatGroupedNumber(double(c.isk)));
    SetRow(QStringLiteral("skillpoints"), FormatGroupedNumber(double(c.totalSkillPoints)));
    SetRow(QStringLiteral("clone"), c.clone <= 0 ? QStringLiteral("please set clone info") : FormatGroupedNumber(c.clone));
    // The missing case is tested first, because a clone of 0 would also be smaller than the skill
    // points.
    m_rows.last().style = c.clone <= 0                  ? TPropertyStyle::CloneMissing
                          : c.clone < c.totalSkillPoints ? TPropertyStyle::CloneTooSmall
                                                         : TPropertyStyle::Normal;

    const bool training = c.trainingSkill != nullptr;
    SetRow(QStringLiteral("currently training"),
           training ? c.trainingSkill->BaseName() : QStringLiteral("no skill in training"));
    if (training && c.LiveTrainingPoints() < 0) {
        SetRow(QStringLiteral("warning"), QString::fromLatin1(kInvalidTotalWarning),
               QString::fromLatin1(kInvalidTotalReason));
        m_rows.last().style = TPropertyStyle::Warning;
    }
    // Both rows are created even without a training skill, which fixes their place in the list for
    // Tick to fill in later.
    SetRow(QStringLiteral("training left"), QStringLiteral("-"));
    SetRow(QStringLiteral("training complete"), QStringLiteral("-"));
    const QString stampFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    SetRow(QStringLiteral("last XML update"),
           c.lastUpdate.isNull() ? QStringLiteral("never") : c.lastUpdate.format(stampFormat));
    SetRow(QStringLiteral("origin"), c.namedByDownloadedList ? QStringLiteral("live data") : QStringLiteral("from file"));
    SetRow(QStringLiteral("type"), c.valid ? QStringLiteral("valid EVE character") : QStringLiteral("offline"));
    if (c.valid) {
        const struct {
            const char *name;
            qint32 cacheTime;
        } caches[] = {{"skill cache expiration", c.sheetCacheTime},
                      {"training cache expiration", c.trainingCacheTime},
                      {"implant cache expiration", c.implantCacheTime}};
        // A negative cache time means no expiry is known; otherwise it is added in milliseconds to
        // the last update.
        for (const auto &cache : caches)
            SetRow(QString::fromLatin1(cache.name),
                   cache.cacheTime < 0 ? QStringLiteral("unknown")
                                       : (c.lastUpdate + MillisecondsToTime(cache.cacheTime).value()).format(stampFormat));
    }
}

// Call Fill first, or the two rows would be appended instead of replaced. Without a training
// skill, or in a state other than Training or Ended, the rows keep what they had.
void TCharacterProperties::Tick(const TCharacter &c)
{
    if (!c.trainingSkill)
        return;
    const TTrainingSummary s = BuildTrainingSummary(c);
    if (s.state != TTrainingSummary::State::Training && s.state != TTrainingSummary::State::Ended)
        return;
    SetRow(QStringLiteral("training left"), s.left);
    SetRow(QStringLiteral("training complete"), s.complete);
}

QString TCharacterProperties::Text() const
{
    QStringList lines;
    // Empty information is still joined, so a row without it ends in a tab and the column count
    // stays the same.
    for (const TPropertyRow &row : m_rows)
        lines << QStringList{row.property, row.value, row.information}.join(u'\t');
    return lines.join(u'\n');
}
