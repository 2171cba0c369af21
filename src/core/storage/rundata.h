#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TLogger;
class TTextLog;

// A character's last downloaded texts, as the character-sheet processor saves them.
struct TRunDataCharacter {
    qint64 characterID = 0;
    QByteArray sheetXml;
    QByteArray trainingXml;
};

// What the snapshot takes from the rest of the program. Any member may be left empty.
struct TRunDataHooks {
    // Every account's characters.
    std::function<QList<TRunDataCharacter>()> characters;
    // Writes the settings copy to the given path: the settings in their incident form (no secrets, no
    // mail or proxy section) and the accounts' incident save, putting SettingsFile back afterwards.
    std::function<void(const QString &settingsFile)> saveSettingsCopy;
    const TLogger *logger = nullptr;
    const TTextLog *appLog = nullptr;
    const TTextLog *connectionLog = nullptr;
};

// The run-data snapshot: replaces what `folder` (created when missing) holds with each character's
// "<id>.xml" and "<id>.training.xml", "settings.dat", "error.log", "application.log",
// "connection.log", a copy of every recorded exception report still on disk and "OSinfo.txt".
// Returns the full path of every file then in the folder. A step that fails does not stop the later ones:
// what could not be written is described in `failures` (one text each). Throws EFileError only when the
// folder cannot be made, since then nothing can be written.
QStringList WriteRunData(const QString &folder, const TRunDataHooks &hooks, QStringList *failures = nullptr);
