/*
 * Checks how dotted versions become single numbers, and how version files, news text and addresses
 * are read. A malformed version throws EVersionFormat, while an unreadable number in a version
 * file or news text becomes -1. Every call works on literals, so the tests share no state and need
 * no network.
 */
#include "retrieval/versioncheck.h"

#include "testsupport.h"

#include <gtest/gtest.h>

TEST(VersionCheck, weightsAndComparison)
{
    EXPECT_EQ(VersionWeight(QStringLiteral("0.0.17.0")), 4335);
    EXPECT_EQ(VersionWeight(QStringLiteral("0.0.16.9")), 4089);
    EXPECT_EQ(VersionWeight(QStringLiteral("1.2")), 16711680 + 2 * 65280);
    EXPECT_EQ(VersionWeight(QString()), 0);

    struct Case {
        const char *latest;
        const char *current;
        bool newer;
    };
    // 0.0.16 weighs 4080, less than 4089, so it is not newer than 0.0.16.9. Blanks around a
    // version are ignored.
    for (const Case &c : {Case{"0.0.17.0", "0.0.16.9", true}, Case{"1.0", "0.9.9.9", true},
                          Case{"", "0.0.16.9", false}, Case{"0.0.16.9", "0.0.16.9", false},
                          Case{"0.0.16", "0.0.16.9", false}, Case{" 0.0.17 ", "0.0.16.9", true}})
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.latest), QString::fromLatin1(c.current)), c.newer)
            << c.latest << " vs " << c.current;

    // The last entry is all digits but too large for 32 bits.
    for (const char *bad : {"1.x", "1..2", "1.2.3.4.5", "-1.0", "1.0b", "12345678901"}) {
        try {
            VersionWeight(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " was taken for a version";
        } catch (const EVersionFormat &e) {
            EXPECT_EQ(e.message(), QStringLiteral("invalid version format: ") + QString::fromLatin1(bad));
        }
    }
}

TEST(VersionCheck, versionFileNewsNumberAndAddresses)
{
    // Only the first equals sign splits a line, so the value a=b stays whole.
    const TVersionFile file = TVersionFile::Parse(
        "latestversion=0.0.17.0\r\nDescription = a=b \r\nno equals sign\r\nlocation=https://x.example/get\r\n"
        "skillsversion=21004\r\nskillsversion=soon\r\nskillsfile=http://x.example/skills.xml\r\nunknown=1\r\n");
    EXPECT_EQ(file.latestversion, QStringLiteral("0.0.17.0"));
    EXPECT_EQ(file.description, QStringLiteral("a=b"));
    EXPECT_EQ(file.location, QStringLiteral("https://x.example/get"));
    EXPECT_EQ(file.skillsversion, -1) << "the later line wins, and it is no number";
    EXPECT_EQ(file.skillsfile, QStringLiteral("http://x.example/skills.xml"));
    EXPECT_EQ(TVersionFile::Parse(QByteArray()).skillsversion, -1);

    struct News {
        const char *text;
        int version;
    };
    // The number ends at the next < or at the end of the text. An empty first tag gives -1; the 3
    // in the second is not tried.
    for (const News &n : {News{"<news><version>12</version></news>", 12}, News{"<version> 7 <x>", 7},
                          News{"<version>7", 7}, News{"<version>seven</version>", -1}, News{"no tag", -1},
                          News{"<version></version><version>3</version>", -1}})
        EXPECT_EQ(NewsVersion(n.text), n.version) << n.text;

    EXPECT_EQ(VersionQuery(QStringLiteral("0.0.16.9"), true, QString()), QStringLiteral("?version=0.0.16.9&start=true"));
    // Unencoded, the & would start another parameter.
    EXPECT_EQ(VersionQuery(QStringLiteral("0.0.16.9"), false, QStringLiteral("a b&c")),
              QStringLiteral("?version=0.0.16.9&source=a%20b%26c"));

    EXPECT_EQ(MakerHomePage(QStringLiteral("http://127.0.0.1:8081/skillwright/version.asp?x=1")),
              QStringLiteral("http://127.0.0.1:8081/"));
    EXPECT_EQ(MakerHomePage(QString()), QString());
    for (const char *web : {"http://x.example/a", "https://x.example"})
        EXPECT_TRUE(IsWebAddress(QString::fromLatin1(web))) << web;
    for (const char *other : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x.example/", "", "x.example/a"})
        EXPECT_FALSE(IsWebAddress(QString::fromLatin1(other))) << other;
}
