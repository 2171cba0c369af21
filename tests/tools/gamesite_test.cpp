// The simulated game site is a test peer for the download code: these tests pin what it answers,
// so that a failing download test points at the program, not at the peer.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimeZone>

#include <memory>

#include "gamesiteprocess.h"

namespace {

// One running skw-gamesite with the example data; stopped with SIGTERM when the test ends.
class GameSite : public GameSiteProcess {
public:
    // The extra switches go to the program's command line, as in --players 610 or --fault
    // drop,path=/motd.asp,count=1, so a test can start the site in the state it needs.
    explicit GameSite(const QStringList &extra = {})
        : GameSiteProcess(QStringLiteral(SKW_GAMESITE), QStringLiteral(SKW_GAMESITE_EXAMPLE), extra)
    {
    }
};

// What came back, kept in a form that tells failures apart: connected false means no connection,
// connected true with raw empty means the peer hung up without a byte, and status 0 means the
// bytes held no complete HTTP header.
struct Reply {
    bool connected = false;
    QByteArray raw;
    int status = 0;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        const int end = raw.indexOf("\r\n\r\n");
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. The colon belongs to the comparison, so Set-Cookie does not match a longer name
        // that starts the same way; the first match wins.
        for (const QByteArray &line : raw.left(end).split('\n'))
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// A bare HTTP/1.0 exchange, so that a dropped or empty answer is seen as it is.
Reply request(quint16 port, const QByteArray &method, const QByteArray &target, const QByteArray &cookie = {},
              const QByteArray &form = {})
{
    Reply reply;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // A failed connection returns the untouched Reply, so connected stays false.
    if (!socket.waitForConnected(5000))
        return reply;
    reply.connected = true;
    QByteArray text = method + ' ' + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!cookie.isEmpty())
        text += "Cookie: " + cookie + "\r\n";
    if (!form.isEmpty())
        text += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                QByteArray::number(form.size()) + "\r\n";
    socket.write(QByteArray(text + "\r\n" + form));
    socket.waitForBytesWritten(5000);
    // With HTTP/1.0 the answer ends when the server closes the connection, so the loop reads until
    // the disconnect and needs no Content-Length. A peer that stays silent for ten seconds ends it
    // as well.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        reply.raw += socket.readAll();
    // Bytes that arrived together with the disconnect are still in the buffer after the loop has
    // seen the state change.
    reply.raw += socket.readAll();
    const int end = reply.raw.indexOf("\r\n\r\n");
    if (reply.raw.startsWith("HTTP/1.") && end > 0) {
        // "HTTP/1.x " is nine characters, so the three digits of the status start at offset 9.
        reply.status = reply.raw.mid(9, 3).toInt();
        reply.body = reply.raw.mid(end + 4);
    }
    return reply;
}

// Cuts "NAME=ID; path=/" down to "NAME=ID", which can be sent back unchanged as a Cookie header.
QByteArray sessionCookie(const Reply &reply)
{
    const QByteArray set = reply.header("Set-Cookie");
    return set.left(set.indexOf(';'));
}

// Sends the complete form, Check and Login included, since the site refuses a login without them.
// User and password are not URL-encoded, so they must not contain characters such as & or %. A
// cookie comes back after a failed login too; use answer to tell the two apart.
QByteArray login(quint16 port, const QByteArray &user, const QByteArray &password, Reply *answer = nullptr)
{
    const Reply r = request(port, "POST", "/login.asp",
                            {}, "username=" + user + "&password=" + password + "&Check=OK&Login=login");
    if (answer)
        *answer = r;
    return sessionCookie(r);
}

// Must stay the same text as kLoginFormTag in gamesite.cpp.
const QByteArray kLoginForm = R"(<form name="LoginForm" method="post" action="/login.asp?">)";
// The client parameter has to be there: the site answers a logged-in request without it with
// "client missing".
const QByteArray kList = "/character/xml.asp?client=SW00169";

TEST(GameSite, loginListAndSheets_roundTrip)
{
    GameSite site;
    ASSERT_NE(site.httpPort, 0);
    Reply answer;
    const QByteArray cookie = login(site.httpPort, "pilot", "hunter2", &answer);
    ASSERT_FALSE(cookie.isEmpty());
    // The cookie alone proves nothing, because a failed login sets one too; the redirect is the
    // sign of success.
    EXPECT_EQ(answer.status, 302);

    const Reply list = request(site.httpPort, "GET", kList, cookie);
    EXPECT_EQ(list.status, 200);
    // The list is the first character's sheet with the others named after it.
    EXPECT_TRUE(list.body.contains(R"(<character name="Kaelen Vosk" characterID="90211436")"));
    EXPECT_TRUE(list.body.contains("<skills>"));
    EXPECT_TRUE(list.body.contains(R"(<character name="Irsa Tavonen" characterID="90211437" />)"));
    EXPECT_LT(list.body.indexOf("Kaelen Vosk"), list.body.indexOf("Irsa Tavonen"));

    const Reply sheet = request(site.httpPort, "GET", kList + "&characterID=90211437", cookie);
    EXPECT_TRUE(sheet.body.startsWith("<?xml version='1.0' encoding='ISO-8859-1'?>"));
    // Each \xe4 is one ISO-8859-1 byte. A conversion to UTF-8 on the way would turn it into two
    // bytes and fail here.
    EXPECT_TRUE(sheet.body.contains("<corporationName>Tavonen M\xe4kel\xe4 Logistics</corporationName>"));
    EXPECT_TRUE(sheet.body.contains(R"(timeLeftInCache="3600000")"));

    // Training times are GMT and written relative to now, so the example keeps training.
    const Reply training = request(site.httpPort, "GET", kList + "&characterID=90211436&m=t", cookie);
    const auto end = QRegularExpression(QStringLiteral("trainingEndTime=\"([^\"]+)\""))
                         .match(QString::fromLatin1(training.body));
    ASSERT_TRUE(end.hasMatch());
    QDateTime ends = QDateTime::fromString(end.captured(1), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // fromString yields a local time. setTimeZone keeps the clock reading and changes only its
    // zone, whereas a conversion would shift it by the local offset.
    ends.setTimeZone(QTimeZone::utc());
    EXPECT_GT(ends, QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(training.body.contains("<skills>"));

    // Sent without a cookie: portraits need no login.
    const Reply portrait = request(site.httpPort, "GET", "/serv.asp?s=64&c=90211436");
    EXPECT_EQ(portrait.header("Content-Type"), "image/jpeg");
    EXPECT_TRUE(portrait.body.startsWith("\xff\xd8\xff"));
    EXPECT_TRUE(portrait.body.endsWith("\xff\xd9"));

    EXPECT_TRUE(site.stop());
}

TEST(GameSite, refusals_matchTheSessionState)
{
    GameSite site;
    ASSERT_NE(site.httpPort, 0);

    Reply answer;
    const QByteArray failed = login(site.httpPort, "pilot", "wrong", &answer);
    EXPECT_TRUE(answer.body.contains(kLoginForm));
    // The failed login left a session without a user, and for that the list answers with the login
    // form, not with the XML error that a visitor without a session gets below.
    EXPECT_TRUE(request(site.httpPort, "GET", kList, failed).body.contains(kLoginForm));

    EXPECT_EQ(request(site.httpPort, "GET", kList).body, "<error>Access Denied</error>");

    // Without the form's hidden fields the login fails as a wrong password does.
    const Reply bare = request(site.httpPort, "POST", "/login.asp", {}, "username=pilot&password=hunter2");
    EXPECT_TRUE(request(site.httpPort, "GET", kList, sessionCookie(bare)).body.contains(kLoginForm));

    const QByteArray newbie = login(site.httpPort, "newbie", "letmein");
    // This account has no characters, so an ID that exists on the site is refused all the same.
    EXPECT_EQ(request(site.httpPort, "GET", kList + "&characterID=90211436", newbie).body,
              "<error>Not your Character</error>");
    EXPECT_TRUE(request(site.httpPort, "GET", "/character/skilltree.asp", newbie)
                    .body.toLower()
                    .contains("<h1>character info</h1>this account has no characters"));
}

// Reads the status port until it closes. refused is written only when the connection fails, and it
// tells a closed port from one that accepts and then sends nothing.
QByteArray probe(quint16 port, bool *refused = nullptr)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000)) {
        if (refused)
            *refused = socket.error() == QAbstractSocket::ConnectionRefusedError;
        return {};
    }
    QByteArray bytes;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        bytes += socket.readAll();
    return bytes + socket.readAll();
}

