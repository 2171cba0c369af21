/*
 * Checks the message catalogue from three sides. Small catalogues written through TSecure into a
 * temporary folder are loaded into a TmsgObj, whose lookup and reload rules are then tested. A
 * table pins how errno values become the numbers the catalogue is keyed by. The last test loads
 * the built messages.bfs and looks up the numbers found in the text of socketerrors.h, so enum and
 * catalogue are held together.
 */
#include "storage/msgobj.h"

#include "retrieval/socketerrors.h"
#include "testsupport.h"
#include "util/errors.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

class MsgObjTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("messages.bfs")); }

    QTemporaryDir m_dir;
};

TEST_F(MsgObjTest, GetMsg_looksUpNameDotNumberWithoutCase)
{
    // The lines set traps for the lookup: a note that contains a whole matching key, a number that
    // is a prefix of the wanted one, and a second copy that must lose to the first. The wanted
    // text itself holds " = ", so the line may be split at its first equals sign only.
    TSecure().WriteFile(QStringLiteral("; notes never match: WINSOCK.10061=from a note\r\n"
                                       "WINSOCK.1006=too short a number\r\n"
                                       "winsock.10061=connection refused = no one listens\r\n"
                                       "WINSOCK.10061=second copy\r\n"
                                       "OTHER.10061=other group\r\n"
                                       "WINSOCK.-1=no number\r\n"),
                        path());
    TmsgObj messages;
    messages.Load(path());
    struct Case {
        const char *name;
        int number;
        const char *text;
    };
    const Case cases[] = {
        {"winsock", 10061, "connection refused = no one listens"},
        {"WinSock", 10061, "connection refused = no one listens"},
        {"other", 10061, "other group"},
        {"winsock", -1, "no number"},
        {"winsock", 10060, ""},
        {"", 10061, ""},
    };
    // An unknown number or an empty name yields an empty text, not an exception.
    for (const Case &c : cases)
        EXPECT_EQ(messages.GetMsg(QLatin1String(c.name), c.number), QString::fromUtf8(c.text)) << c.name << c.number;
}

TEST_F(MsgObjTest, Load_unreadableFileRaisesAndKeepsTheCatalogue)
{
    TSecure().WriteFile(QStringLiteral("WINSOCK.10061=refused\r\n"), path());
    TmsgObj messages;
    messages.Load(path());
    // The same object is reused on purpose: the failed Load must leave the entries of the first
    // one in place.
    EXPECT_THROW(messages.Load(m_dir.filePath(QStringLiteral("missing.bfs"))), EFileError);
    EXPECT_EQ(messages.GetMsg(QStringLiteral("winsock"), 10061), QStringLiteral("refused"));
}

TEST(SocketErrors, ErrnoValuesMapOntoTheCatalogueNumbers)
{
    // On Linux EAGAIN and EWOULDBLOCK are the same value, so their two rows must agree. Negative
    // and out-of-range values fall back to kUnexpectedNetworkError like unmapped ones.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {ECONNREFUSED, kWsaConnectionRefused},
        {ETIMEDOUT, kWsaTimedOut},
        {EHOSTUNREACH, kWsaHostUnreachable},
        {ENETUNREACH, kWsaNetworkUnreachable},
        {ECONNRESET, kWsaConnectionReset},
        {EPIPE, kWsaConnectionReset},
        {ECONNABORTED, kWsaConnectionAborted},
        {EADDRINUSE, kWsaAddressInUse},
        {EAGAIN, kWsaWouldBlock},
        {EWOULDBLOCK, kWsaWouldBlock},
        {ENODATA, kUnexpectedNetworkError}, // 61: must not become 10061
        {ENOENT, kUnexpectedNetworkError},
        {-5, kUnexpectedNetworkError},
        {100000, kUnexpectedNetworkError},
    };
    for (const auto &[err, expected] : cases)
        EXPECT_EQ(SocketErrorFromErrno(err), expected) << "errno " << err;
    EXPECT_EQ(int(kWsaConnectionRefused), 10061);
    EXPECT_EQ(int(kTlsHandshakeFailed), 10901);
}

QString shippedFile(const QString &name)
{
    // Starts from the running binary instead of the working directory, so the test can be launched
    // from anywhere. It relies on the Linux /proc link.
    const QString testsDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return testsDir + QStringLiteral("/../bin/data/") + name;
}

// Every number the network layer can report, read from the enum itself so a new one cannot be
// added without its text.
TEST(ShippedMessages, EverySocketErrorHasAText)
{
    const QString file = shippedFile(QStringLiteral("messages.bfs"));
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString() << " missing: build the skw_bfs_data target";
    TmsgObj messages;
    messages.Load(file);
    EXPECT_EQ(messages.GetMsg(QStringLiteral("winsock"), 10061),
              QStringLiteral("connection refused: the server is not accepting connections"));

    const QString header =
        QString::fromUtf8(readFileBytes(QStringLiteral(SKW_SOURCE_DIR "/src/core/retrieval/socketerrors.h")));
    // Matches explicit values from 10000 to 11999 with a comma directly behind, so "= 10061,"
    // yields 10061. An enumerator written differently is not picked up.
    static const QRegularExpression number(QStringLiteral("= (1[01]\\d{3}),"));
    int checked = 0;
    for (auto it = number.globalMatch(header); it.hasNext(); ++checked) {
        const int n = it.next().captured(1).toInt();
        EXPECT_FALSE(messages.GetMsg(QStringLiteral("WINSOCK"), n).isEmpty()) << "WINSOCK." << n;
    }
    // Without this floor, a pattern that matched nothing would let the loop pass without a single
    // lookup.
    EXPECT_GE(checked, 40);
}

} // namespace
