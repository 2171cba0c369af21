/*
 * Copies a character's values into a plain struct and fills them into the text of a signature.
 * TSigCharacterFacts::Of reads the character; ReplaceCharacterVariables then works from that copy,
 * the clock, the version text and, where the text needs it, the server probe. One string passes
 * through the replacements in turn, so a value put in early is itself searched by the later ones.
 * Name lookups rely on both sides being trimmed and lower-cased: Of does it for the keys,
 * replaceFunction for the argument.
 */
#include "signature/sigvariables.h"

#include "model/baseskill.h"
#include "model/character.h"
#include "model/skill.h"
#include "util/datetime.h"
#include "util/durations.h"
#include "util/versioninfo.h"

#include <algorithm>

namespace {

void replaceAll(QString &text, const char *variable, const QString &value)
{
    text.replace(QLatin1String(variable), value, Qt::CaseInsensitive);
}

// "%catSP(" argument ")%" and its kin: each occurrence in turn; a missing ")%" ends this kind.
void replaceFunction(QString &text, const char *opening, const QHash<QString, qint64> &values)
{
    const QLatin1String open(opening);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(open, from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        const qsizetype close = text.indexOf(QLatin1String(")%"), at + open.size());
        if (close < 0)
            return;
        // With "%catSP(Gunnery)%" at 0 the opening is 7 long and ")%" is found at 14, so the
        // argument is "gunnery" and 16 characters are replaced.
        const QString argument = text.mid(at + open.size(), close - at - open.size()).trimmed().toLower();
        // A name the hash does not hold yields 0 and so prints like a real 0.
        const QString result = SigNumber(values.value(argument));
        text.replace(at, close + 2 - at, result);
        // The text has changed length, so the search goes on right behind the inserted number.
        from = at + result.size();
    }
}

// 4 gives "IV" and 0 gives "-"; the range check keeps other levels from indexing past the table.
QString romanLevel(int level)
{
    static const char *const kLevels[] = {"-", "I", "II", "III", "IV", "V"};
    return level >= 0 && level <= 5 ? QLatin1String(kLevels[level]) : QStringLiteral("?");
}

} // namespace

QString SigNumber(qint64 value) { return FormatIskTotal(value); }

TSigCharacterFacts TSigCharacterFacts::Of(const TCharacter &c)
{
    TSigCharacterFacts f;
    f.name = c.name;
    f.corporation = c.corporation;
    f.gender = c.gender;
    f.race = c.race;
    f.bloodline = c.bloodline;
    f.skillPoints = c.TotalSkillPoints();
    f.skillCount = c.skills.count();
    f.isk = c.isk;
    const qint64 live = c.LiveTrainingPoints();
    for (qsizetype i = 0; i < c.skills.count(); ++i) {
        const TSkill *s = c.skills.at(i);
        const int level = s->Level();
        // The array has six places, 0 to 5. A skill with another level is left out of these
        // counts, but its points are still added below.
        if (level >= 0 && level <= 5)
            ++f.countAtLevel[level];
        // The skill in training uses the same live value as trainingPoints, so "%skillSP(" and
        // "%TRAINSP%" agree within one text.
        const qint64 points = s == c.trainingSkill ? live : s->skillPoints;
        const QString key = c.skills.nameAt(i).trimmed().toLower();
        f.skillPointsOf.insert(key, points);
        f.skillLevelOf.insert(key, std::max(level, 0));
        if (s->baseSkill) {
            const QString category = s->baseSkill->category.trimmed().toLower();
            // operator[] starts a new category at 0, so the first skill of a category needs no
            // special case.
            f.categoryPoints[category] += points;
            f.categoryCount[category] += 1;
        }
    }
    if (const TSkill *training = c.trainingSkill) {
        f.training = true;
        f.trainingName = training->BaseName();
        f.secondsLeft = c.SecondsToTrainSkill(*training, c.trainingToLevel);
        f.toLevel = c.trainingToLevel;
        f.trainingPoints = live;
        f.targetPoints = training->PointsForLevel(c.trainingToLevel);
        f.pointsPerHour = training->PointsPerHour(c.GetAttributes(), c.LearningLevel());
        // Takes f.secondsLeft, which therefore has to be set before this call.
        f.percentDone = training->LivePercentDone(c.LearningLevel(), c.GetAttributes(), f.secondsLeft);
    }
    return f;
}

