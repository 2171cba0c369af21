/*
 * Turns the status port's greeting into a state and a number, and these into display texts, a
 * history entry and graph positions. ReadGreeting gives the probe result; HandleServerResult
 * passes it through ServerResult and ServerDisplayText and appends it to the caller's history,
 * whose newest records ServerGraphPoints lays out. Nothing is kept here between calls.
 */
#include "retrieval/serverstatus.h"

#include "storage/msgobj.h"
#include "util/strings.h"

namespace {

// The server sends this count while it has no real one; it is taken as nobody on line.
constexpr int kNoPlayerCount = 39280;

// One fewer than the positions, 1001 - 1 = 1000, so the last position stays empty even when the
// history is long.
constexpr int kGraphEntries = kServerGraphPositions - 1;

// "Start ... (120 sec)": the characters after the first "(" that follows "Start", up to the next blank.
int startingSeconds(const QByteArray &greeting)
{
    // "Starting (120 sec)" becomes "ing (120 sec)", then "120 sec)", then "120".
    QByteArray rest = greeting.mid(greeting.indexOf("Start") + 5);
    rest = rest.mid(rest.indexOf('(') + 1); // no bracket: the text right after "Start"
    const qsizetype blank = rest.indexOf(' ');
    int seconds = -1;
    if (!ReadInteger(QString::fromLatin1(blank < 0 ? rest : rest.left(blank)), &seconds))
        return -1;
    return seconds;
}

} // namespace

TProbeResult ReadGreeting(const QByteArray &greeting)
{
    if (greeting.contains("Start"))
        return {kServerStarting, startingSeconds(greeting), {}};
    // The server's own encoding: the high byte counts 255, not 256.
    const auto byteAt = [&](int i) { return i < greeting.size() ? static_cast<unsigned char>(greeting[i]) : 0; };
    // Bytes 10 and 154 give 10 + 255 * 154 = 39280, the count ServerResult turns into 0. Bytes
    // past the end of a short greeting count as 0.
    return {kServerUp, byteAt(19) + 255 * byteAt(20), {}};
}

QString ServerDisplayText(int status, int number, const QString &error, const TmsgObj &messages)
{
    switch (status) {
    case kServerUp:
        return QString::number(number);
    case kServerTimeout:
        return QStringLiteral("timeout");
    case kServerDown:
        return QStringLiteral("server down");
    case kServerException:
        return QStringLiteral("exception: %1").arg(messages.GetMsg(QStringLiteral("WINSOCK"), SocketErrorNumber(error)));
    case kServerStarting:
        return number < 0 ? QStringLiteral("starting") : QStringLiteral("starting (%1 sec)").arg(number);
    case kServerWaiting:
        return QStringLiteral("waiting for live data");
    default:
        return {};
    }
}

TServerResult ServerResult(int status, int number, const QString &error, const TmsgObj &messages)
{
    // Replaced before the texts are built, so the number, the display text and the history agree.
    if (number == kNoPlayerCount)
        number = 0;
    TServerResult result;
    result.state = status;
    result.number = number;
    result.displayText = ServerDisplayText(status, number, error, messages);
    // While the server is starting, number holds seconds, and 120 seconds must not be shown as 120
    // players.
    result.players = status == kServerUp ? number : 0;
    result.statusText = status == kServerUp ? QStringLiteral("up") : result.displayText;
    return result;
}

TServerResult HandleServerResult(int status, int number, const QString &error, const TmsgObj &messages,
                                 TServerLog &history)
{
    TServerResult result = ServerResult(status, number, error, messages);
    history.Add(status, result.number, result.displayText);
    return result;
}

QList<TServerGraphPoint> ServerGraphPoints(const QList<TServerLogRecord> &history)
{
    // With 1500 entries first is 500 and position 1500 is the empty one; with 3 entries first is 0
    // and positions 3 to 1000 are empty.
    const int first = std::max<int>(0, int(history.size()) - kGraphEntries);
    QList<TServerGraphPoint> points;
    points.reserve(kServerGraphPositions);
    for (int index = first; index < first + kServerGraphPositions; ++index) {
        TServerGraphPoint point;
        point.index = index;
        if (index < history.size()) {
            point.empty = false;
            point.record = history[index];
        }
        points.append(point);
    }
    return points;
}
