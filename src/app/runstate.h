#pragma once

#include "util/datetime.h"

#include <QPoint>
#include <QString>

// The controller's run state; start values are those of a freshly created main window.
struct TRunState {
    TDateTime lastSaveTime;
    TDateTime lastVersionCheck;
    bool newerVersionFound = false;
    TDateTime lastMotdTime;
    bool isMinimized = false;
    bool quitRequested = false;
    bool shutDownDone = false;
    int serverState = 5; // waiting for the first probe
    QString serverStatusText = QStringLiteral("unknown");
    int serverPlayers = 0;
    bool inTrayIcon = false;
    bool blinkOn = false;
    QPoint trayHoverPoint;
    int plannerDays = 5;
    // A one-shot command runs: nothing starts in the background that the command did not ask for.
    bool commandRun = false;
};