QString ReplaceCharacterVariables(const QString &input, const TSigCharacterFacts *c, bool live,
                                  const std::function<TSigServerState()> &probe)
{
    if (!c)
        return input;
    QString text = input;
    const TDateTime now = TDateTime::now();
    const QString nowFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    replaceAll(text, "%NAME%", c->name);
    replaceAll(text, "%CORPNAME%", c->corporation);
    replaceAll(text, "%GENDER%", c->gender.toLower());
    replaceAll(text, "%RACE%", c->race);
    replaceAll(text, "%BLOODLINE%", c->bloodline);
    replaceAll(text, "%NOW%", now.format(nowFormat));
    // Date arithmetic is in days: an offset of 7200 seconds takes off 7200 / 86400, about 0.083
    // day. The cast to double keeps that fraction.
    const TDateTime gmt = now - double(Clock::instance().gmtOffsetSeconds()) / kSecondsPerDay;
    replaceAll(text, "%NOWGMT%", gmt.format(nowFormat));
    replaceAll(text, "%VERSION%", VersionString(QStringLiteral("FileVersion")));
    replaceAll(text, "%SP%", SigNumber(c->skillPoints));
    replaceAll(text, "%COUNT%", SigNumber(c->skillCount));
    // arg() fills the "%1" inside the literal, so level 3 looks for "%COUNT3%". Level 0 has no
    // variable.
    for (int level = 1; level <= 5; ++level)
        text.replace(QStringLiteral("%COUNT%1%").arg(level), SigNumber(c->countAtLevel[level]), Qt::CaseInsensitive);
    replaceAll(text, "%ISK%", SigNumber(c->isk));
    // Tested first because the probe may be costly; one answer then serves both variables, so
    // status and count belong together.
    if (text.contains(QLatin1String("%SERVERSTATUS%"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("%SERVERCOUNT%"), Qt::CaseInsensitive)) {
        TSigServerState state{QStringLiteral("status here"), 9999};
        if (live && probe)
            state = probe();
        replaceAll(text, "%SERVERSTATUS%", state.status);
        replaceAll(text, "%SERVERCOUNT%", SigNumber(state.count));
    }
    replaceFunction(text, "%catSP(", c->categoryPoints);
    replaceFunction(text, "%catCount(", c->categoryCount);
    replaceFunction(text, "%skillSP(", c->skillPointsOf);
    replaceFunction(text, "%skillLVL(", c->skillLevelOf);
    replaceAll(text, "%TRAINING%", c->training ? c->trainingName : QStringLiteral("none"));
    if (c->training) {
        replaceAll(text, "%TRAINTIME%", FormatDuration(1, c->secondsLeft));
        // The closing '%' is part of each name, so "%TRAINTO%" cannot match inside "%TRAINTOS%" or
        // "%TRAINTOSP%".
        replaceAll(text, "%TRAINTOS%", romanLevel(c->toLevel));
        replaceAll(text, "%TRAINTO%", QString::number(c->toLevel));
        replaceAll(text, "%TRAINSP%", SigNumber(c->trainingPoints));
        replaceAll(text, "%TRAINTOSP%", SigNumber(c->targetPoints));
        replaceAll(text, "%TRAINSPEED%", SigNumber(c->pointsPerHour));
        replaceAll(text, "%PERCDONE%", QString::number(c->percentDone));
    } else {
        // Without a training skill the fields hold plain zeros, which would read as real values.
        for (const char *v : {"%TRAINTIME%", "%TRAINTOS%", "%TRAINTO%", "%TRAINSP%", "%TRAINTOSP%", "%TRAINSPEED%",
                              "%PERCDONE%"})
            replaceAll(text, v, QStringLiteral("n/a"));
    }
    return text;
}
