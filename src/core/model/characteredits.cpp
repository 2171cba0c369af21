// The offline edits of TCharacter: each goes through the sheet processor's path list, so the
// stored files read exactly as a downloaded sheet with the same content would.

#include "character.h"

#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "retrieval/charsheetprocessor.h"
#include "util/errors.h"
#include "util/stamps.h"
#include "util/versioninfo.h"
#include "util/xmltext.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Throws when the file cannot be opened, so an edit that starts by reading ends before it has
// written anything. An empty file is not an error and gives empty bytes.
QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// QSaveFile writes to a temporary file and replaces the target only in commit(). The chain stops
// at the first failure, so a short write never reaches commit() and the old file stays as it was.
void writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// GMT, with the seconds unpadded as the manual reports have always carried them.
QString gmtText(TDateTime local)
{
    // The offset is local time minus GMT, so it is subtracted: 14:05:07 at two hours ahead becomes
    // "12:05:7". The date may move back or forward with it.
    const TDateTime gmt = local - GmtOffset().value();
    return gmt.format(QStringLiteral("dd/mm/yyyy hh:nn:")) + QString::number(gmt.time().second());
}

// The stored file rather than `sheetText`: the file is what gets replaced, a deleted or unreadable
// one must stop the edit, and only the stored form is sure to carry the characterManager block that
// new skill elements go in front of.
void loadStoredSheet(TCharSheetProcessor &processor, const QString &sheetFile)
{
    processor.LoadPathList(readWholeFile(sheetFile));
}

// Looks the element up again after adding it, so that a skill that could not be added stops the
// edit before any numbers are set on it.
void addSkillElement(TCharSheetProcessor &processor, const TBaseSkill &base)
{
    processor.AddSkill(base.name, base.typeID);
    if (!processor.PathList().FindSkillBlock(base.name).found)
        throw SkwError(QStringLiteral("no element for %1 could be added to the character XML").arg(base.name));
}

// The values of one training report. Both times are held as local time, and gmtText converts them
// when the text is built.
struct TrainingReport {
    qint32 characterID = 0;
    QString name;
    qint32 typeID = 0;
    qint64 startSP = 0;
    qint64 destinationSP = 0;
    int toLevel = 0;
    TDateTime start;
    TDateTime end;
};

QByteArray reportBytes(const TrainingReport &r)
{
    // The name is escaped because a quote or ampersand would break the attribute, and it is filled
    // in last so that a percent sign in it is not taken for a place marker.
    const QStringList lines{
        QStringLiteral("<charactersheet>"),
        QStringLiteral("  <characters>"),
        QStringLiteral("    <character characterID=\"%1\" name=\"%2\">").arg(r.characterID).arg(XmlEscaped(r.name)),
        QStringLiteral("      <skillTraining>"),
        QStringLiteral("        <skill trainingEndTime=\"%1\" trainingStartTime=\"%2\" typeID=\"%3\">")
            .arg(gmtText(r.end), gmtText(r.start))
            .arg(r.typeID),
        QStringLiteral("            <characterID>%1</characterID>").arg(r.characterID),
        QStringLiteral("            <startSP>%1</startSP>").arg(r.startSP),
        QStringLiteral("            <destinationSP>%1</destinationSP>").arg(r.destinationSP),
        QStringLiteral("            <trainingToLevel>%1</trainingToLevel>").arg(r.toLevel),
        QStringLiteral("        </skill>"),
        QStringLiteral("      </skillTraining>"),
        QStringLiteral("    </character>"),
        QStringLiteral("  </characters>"),
        QStringLiteral("  <characterManager>"),
        QStringLiteral("    <Application>Skillwright</Application>"),
        QStringLiteral("    <info>manual skill training</info>"),
        QStringLiteral("    <Version>%1</Version>").arg(VersionString(QStringLiteral("FileVersion"))),
        QStringLiteral("    <UpdateTime>%1</UpdateTime>").arg(FormatStamp(r.start)),
        QStringLiteral("  </characterManager>"),
        QStringLiteral("</charactersheet>"),
    };
    return Latin1WithReferences(JoinLines(lines));
}

} // namespace

