/*
 * Plays browser events into a SafeConnect object and checks what comes back: the status message,
 * the sid and the address to load next. Pages arrive as plain addresses and byte arrays, so no
 * browser is involved. The fixture gives the account list and SafeConnect the same configuration
 * and database, so a sheet stored through one can be looked up through the other. In the storing
 * test the order matters: a navigation supplies the sid, then the character sheet is saved, then
 * the training sheet.
 */
#include "safeconnect.h"

#include "retrieval/accounts.h"

#include "../core/model/characterworld.h"

namespace {

// Members are built in the order they are declared: accounts takes its configuration and database
// from world, and safe takes world.cfg and servers, so both have to come after them.
class SafeConnectTest : public ::testing::Test {
protected:
    SafeConnectTest()
    {
        // safe already exists when this body runs, yet its results must carry this address, so
        // SafeConnect has to read servers at the time of a call.
        servers.site = QStringLiteral("http://127.0.0.1:8081");
        safe.setAccounts(&accounts);
    }
    QUrl sheetAddress(qint32 id, bool training) const { return QUrl(CharacterXmlURL(servers, id, training, {})); }

    CharacterWorld world;
    TServerSettings servers;
    TAccounts accounts{world.cfg, world.database()};
    SafeConnect safe{world.cfg, servers};
};

TEST_F(SafeConnectTest, navigationFollowsTheSkillTreePages)
{
    safe.Started();
    EXPECT_EQ(safe.message(), QStringLiteral("please connect"));
    EXPECT_EQ(safe.EveInsider(), QUrl(QStringLiteral("http://127.0.0.1:8081/character/skilltree.asp")));
    EXPECT_EQ(safe.message(), QStringLiteral("please login"));
    safe.BeforeNavigation();
    EXPECT_EQ(safe.message(), QStringLiteral("(working)"));

    struct Case {
        const char *address;
        const char *message;
        int sid;
        const char *next;
    };
    // The rows run in order on one object, so each starts from the state the last one left. A sid
    // that is no number, or an address without one, puts sid() back to -1. An unreadable
    // characterID still leads to a sheet address, with -1 in it. The login page leads nowhere and
    // leaves the message of the row before.
    const Case cases[] = {
        {"http://127.0.0.1:8081/character/SkillTree.asp?sid=1234567", "select character (click on a portrait)", 1234567, ""},
        {"http://127.0.0.1:8081/character/skilltree.asp?sid=abc", "select character (click on a portrait)", -1, ""},
        {"http://127.0.0.1:8081/character/skilltree.asp?characterID=90000002", "getting character info..", -1,
         "/character/xml.asp?client=%1&characterID=90000002"},
        {"http://127.0.0.1:8081/character/skilltree.asp?characterID=x", "getting character info..", -1,
         "/character/xml.asp?client=%1&characterID=-1"},
        {"http://127.0.0.1:8081/login.asp", "getting character info..", -1, ""},
    };
    for (const Case &c : cases) {
        const QUrl next = safe.NavigationCompleted(QUrl(QString::fromLatin1(c.address)));
        EXPECT_EQ(safe.message(), QString::fromLatin1(c.message)) << c.address;
        EXPECT_EQ(safe.sid(), c.sid) << c.address;
        // An empty next in the table stands for an empty address; otherwise %1 takes the client
        // identifier, which is not fixed in the table.
        EXPECT_EQ(next.toString(), *c.next ? servers.site + QString::fromLatin1(c.next).arg(ClientIdentifier()) : QString())
            << c.address;
    }

    bool training = false;
    EXPECT_FALSE(safe.DocumentCompleted(QUrl(QStringLiteral("http://127.0.0.1:8081/character/skilltree.asp")), &training));
    EXPECT_TRUE(safe.DocumentCompleted(sheetAddress(1, true), &training));
    EXPECT_TRUE(training);
    EXPECT_EQ(safe.message(), QStringLiteral("saving training XML.."));
    // training still holds true from the call above, so a false here proves that the call writes
    // it for both kinds of sheet.
    EXPECT_TRUE(safe.DocumentCompleted(sheetAddress(1, false), &training));
    EXPECT_FALSE(training);
    EXPECT_EQ(safe.message(), QStringLiteral("saving XML.."));
}

TEST_F(SafeConnectTest, characterIdAndUnfolding)
{
    // The id is found without regard to case, with or without a parameter behind it, but it needs
    // an ampersand in front: directly after the question mark it gives -1, as does a value that is
    // no number.
    for (const auto &[address, id] : {std::pair{"x.asp?client=SW&characterID=123&m=t", 123},
                                      std::pair{"x.asp?a=1&CHARACTERID=123", 123}, std::pair{"x.asp?characterID=123", -1}, std::pair{"x.asp?a=1&characterid=x&m=t", -1},
                                      std::pair{"x.asp?client=SW", -1}})
        EXPECT_EQ(SafeConnect::CharacterIDOf(QString::fromLatin1(address)), id) << address;

    // The fold marks, the indentation and the blanks between tags go, while the line break stays.
    EXPECT_EQ(SafeConnect::Unfold("- <charactersheet>\n  - <characters>  </characters>"),
              "<charactersheet>\n<characters></characters>");
    // A source text keeps every byte, "- " inside names included.
    const QByteArray source = "<?xml version=\"1.0\"?>\n<a name=\"Vorn - Salvage  Works\"/>";
    EXPECT_EQ(SafeConnect::Unfold(source), source);
}

TEST_F(SafeConnectTest, unknownCharacterGoesToTheSidAccountAndDocumentsAreStored)
{
    // This navigation leaves sid 1234567 behind, which becomes the name of the account made for
    // the unknown character below.
    safe.NavigationCompleted(QUrl(QStringLiteral("http://127.0.0.1:8081/character/skilltree.asp?sid=1234567")));
    const QByteArray sheet = CharacterWorld::sheet("vorn.xml");
    SafeConnect::Saved saved = safe.SaveDocument(sheetAddress(90000002, false), sheet);
    EXPECT_EQ(saved.error, QString());
    EXPECT_EQ(saved.next, sheetAddress(90000002, true));
    EXPECT_TRUE(saved.information.isEmpty());

    TAccount *account = accounts.FindAccount(QStringLiteral("1234567"));
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->madeBySafeConnect);
    EXPECT_FALSE(account->enabled);
    EXPECT_TRUE(account->password.isEmpty());
    TCharacter *tor = accounts.FindCharacterByName(QStringLiteral("Tor Vorn"));
    ASSERT_NE(tor, nullptr);
    EXPECT_EQ(tor->characterID, 90000002);
    EXPECT_TRUE(tor->visible);
    // Stored (and stamped, as an update stores it) from the text the site sent.
    const QByteArray stored = readFileBytes(world.cfg.XMLDir() + QStringLiteral("90000002.xml"));
    EXPECT_TRUE(stored.contains("<character characterID=\"90000002\" name=\"Tor Vorn\""));
    EXPECT_TRUE(stored.contains("<corporationName>Vorn Salvage Works</corporationName>"));
    EXPECT_EQ(tor->isk, 250000);