TEST(GameSite, statusPort_greetings)
{
    GameSite site({QStringLiteral("--players"), QStringLiteral("610")});
    ASSERT_NE(site.statusPort, 0);

    const QByteArray up = probe(site.statusPort);
    ASSERT_EQ(up.size(), 35);
    // 610 is sent as 100 and 2, since 100 + 255 * 2 = 610.
    EXPECT_EQ(quint8(up[19]) + 255 * quint8(up[20]), 610);
    EXPECT_FALSE(up.contains("Start"));

    // The control page answers after the port thread has taken over the new mode, so the probe can
    // follow without a pause.
    request(site.httpPort, "GET", "/_control?status=starting&seconds=120");
    const QByteArray starting = probe(site.statusPort);
    ASSERT_EQ(starting.size(), 35);
    const QByteArray afterStart = starting.mid(starting.indexOf("Start"));
    EXPECT_TRUE(afterStart.contains("(120 "));

    request(site.httpPort, "GET", "/_control?status=short&bytes=10");
    EXPECT_EQ(probe(site.statusPort).size(), 10);

    request(site.httpPort, "GET", "/_control?status=down");
    // An empty answer could also come from a connection accepted and dropped, so the refusal is
    // checked separately.
    bool refused = false;
    EXPECT_TRUE(probe(site.statusPort, &refused).isEmpty());
    EXPECT_TRUE(refused);

    request(site.httpPort, "GET", "/_control?status=up&players=39280");
    const QByteArray back = probe(site.statusPort);
    ASSERT_EQ(back.size(), 35);
    // 39280 is 10 + 255 * 154. The cast matters here: as a signed char, 154 would read as a
    // negative number.
    EXPECT_EQ(quint8(back[19]) + 255 * quint8(back[20]), 39280);
}

