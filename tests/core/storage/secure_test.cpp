/*
 * Checks the TSecure text cipher at each of its layers: raw RC4 bytes, the Base64 text made from
 * them, the group-wise Base64 decoder, and files holding one enciphered line. Fixed expected
 * values pin the output byte for byte, so data files written earlier stay readable, while round
 * trips and noise cover input that has no listed answer. The default passphrase is static state
 * shared by the whole process, so a test that changes it has to put it back. The file tests use
 * the fixture's temporary folder; the others touch no disk.
 */
#include "storage/secure.h"

#include "testsupport.h"
#include "util/errors.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Expected values below come from an independent implementation (Python: hashlib.sha1, a textbook
// RC4, base64.b64encode), not from this code.
const QString kDefault = QStringLiteral("Amber Otter Quilts; ten lanterns hum beneath moss 1987zq");

class SecureTest : public ::testing::Test {
protected:
    // Gives a name inside the temporary folder without creating the file, so a test can also use
    // it for a file that must be missing.
    QString path(const QString &name = QStringLiteral("data.bfs")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST(Secure, Rc4_matchesPublishedVectors)
{
    struct Case {
        const char *key;
        const char *plain;
        const char *cipherHex;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    // toHex() yields lower case, hence toUpper() before comparing with the listed capitals.
    for (const Case &c : cases)
        EXPECT_EQ(TSecure::Rc4(c.key, c.plain).toHex().toUpper(), QByteArray(c.cipherHex)) << c.key;
}

TEST(Secure, Encipher_defaultPassphraseGivesKnownLines)
{
    struct Case {
        const char *plain;
        const char *enciphered;
    };
    const Case cases[] = {
        {"Hello, Skillwright!", "3C4w52R0oBH7Q2AA+Gx6nww3YA=="},
        {"#:identifier\r\napplicationversion=0.0.16\r\n", "t3E172429Cv2Q2keghRyiBQvKPf2WBTAQHC8xqfpTC7Cr0z8M08D+7M="},
        // Enciphered as UTF-8 bytes.
        {"Ærø – naïve ✓", "V80uSLN4YsIDCmINTLFlnUSh3Qc="},
    };
    // The enciphered values hold for this passphrase alone, so a different default ends the test
    // here instead of failing each case with a confusing mismatch.
    ASSERT_EQ(TSecure::DefaultPassphrase(), kDefault);
    const TSecure cipher;
    for (const Case &c : cases) {
        const QString plain = QString::fromUtf8(c.plain);
        // The length follows from the bytes, not the characters: the 19 ASCII bytes of the first
        // case fill six groups of three plus one byte, giving 28 characters ending in "==". The 13
        // characters of the last case are 20 UTF-8 bytes, which end in a single "=".
        EXPECT_EQ(cipher.Encipher(plain), QLatin1String(c.enciphered)) << c.plain;
        EXPECT_EQ(cipher.Decipher(QLatin1String(c.enciphered)), plain) << c.plain;
    }
}

TEST(Secure, OtherPassphrase_givesOtherBytesAndCannotReadTheDefault)
{
    const TSecure other(QStringLiteral("another passphrase"));
    EXPECT_EQ(other.Encipher(QStringLiteral("secret")), QStringLiteral("IHMF/Ivn"));
    const QString byDefault = TSecure().Encipher(QStringLiteral("secret"));
    EXPECT_NE(byDefault, QStringLiteral("IHMF/Ivn"));
    // A wrong passphrase is not reported: Decipher returns some other text, so a caller cannot
    // tell from an error that the key was wrong.
    EXPECT_NE(other.Decipher(byDefault), QStringLiteral("secret"));
}

TEST(Secure, SetDefaultPassphrase_changesWhatNewInstancesUse)
{
    TSecure::SetDefaultPassphrase(QStringLiteral("another passphrase"));
    const QString changed = TSecure().Encipher(QStringLiteral("secret"));
    // The result is kept and the default restored before the first check, so the tests that follow
    // in this process see the usual passphrase whatever the checks say.
    TSecure::SetDefaultPassphrase(kDefault);
    EXPECT_EQ(changed, QStringLiteral("IHMF/Ivn"));
    EXPECT_EQ(TSecure().Encipher(QStringLiteral("secret")), TSecure(kDefault).Encipher(QStringLiteral("secret")));
}

TEST(Secure, RoundTrip_anyTextComesBackAndEveryCallStartsTheKeystreamAfresh)
{
    QString longText;
    // Comes to about 70,000 bytes, far beyond the 256 steps after which RC4's index wraps round.
    for (int i = 0; i < 2000; ++i)
        longText += QStringLiteral("line %1 with ümlauts and \t tabs\r\n").arg(i);
    // Each text aims at one hazard: line breaks, "=" in the plain text, a NUL that would end a C
    // string, and characters of three and four UTF-8 bytes.
    const QString texts[] = {
        QStringLiteral("a"),
        QStringLiteral("two\r\nlines\r\n"),
        QStringLiteral("=== padding-looking text ==="),
        QString(QChar(0)) + QStringLiteral("nul inside"),
        QString::fromUtf8("日本語 and emoji 🚀"),
        longText,
    };
    const TSecure cipher;
    for (const QString &text : texts) {
        const QString first = cipher.Encipher(text);
        EXPECT_EQ(cipher.Decipher(first), text) << text.left(40).toStdString();
        // The same object has already enciphered and deciphered by now. A keystream that ran on
        // between calls would give different characters here.
        EXPECT_EQ(cipher.Encipher(text), first) << text.left(40).toStdString();
    }
}

TEST(Secure, EmptyText_givesEmptyTextBothWays)
{
    const TSecure cipher;
    EXPECT_TRUE(cipher.Encipher(QString()).isEmpty());
    EXPECT_TRUE(cipher.Decipher(QString()).isEmpty());
}

TEST(Secure, DecodeBase64Groups_followsTheFourCharacterGroups)
{
    struct Case {
        const char *text;
        QByteArray bytes;
    };
    // Worked example for the inner line break: QUJD gives ABC, then CR, LF, Q, U count as 0, 0,
    // 16, 20 and give 00 04 14, and the remaining JD is a short group and is dropped. Results
    // containing NUL bytes need an explicit length, as the plain conversion from a C string would
    // stop at the first one.
    const Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QQ=x", "A"},               // third "=" decides, whatever follows
        {"QUJDRA", "ABC"},           // a trailing short group is ignored
        {"QUJD\r\n", "ABC"},         // the line break of a file falls into the ignored group
        {"QUJD\r\nQUJD", QByteArray("ABC\x00\x04\x14", 6)}, // ...one inside shifts the grouping
        {"Q!==", "@"},               // a character outside the alphabet counts as 0
        {"A=BC", QByteArray("\x00\x00\x42", 3)},
        {"QUJDQUJD", "ABCABC"},
        {"QQ==QUJD", "AABC"},        // padding does not end the text
        {"", ""},
        {"abc", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSecure::DecodeBase64Groups(QString::fromLatin1(c.text)), c.bytes) << c.text;
    // Characters beyond Latin-1 count as 0 as well: 0, 0, 0, 16 gives 00 00 10.
    EXPECT_EQ(TSecure::DecodeBase64Groups(QString::fromUtf8("ÄÖ€Q")), QByteArray("\x00\x00\x10", 3));
}

TEST(Secure, Decipher_noiseNeverFails)
{
    // The fixed seed repeats the same 500 texts on each run, so a failure can be reproduced.
    QRandomGenerator random(20240131);
    const TSecure cipher;
    for (int n = 0; n < 500; ++n) {
        QString noise;
        // The upper bound is exclusive: lengths run from 0 to 63, which includes the empty text.
        const int length = random.bounded(0, 64);
        for (int i = 0; i < length; ++i)
            noise += QChar(char16_t(random.bounded(1, 0x3000)));
        (void)cipher.Decipher(noise);
    }
    SUCCEED();
}

TEST_F(SecureTest, WriteFile_writesOneBase64LineEndingInCrLf)
{
    const TSecure cipher;
    cipher.WriteFile(QStringLiteral("Hello, Skillwright!"), path());
    EXPECT_EQ(readFileBytes(path()), QByteArray("3C4w52R0oBH7Q2AA+Gx6nww3YA==\r\n"));
    EXPECT_EQ(cipher.ReadFile(path()), QStringLiteral("Hello, Skillwright!"));
}

TEST_F(SecureTest, WriteFile_emptyTextLeavesAnEmptyFileThatReadsEmpty)
{
    const TSecure cipher;
    // Old contents make sure the file is really emptied, not just left unwritten.
    writeFileBytes(path(), "old contents\r\n");
    cipher.WriteFile(QString(), path());
    EXPECT_TRUE(readFileBytes(path()).isEmpty());
    EXPECT_TRUE(cipher.ReadFile(path()).isEmpty());
}

TEST_F(SecureTest, ReadFile_toleratesAMissingOrBareLineEnd)
{
    const TSecure cipher;
    // The line has 28 characters, exactly seven groups, so a stray line end can only start an
    // eighth group that stays short.
    for (const QByteArray &end : {QByteArray(), QByteArray("\n"), QByteArray("\r")}) {
        writeFileBytes(path(), "3C4w52R0oBH7Q2AA+Gx6nww3YA==" + end);
        EXPECT_EQ(cipher.ReadFile(path()), QStringLiteral("Hello, Skillwright!")) << end.toHex().constData();
    }
}

TEST_F(SecureTest, ReadFile_base64WrappedOverTwoLinesDoesNotDecipher)
{
    const TSecure cipher;
    const QString text = QStringLiteral("a text long enough that a mailer would wrap its Base64 line, "
                                        "as it runs well past seventy-six characters when enciphered");
    const QByteArray line = cipher.Encipher(text).toLatin1();
    ASSERT_GT(line.size(), 80);
    // 76 cuts between two groups, 30 and 31 cut inside one. Either way the two extra characters
    // shift the grouping of all that follows.
    for (const int at : {76, 30, 31}) {
        writeFileBytes(path(), line.left(at) + "\r\n" + line.mid(at) + "\r\n");
        EXPECT_NE(cipher.ReadFile(path()), text) << "wrapped at " << at;
    }
}

TEST_F(SecureTest, ReadFile_truncatedFileStartsWithTheTextOfItsWholeGroups)
{
    const TSecure cipher;
    const QString text = QStringLiteral("0123456789abcdefghij");
    const QByteArray line = cipher.Encipher(text).toLatin1();
    for (int cut = 0; cut <= line.size(); ++cut) {
        writeFileBytes(path(), line.left(cut));
        const QString read = cipher.ReadFile(path());
        // Where the added line break completes a group, meaningless bytes follow the prefix.
        const qsizetype whole = cut / 4 * 3;
        // ASCII text makes one byte one character. A cut at 10 leaves two whole groups and so six
        // characters, "012345"; at 28 the formula gives 21, and left() simply returns all 20.
        EXPECT_EQ(read.left(whole), text.left(whole)) << "cut at " << cut;
    }
}

TEST_F(SecureTest, FileErrors_nameTheFile)
{
    const TSecure cipher;
    const QString missing = path(QStringLiteral("missing.bfs"));
    try {
        (void)cipher.ReadFile(missing);
        ADD_FAILURE() << "read of a missing file did not throw";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.what();
    }
    // A missing parent folder makes the write fail for every user, whereas file permissions would
    // not stop root.
    const QString unwritable = path(QStringLiteral("no-such-folder/data.bfs"));
    try {
        cipher.WriteFile(QStringLiteral("x"), unwritable);
        ADD_FAILURE() << "write into a missing folder did not throw";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains(unwritable)) << e.what();
    }
}

} // namespace