    saved = safe.SaveDocument(sheetAddress(90000002, true), CharacterWorld::sheet("vorn.training.xml"));
    EXPECT_EQ(saved.error, QString());
    EXPECT_EQ(saved.information, QStringLiteral("saved XML for character Tor Vorn"));
    EXPECT_EQ(saved.next.toString(), QStringLiteral("http://127.0.0.1:8081/character/skilltree.asp?sid=1234567"));
    EXPECT_TRUE(QFile::exists(world.cfg.XMLDir() + QStringLiteral("90000002.training.xml")));
    EXPECT_EQ(accounts.count(), 1) << "the same character is found again, no second account";
    // Taking the flag also clears it, so a second look finds nothing stored.
    EXPECT_TRUE(safe.takeStored());
    EXPECT_FALSE(safe.stored());
}

TEST_F(SafeConnectTest, pagesThatNameNoCharacterAreNotStored)
{
    const QString file = world.cfg.XMLDir() + QStringLiteral("90000002.xml");
    // The address carries a usable id throughout, so it is the content alone that gets these pages
    // refused, the empty one included.
    for (const QByteArray &page : {QByteArray("<error>Not your Character</error>"), QByteArray("<html><body>login</body></html>"),
                                   QByteArray("plain text"), QByteArray()}) {
        const SafeConnect::Saved saved = safe.SaveDocument(sheetAddress(90000002, false), page);
        EXPECT_FALSE(saved.error.isEmpty()) << page.constData();
        EXPECT_TRUE(saved.next.isEmpty());
        EXPECT_FALSE(QFile::exists(file));
    }
    EXPECT_EQ(accounts.count(), 0);
    EXPECT_FALSE(safe.stored());
}

} // namespace