TEST(GameSite, faultSwitches_hitTheNextMatchingRequestsOnly)
{
    GameSite site({QStringLiteral("--fault"), QStringLiteral("drop,path=/motd.asp,count=1")});
    ASSERT_NE(site.httpPort, 0);

    const Reply dropped = request(site.httpPort, "GET", "/motd.asp?server=127.0.0.1");
    // Connected but without a byte: the drop hits after the connection is made.
    EXPECT_TRUE(dropped.connected);
    EXPECT_TRUE(dropped.raw.isEmpty());
    EXPECT_EQ(request(site.httpPort, "GET", "/motd.asp?server=127.0.0.1").status, 200);

    // Values of the control page are URL-encoded: "m%3Dt" is the text m=t.
    EXPECT_EQ(request(site.httpPort, "GET", "/_control?fault=delay&ms=400&query=m%3Dt&count=1").status, 200);
    const QByteArray cookie = login(site.httpPort, "pilot", "hunter2");
    // Neither the login nor this sheet request has m=t in its query, so the delay is still
    // waiting, as the next line confirms.
    EXPECT_EQ(request(site.httpPort, "GET", kList + "&characterID=90211437", cookie).status, 200);
    EXPECT_TRUE(request(site.httpPort, "GET", "/_control").body.contains("fault delay"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(request(site.httpPort, "GET", kList + "&characterID=90211437&m=t", cookie)
                    .body.contains("Irsa Tavonen"));
    EXPECT_GE(timer.elapsed(), 400);
    // With count=1 the fault is removed as soon as it has hit.
    EXPECT_FALSE(request(site.httpPort, "GET", "/_control").body.contains("fault delay"));

    request(site.httpPort, "GET", "/_control?fault=corrupt&byte=3&count=1");
    const QByteArray corrupt = request(site.httpPort, "GET", kList + "&characterID=90211437", cookie).body;
    EXPECT_TRUE(corrupt.contains('\x03'));

    EXPECT_EQ(request(site.httpPort, "GET", "/_control?fault=nonsense").status, 400);
    EXPECT_TRUE(site.stop());
}

} // namespace