void TCharacter::StartManualTraining(const QString &skillName)
{
    const TBaseSkill *base = database() ? database()->FindSkill(skillName.trimmed()) : nullptr;
    // An unknown skill, or a character without a database, is passed over silently with both files
    // untouched.
    if (!base)
        return;
    try {
        startManualTraining(*base);
    } catch (const SkwError &e) {
        throw SkwError(QStringLiteral("StartManualTraining [%1/%2] %3").arg(QString(), skillName, e.message()));
    }
}

// Everything is worked out in the processor and in local copies first; the sheet and the report
// are written only at the end. An exception before that point leaves both files alone.
void TCharacter::startManualTraining(const TBaseSkill &skill)
{
    const TBaseSkill *base = &skill;
    TCharSheetProcessor processor(database(), &m_cfg);
    loadStoredSheet(processor, sheetFile);

    const TAttributes attributes = GetAttributes();
    const int learning = LearningLevel();
    qint64 endedPoints = -1;
    if (trainingSkill && trainingSkill->baseSkill) {
        const qint64 left = SecondsToTrainSkill(*trainingSkill, trainingSkill->toLevel);
        // With no time left the ended skill gets the full points of its target level; otherwise
        // the points are worked out from the seconds still to go.
        endedPoints = left <= 0 ? trainingSkill->PointsForLevel(trainingSkill->toLevel)
                                : trainingSkill->LivePoints(learning, attributes, left, trainingSkill->toLevel);
        // An end further away than the speed explains would otherwise take points the skill had.
        endedPoints = std::max(endedPoints, trainingSkill->skillPoints);
        const QString ended = trainingSkill->BaseName();
        processor.SetSkillNumber(ended, QStringLiteral("skillpoints"), endedPoints);
        // The level follows from the points, not from the level that was being trained, so
        // training stopped half way keeps the lower level.
        processor.SetSkillNumber(ended, QStringLiteral("level"), LevelForSkillPoints(trainingSkill->baseSkill, endedPoints));
        processor.SetSkillNumber(ended, QStringLiteral("flag"), 7);
    }

    // Worked on a copy: the character itself changes only when the refreshed files are read.
    TSkill step;
    step.baseSkill = base;
    const TSkill *owned = skills.FindSkill(base->name);
    if (owned) {
        // When the skill in training is started again, its stored points lack the progress made
        // since, so the points just worked out for it are used instead.
        step.skillPoints = owned == trainingSkill ? endedPoints : owned->skillPoints;
    } else {
        // A report about a skill the sheet lacks would be dropped on reading: give it an element.
        addSkillElement(processor, *base);
        processor.SetSkillNumber(base->name, QStringLiteral("rank"), base->rank);
        processor.SetSkillNumber(base->name, QStringLiteral("level"), 0);
        processor.SetSkillNumber(base->name, QStringLiteral("flag"), 7);
        processor.SetSkillNumber(base->name, QStringLiteral("skillpoints"), 0);
    }
    const int level = step.Level();
    step.fromLevel = level;
    // A skill at level 3 steps from 3 to 4. At level 5 the step stays at 5 and the duration is 0,
    // so the end time equals the start time.
    step.toLevel = level == 5 ? 5 : level + 1;
    const qint64 duration = level == 5 ? 0 : step.SecondsToTrain(step.skillPoints, step.toLevel, attributes, learning);

    TrainingReport report;
    report.characterID = characterID;
    report.name = name;
    report.typeID = base->typeID;
    report.startSP = step.skillPoints;
    report.destinationSP = step.PointsForLevel(level + 1);
    report.toLevel = level + 1;
    report.start = TDateTime::now();
    report.end = AddSeconds(report.start, duration);
    const QByteArray reportText = reportBytes(report);

    processor.RebuildXML();
    // Kept as raw bytes before the sheet is overwritten, so that a failed report write can put
    // back exactly what was there.
    const QByteArray oldSheet = readWholeFile(sheetFile);
    processor.SaveXML(sheetFile);
    try {
        writeWhole(trainingFile, reportText);
    } catch (const EFileError &) {
        // Both files or neither: a new sheet beside the old report would stop the old training.
        try {
            writeWhole(sheetFile, oldSheet);
        } catch (const EFileError &) {
        }
        // The inner handler has finished by now, so this rethrows the report's write error, even
        // if restoring the sheet failed as well.
        throw;
    }
    // Set only once both files are written, so the texts in memory do not run ahead of the disk.
    trainingText = reportText;
    sheetText = processor.GetXML();
}

