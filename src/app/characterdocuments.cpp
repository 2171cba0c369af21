/*
 * Exports a character as XML and carries out offline skill edits. Each edit looks up the skill and
 * checks for refusals first, then hands its change to edit(), which pauses the training tick,
 * applies the change, refreshes the character and turns an exception into the text to show.
 */
#include "characterdocuments.h"

#include "controller.h"
#include "model/baseskill.h"
#include "model/character.h"
#include "util/errors.h"
#include "util/xmltext.h"

#include <QDir>
#include <QSaveFile>

CharacterDocuments::CharacterDocuments(Controller &controller) : m_controller(controller) {}

TExportRenderer CharacterDocuments::Renderer() const
{
    return TExportRenderer(m_controller.accounts(), m_controller.scripts(), m_controller.cfg());
}

QString CharacterDocuments::ExportCharacterXML(const TCharacter &character)
{
    const QString folder = m_controller.cfg().ExportDir();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("cannot create the export folder %1").arg(folder));
    const QString path = QDir(folder).absoluteFilePath(character.FileSafeName() + QStringLiteral(".xml"));
    const QByteArray bytes = Latin1WithReferences(character.CharacterXML());
    // The target is replaced only by commit(), so a failed export leaves an earlier file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return path;
}

QString CharacterDocuments::edit(TCharacter &character, const std::function<void()> &change)
{
    // The tick reads the training skill, which the refresh replaces.
    const bool ticking = m_controller.trainingTimer().isActive();
    // Pausing and resuming both depend on this first look, so a tick that was not running is not
    // started by an edit.
    if (ticking)
        m_controller.PauseTrainingTick(true);
    QString problem;
    try {
        change();
        // Inside the try, so a failed refresh is reported like a failed change. The exception
        // stops here, which lets the tick resume below. A change made before the failure is not
        // undone.
        character.RefreshCharacterInfo();
    } catch (const std::exception &e) {
        problem = QString::fromUtf8(e.what());
    }
    if (ticking)
        m_controller.PauseTrainingTick(false);
    return problem;
}

QString CharacterDocuments::StartTraining(TCharacter &character, const QString &skillName)
{
    const TBaseSkill *base = m_controller.skills().FindSkill(skillName.trimmed());
    if (!base)
        return QStringLiteral("unknown skill: %1").arg(skillName);
    // Tested before edit(), so a refusal neither pauses the tick nor refreshes the character.
    if (character.SkillLevel(base->name) == 5)
        return QString::fromLatin1(kLevel5);
    // The database's spelling of the name is passed on, not the typed one. Capturing by reference
    // is fine because edit() runs the change before it returns.
    return edit(character, [&] { character.StartManualTraining(base->name); });
}

QString CharacterDocuments::SetOffline(TCharacter &character, const QString &skillName, int level, qint64 points)
{
    const TBaseSkill *base = m_controller.skills().FindSkill(skillName.trimmed());
    if (!base)
        return QStringLiteral("unknown skill: %1").arg(skillName);
    // Compares pointers, not names, so it relies on the character's skills pointing into the same
    // database that FindSkill searches.
    if (character.trainingSkill && character.trainingSkill->baseSkill == base)
        return QString::fromLatin1(kTrainingSkill);
    return edit(character, [&] { character.setAsCompleted(base->name, level, points); });
}

QString CharacterDocuments::Untrain(TCharacter &character, const QString &skillName)
{
    const TBaseSkill *base = m_controller.skills().FindSkill(skillName.trimmed());
    if (!base)
        return QStringLiteral("unknown skill: %1").arg(skillName);
    // Refused here because the skill in training is the one the running tick reads.
    if (character.trainingSkill && character.trainingSkill->baseSkill == base)
        return QString::fromLatin1(kTrainingSkill);
    return edit(character, [&] { character.unTrain(base->name); });
}
