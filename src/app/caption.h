#pragma once

#include <QList>
#include <QString>

class TCharacter;
class TCFG;
class TAccounts;

// Seconds left of the character's skill in training: -1 when it trains nothing.
qint64 TrainingSecondsLeft(const TCharacter &c);
// Whether any character of the character's account is training (for "none" / "Not Training!").
bool AccountTraining(const TCharacter &c);

// Whether every account has a character whose skill is in training (the training tray icon is green).
bool EveryAccountTraining(const TAccounts &accounts);

// The window caption: the training summary of the visible characters when `TTinCaption` is set, else
// "Skillwright - v<version> (beta)".
QString BuildCaption(const QList<TCharacter *> &characters, const TCFG &cfg);

// The tray bubble's rich text: the "notifyRTFmain" template with its rows and tab stop filled in.
QString BuildBubbleText(const QList<TCharacter *> &characters, const TCFG &cfg, const QString &templateText);