// Level and points are written as passed; neither is derived from the other, so the caller must
// give a matching pair.
void TCharacter::setAsCompleted(const QString &skillName, int level, qint64 points)
{
    try {
        TCharSheetProcessor processor(database(), &m_cfg);
        loadStoredSheet(processor, sheetFile);
        const TBaseSkill *base = database() ? database()->FindSkill(skillName.trimmed()) : nullptr;
        // A known skill takes the database's spelling. An unknown name is used as passed, with no
        // element added and no rank set.
        const QString sheetName = base ? base->name : skillName;
        if (base) {
            if (!processor.PathList().FindSkillBlock(base->name).found)
                addSkillElement(processor, *base);
            processor.SetSkillNumber(sheetName, QStringLiteral("rank"), base->rank);
        }
        processor.SetSkillNumber(sheetName, QStringLiteral("level"), level);
        processor.SetSkillNumber(sheetName, QStringLiteral("flag"), 7);
        processor.SetSkillNumber(sheetName, QStringLiteral("skillpoints"), points);
        const TSkill *old = skills.FindSkill(sheetName);
        // Taken before the reload, while the skill still holds its old points. With a total of
        // 100000, raising a skill from 8000 to 45000 gives 137000.
        const qint64 total = TotalSkillPoints() + points - (old ? old->skillPoints : 0);
        processor.SaveXML(sheetFile);
        sheetText = processor.GetXML();
        totalSkillPoints = total;
        ReloadSheetFiles();
    } catch (const SkwError &e) {
        throw SkwError(QStringLiteral("setAsCompleted [%1/%2] %3").arg(QString(), skillName, e.message()));
    }
}

void TCharacter::unTrain(const QString &skillName)
{
    // The refusal below is thrown inside this try, so it gets the same prefix as other errors. Its
    // null test matters: with nothing in training, an unknown skill would otherwise compare equal
    // and be refused.
    try {
        // The training skill is borrowed by the training state and the queue: freeing it would
        // leave them pointing at nothing.
        if (trainingSkill && trainingSkill == skills.FindSkill(skillName))
            throw SkwError(QStringLiteral("you can not change the properties for the currently training skill"));
        TCharSheetProcessor processor(database(), &m_cfg);
        loadStoredSheet(processor, sheetFile);
        processor.DeleteSkill(skillName);
        processor.SaveXML(sheetFile);
        sheetText = processor.GetXML();
        ReloadSheetFiles();
        // Removed from the set in memory after the reload, and the total is asked for only then,
        // so it is not taken while the skill is still there.
        skills.RemoveSkill(skillName);
        totalSkillPoints = TotalSkillPoints();
    } catch (const SkwError &e) {
        throw SkwError(QStringLiteral("unTrain [%1/%2] %3").arg(QString(), skillName, e.message()));
    }
}

// A missing file counts as done. Only the file is removed here; the training state in memory is
// not touched.
void TCharacter::DeleteTrainingFile()
{
    if (QFileInfo::exists(trainingFile))
        QFile::remove(trainingFile);
}
