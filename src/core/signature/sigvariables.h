#pragma once

#include <QHash>
#include <QString>

#include <functional>

class TCharacter;

// What the game server reported to a signature: status text and players online.
struct TSigServerState {
    QString status;
    int count = 0;
};

// The character's values a signature can show, taken on the thread that owns the character, so
// that a render may run on another thread.
struct TSigCharacterFacts {
    QString name, corporation, gender, race, bloodline;
    qint64 skillPoints = 0;
    qint64 skillCount = 0;
    qint64 countAtLevel[6] = {};
    qint64 isk = 0;
    bool training = false;
    QString trainingName;
    qint64 secondsLeft = 0;
    int toLevel = 0;
    qint64 trainingPoints = 0;
    qint64 targetPoints = 0;
    qint64 pointsPerHour = 0;
    int percentDone = 0;
    // Keys lower-cased and trimmed.
    QHash<QString, qint64> categoryPoints, categoryCount, skillPointsOf, skillLevelOf;

    static TSigCharacterFacts Of(const TCharacter &character);
};

// The character variables of a signature line ("%NAME%", "%SP%", "%catSP(Gunnery)%", ...),
// replaced in their fixed order, letters compared without case. Without a character the text is
// left alone. `probe` is asked (once) only when the text names the server status or count and the
// run is live; otherwise "status here" and 9999 stand in.
QString ReplaceCharacterVariables(const QString &text, const TSigCharacterFacts *character, bool live,
                                  const std::function<TSigServerState()> &probe);

// "###,###,###": thousands separated, nothing for 0.
QString SigNumber(qint64 value);
