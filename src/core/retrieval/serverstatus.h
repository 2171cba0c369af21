#pragma once

#include "storage/serverlog.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TmsgObj;

// Game-server states as the run state, the history and the notification rules number them.
enum TServerState : int {
    kServerUp = 0,
    kServerTimeout = 1,   // never reported by a probe
    kServerDown = 2,      // the connection failed
    kServerException = 3, // connected, but the greeting could not be read
    kServerStarting = 4,
    kServerWaiting = 5,   // before the first result
};

// The status port's greeting is always this long.
inline constexpr int kGreetingSize = 35;

// What one probe reports: the state, players when up, seconds when starting (-1 if none), and for
// states 2 and 3 the error text, which ends in "# <network error number>".
struct TProbeResult {
    int status = kServerWaiting;
    int number = 0;
    QString error;
};

// State 4 when the greeting contains "Start", else 0 with the player count.
TProbeResult ReadGreeting(const QByteArray &greeting);

// What the main thread shows and keeps after a probe result.
struct TServerResult {
    int state = kServerWaiting; // run state serverState
    int number = 0;             // the probe's number, 39280 taken as 0; the history keeps it
    int players = 0;            // run state serverPlayers: the number when up, else 0
    QString statusText;         // run state serverStatusText: "up" when up, else displayText
    QString displayText;        // status bar server panel, tray icon hint, history line
};

// The display text of a state; `messages` gives the wording of a socket error (group "WINSOCK").
QString ServerDisplayText(int status, int number, const QString &error, const TmsgObj &messages);
// The result as shown; nothing is recorded.
TServerResult ServerResult(int status, int number, const QString &error, const TmsgObj &messages);
// The result handler's core: ServerResult, with the entry and its line appended to `history`.
TServerResult HandleServerResult(int status, int number, const QString &error, const TmsgObj &messages,
                                 TServerLog &history);

// The server graph plots this many positions: the last 1000 entries and one empty position after them.
inline constexpr int kServerGraphPositions = 1001;

struct TServerGraphPoint {
    int index = 0;      // entry index in the history
    bool empty = true;  // a position past the last entry
    TServerLogRecord record;
};

// The kServerGraphPositions positions of the graph, from entry max(0, count - 1000) onward.
QList<TServerGraphPoint> ServerGraphPoints(const QList<TServerLogRecord> &history);
