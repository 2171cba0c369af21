#pragma once

#include "export/exportrenderer.h"

#include <QString>

#include <functional>

class Controller;
class TCharacter;

// The character's documents and offline edits as the windows and commands use them: the refusals
// the windows give, the pause of the training tick around a rebuild, the export folder. Holds no
// state of its own; made where it is needed.
class CharacterDocuments {
public:
    static constexpr const char *kLevel5 = "this skill has already been trained to level 5";
    static constexpr const char *kTrainingSkill = "you can not change the properties for the currently training skill";

    explicit CharacterDocuments(Controller &controller);

    // "Export Character as XML": the character XML in the export folder as name + ".xml"; returns
    // the file's path. Throws EFileError.
    QString ExportCharacterXML(const TCharacter &character);

    // Each returns the text to show when refused or failed, empty when done; the character has
    // been refreshed then.
    QString StartTraining(TCharacter &character, const QString &skillName);
    QString SetOffline(TCharacter &character, const QString &skillName, int level, qint64 points);
    QString Untrain(TCharacter &character, const QString &skillName);

    TExportRenderer Renderer() const;

private:
    QString edit(TCharacter &character, const std::function<void()> &change);

    Controller &m_controller;
};
