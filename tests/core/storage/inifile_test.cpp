/*
 * Checks INI reading, writing and batched updates against real files in a temporary folder. A test
 * typically puts exact bytes on disk, works through a TIniFile handle, then compares the value
 * read or the whole file byte for byte, which also catches changes to lines that were not meant to
 * be touched. Handles of one path see each other's changes, and the update tests rely on this even
 * before anything reaches the disk. The failure tests lower a process limit, take away folder
 * rights or block the path, and the first two kinds must be undone before the test ends.
 */
#include "storage/inifile.h"

#include "testsupport.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// GoogleTest builds a new fixture object for each test, so tests get separate folders and cannot
// see each other's files.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("settings.dat")) const { return m_dir.filePath(name); }
    // Each call makes a new handle of the same path. The fixed number locale keeps the float tests
    // independent of the machine's settings.
    TIniFile ini() const { return TIniFile(path(), NumberLocale::c()); }
    void write(const QByteArray &bytes) const { writeFileBytes(path(), bytes); }
    QByteArray bytes() const { return readFileBytes(path()); }
    // The value a key line gives back once it stands in a file.
    QString readBack(const QByteArray &valuePart) const
    {
        // Replaces the whole file, so the key stands alone in it afterwards. The integer and
        // boolean tests call readBack just for this effect and ignore its result.
        write("[s]\nk=" + valuePart + "\n");
        // The default differs from the empty text, so a lost key cannot pass for an empty value.
        return ini().ReadString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("<default>"));
    }

    QTemporaryDir m_dir;
};

const QString kS = QStringLiteral("s");
const QString kK = QStringLiteral("k");

TEST_F(IniFileTest, MissingFile_readsDefaultsAndIsNotCreated)
{
    const TIniFile file = ini();
    EXPECT_EQ(file.ReadString(kS, kK), QString());
    EXPECT_EQ(file.ReadString(kS, kK, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(file.ReadInteger(kS, kK, 42), 42);
    EXPECT_TRUE(file.ReadBool(kS, kK, true));
    EXPECT_EQ(file.ReadFloat(kS, kK, 2.5), 2.5);
    EXPECT_TRUE(file.ReadSections().isEmpty());
    EXPECT_TRUE(file.ReadSectionValues(kS).isEmpty());
    EXPECT_FALSE(file.SectionExists(kS));
    // Deleting needs a non-const handle. Removing something from a missing file must not create
    // that file.
    TIniFile writable = ini();
    writable.DeleteKey(kS, kK);
    writable.EraseSection(kS);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniFileTest, NamesMatchWithoutCase_andTheFileKeepsItsSpelling)
{
    TIniFile file = ini();
    file.WriteString(QStringLiteral("Application"), QStringLiteral("UpdateMode"), QStringLiteral("smart"));
    EXPECT_EQ(file.ReadString(QStringLiteral("application"), QStringLiteral("updatemode")),
              QStringLiteral("smart"));
    // Both names differ in case from the stored ones. The write has to find the existing line and
    // change its value, not add a second section or key.
    file.WriteString(QStringLiteral("APPLICATION"), QStringLiteral("updatemode"), QStringLiteral("safe"));
    EXPECT_EQ(bytes(), QByteArray("[Application]\nUpdateMode=safe\n"));
}

TEST_F(IniFileTest, ReadString_stripsBlanksAndOneMatchingPairOfQuotes)
{
    struct Case {
        QByteArray raw;
        const char *expected;
    };
    // Only the outermost matching pair of quotes goes: ""x"" becomes "x" with one pair left, while
    // a lone quote or a mixed pair stays. Blanks inside the quotes survive because trimming
    // happens outside them. The value starts after the first equals sign, so a=b is kept whole,
    // and the \r case forms a CRLF line end with the \n that readBack adds.
    const Case cases[] = {
        {"  v  ", "v"},
        {"\tv\t", "v"},
        {"\"  a b \"", "  a b "},
        {"'x'", "x"},
        {"\"x'", "\"x'"},
        {"\"", "\""},
        {"\"\"", ""},
        {"\"\"x\"\"", "\"x\""},
        {"", ""},
        {"a=b", "a=b"},
        {"v\r", "v"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readBack(c.raw), QString::fromUtf8(c.expected)) << c.raw.constData();
    write("[s]\n  k  =  v\n");
    // The requested name is trimmed like the one in the file, so " K " finds "  k  ".
    EXPECT_EQ(ini().ReadString(kS, QStringLiteral(" K ")), QStringLiteral("v"));
}

TEST_F(IniFileTest, ReadString_cutsValuesTo2047Characters)
{
    // The lengths sit on both sides of the limit: 2047 comes back whole and 2048 loses one
    // character.
    for (int length : {2046, 2047, 2048, 5000}) {
        const QString value = readBack(QByteArray(length, 'x'));
        EXPECT_EQ(value.size(), std::min(length, 2047)) << length;
    }
    // A character outside the basic plane is never cut in half.
    const QByteArray wide = QByteArray(2046, 'x') + "\xF0\x9F\x98\x80" + "yy";
    // The emoji takes two UTF-16 units, at indexes 2046 and 2047. A cut after 2047 units would
    // keep just its first half, so the whole character is dropped and 2046 units remain.
    const QString value = readBack(wide);
    EXPECT_EQ(value.size(), 2046);
    EXPECT_FALSE(value.back().isHighSurrogate());
}

TEST_F(IniFileTest, ReadInteger_hexadecimalDecimalOrDefault)
{
    struct Case {
        QByteArray raw;
        int expected;
    };
    // Text that is not entirely an integer gives the default 7: "1.5" is not truncated to 1, and
    // "0x" has a prefix but no digits. Quotes are removed before parsing, so '5' still counts as a
    // number.
    const Case cases[] = {
        {"0x1F", 31}, {"$1F", 31}, {" -12 ", -12}, {"abc", 7}, {"", 7}, {"0x", 7}, {"1.5", 7}, {"'5'", 5},
    };
    for (const Case &c : cases) {
        readBack(c.raw);
        EXPECT_EQ(ini().ReadInteger(kS, kK, 7), c.expected) << c.raw.constData();
    }
}

TEST_F(IniFileTest, ReadBool_anyNonZeroIntegerIsTrue)
{
    struct Case {
        QByteArray raw;
        bool withFalseDefault, withTrueDefault;
    };
    // Each row is read with both defaults because words such as "true" and "yes" are not integers
    // and fall back to whichever default is passed. A real number gives the same answer for both.
    const Case cases[] = {
        {"2", true, true}, {"1", true, true}, {"0", false, false}, {"-1", true, true},
        {"yes", false, true}, {"true", false, true}, {"", false, true},
    };
    for (const Case &c : cases) {
        readBack(c.raw);
        EXPECT_EQ(ini().ReadBool(kS, kK, false), c.withFalseDefault) << c.raw.constData();
        EXPECT_EQ(ini().ReadBool(kS, kK, true), c.withTrueDefault) << c.raw.constData();
    }
}

TEST_F(IniFileTest, ReadFloat_emptyIsFailureAbsentIsDefaultRoundedToTwoDecimals)
{
    write("[s]\nempty=\ncomma=1,5\ndot=2.25\nword=abc\n");
    const TIniFile file = ini();
    // A key that is present but empty or unreadable gives kFloatFailure; the default is for an
    // absent key.
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("empty"), 3.0), kFloatFailure);
    // A decimal comma is accepted although the handle was made with the C number locale.
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("comma"), 3.0), 1.5);
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("dot"), 3.0), 2.25);
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("word"), 3.0), kFloatFailure);
    // The default passes through a text form with two decimals, so 1.239 comes back as 1.24 while
    // -0.5 is unchanged.
    EXPECT_DOUBLE_EQ(file.ReadFloat(kS, QStringLiteral("absent"), 1.239), 1.24);
    EXPECT_DOUBLE_EQ(file.ReadFloat(kS, QStringLiteral("absent"), -0.5), -0.5);
    // "#.##" turns 0 (and anything that rounds to it) into the empty text.
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("absent"), 0.0), kFloatFailure);
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("absent"), 0.001), kFloatFailure);
}

TEST_F(IniFileTest, WriteNumbers_readBackAndUseTheWrittenForms)
{
    TIniFile file = ini();
    file.WriteInteger(kS, QStringLiteral("neg"), -5);
    file.WriteBool(kS, QStringLiteral("yes"), true);
    file.WriteBool(kS, QStringLiteral("no"), false);
    file.WriteFloat(kS, QStringLiteral("third"), 1.0 / 3.0);
    file.WriteFloat(kS, QStringLiteral("zero"), 0.0);
    file.WriteFloat(kS, QStringLiteral("half"), -0.5);
    // Fractions are written without a leading zero and with up to 13 decimals here, but zero is
    // written as "0".
    EXPECT_EQ(bytes(), QByteArray("[s]\nneg=-5\nyes=1\nno=0\nthird=.3333333333333\nzero=0\nhalf=-.5\n"));
    EXPECT_EQ(file.ReadInteger(kS, QStringLiteral("neg"), 0), -5);
    EXPECT_TRUE(file.ReadBool(kS, QStringLiteral("yes"), false));
    EXPECT_FALSE(file.ReadBool(kS, QStringLiteral("no"), true));
    // Cutting one third to 13 decimals loses about 3.3e-14, which is inside the tolerance.
    EXPECT_NEAR(file.ReadFloat(kS, QStringLiteral("third"), 9), 1.0 / 3.0, 1e-13);
    // Because a written zero is the text "0" and not an empty value, it reads back as 0 instead of
    // kFloatFailure.
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("zero"), 9), 0.0);

    // This handle writes a decimal comma into the same file, and the handle with the C locale must
    // still read it as 1.5.
    TIniFile german(path(), NumberLocale{u',', u'.'});
    german.WriteFloat(kS, QStringLiteral("half"), 1.5);
    EXPECT_EQ(german.ReadString(kS, QStringLiteral("half")), QStringLiteral("1,5"));
    EXPECT_EQ(file.ReadFloat(kS, QStringLiteral("half"), 9), 1.5);
}

TEST_F(IniFileTest, Writes_keepEveryOtherLineAndTheOrder)
{
    write("; written by hand\n"
          "orphan=before any section\n"
          "[first]\n"
          "b=1\n"
          "junk line without equals\n"
          "a = 2\n"
          "\n"
          "[second]\n"
          "x=3\n"
          "[broken\n"
          "\xE9t\xE9=latin1\n");
    TIniFile file = ini();
    // Replacing "a = 2" keeps the file's spelling of the key but drops the blanks around the
    // equals sign, giving "a=20".
    file.WriteString(QStringLiteral("first"), QStringLiteral("A"), QStringLiteral("20"));
    // A new key goes after the last non-blank line of its section, so the empty line before
    // [second] still separates the two sections.
    file.WriteString(QStringLiteral("first"), QStringLiteral("c"), QStringLiteral("new"));
    file.WriteString(QStringLiteral("third"), QStringLiteral("z"), QStringLiteral("9"));
    // [third] already exists at the end of the file by now, so this key must be inserted before
    // it. "[broken" has no closing bracket and opens no section, which is why y=4 lands after the
    // line that follows it.
    file.WriteString(QStringLiteral("second"), QStringLiteral("y"), QStringLiteral("4"));
    EXPECT_EQ(bytes(), QByteArray("; written by hand\n"
                                  "orphan=before any section\n"
                                  "[first]\n"
                                  "b=1\n"
                                  "junk line without equals\n"
                                  "a=20\n"
                                  "c=new\n"
                                  "\n"
                                  "[second]\n"
                                  "x=3\n"
                                  "[broken\n"
                                  "\xE9t\xE9=latin1\n"
                                  "y=4\n"
                                  "[third]\n"
                                  "z=9\n"));
    EXPECT_EQ(file.ReadSections(),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    // Reading decodes the Latin-1 bytes to é, while the file keeps the original bytes. "[broken"
    // is left out because it has no equals sign.
    EXPECT_EQ(file.ReadSectionValues(QStringLiteral("second")),
              (QStringList{QStringLiteral("x=3"), QString::fromUtf8("\xC3\xA9t\xC3\xA9=latin1"),
                           QStringLiteral("y=4")}));
}

TEST_F(IniFileTest, Writes_keepCrLfLineEndsAndTheByteOrderMark)
{
    // The byte order mark stands directly before the first bracket and must not hide the section.
    // The added line has to take over the CRLF ending of the others.
    write("\xEF\xBB\xBF[s]\r\nk=1\r\n");
    TIniFile file = ini();
    EXPECT_EQ(file.ReadString(kS, kK), QStringLiteral("1"));
    file.WriteString(kS, QStringLiteral("k2"), QStringLiteral("2"));
    EXPECT_EQ(bytes(), QByteArray("\xEF\xBB\xBF[s]\r\nk=1\r\nk2=2\r\n"));
}

TEST_F(IniFileTest, LineBreaksInNamesAndValues_cannotAddLines)
{
    TIniFile file = ini();
    // Written as it stands, this value would open a section [t]. Each line break becomes a blank,
    // so the text stays on one line.
    file.WriteString(kS, kK, QStringLiteral("x\n[t]\ny=z"));
    EXPECT_EQ(file.ReadString(kS, kK), QStringLiteral("x [t] y=z"));
    EXPECT_EQ(file.ReadSections(), QStringList{kS});
}

TEST_F(IniFileTest, Duplicates_theFirstIsReadAndWrittenDeletesRemoveEveryCopy)
{
    // [s] and [S] are two blocks of one section name, and k and K are two copies of one key inside
    // the first block.
    write("[s]\nk=first\nK=second\n[other]\nk=o\n[S]\nk=third\nonly=later\n");
    TIniFile file = ini();
    EXPECT_EQ(file.ReadString(kS, kK), QStringLiteral("first"));
    // Reads stop at the first block of a section, so a key that stands only in the later block
    // gives the default.
    EXPECT_EQ(file.ReadString(kS, QStringLiteral("only"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(file.ReadSections(), (QStringList{kS, QStringLiteral("other")}));
    EXPECT_EQ(file.ReadSectionValues(kS), QStringList{QStringLiteral("k=first")});

    file.WriteString(kS, kK, QStringLiteral("new"));
    EXPECT_EQ(file.ReadString(kS, kK), QStringLiteral("new"));
    // Removes k and K from the first block. Were the second copy left behind, the next read would
    // return "second". The later [S] block keeps its own k.
    file.DeleteKey(kS, kK);
    EXPECT_EQ(file.ReadString(kS, kK, QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(bytes(), QByteArray("[s]\n[other]\nk=o\n[S]\nk=third\nonly=later\n"));

    // Unlike DeleteKey, erasing reaches each block with this name, whatever its case.
    file.EraseSection(kS);
    EXPECT_EQ(bytes(), QByteArray("[other]\nk=o\n"));
}

TEST_F(IniFileTest, SectionExists_needsAtLeastOneKey)
{
    // A comment and a line without an equals sign are not keys, but "k=" is one even with an empty
    // value.
    write("[empty]\n; comment\nnovalue\n[full]\nk=\n");
    EXPECT_FALSE(ini().SectionExists(QStringLiteral("empty")));
    EXPECT_TRUE(ini().SectionExists(QStringLiteral("FULL")));
}

TEST_F(IniFileTest, ReadSection_returnsOnlyTheNamesThatFitTheBuffer)
{
    QByteArray content = "[s]\n";
    // Padding the number to four digits makes the names equally long, so the number that fits can
    // be calculated exactly.
    for (int i = 0; i < 3000; ++i)
        content += "k" + QByteArray::number(i).rightJustified(4, '0') + "=v\n";
    write(content);
    // Each name takes 5 bytes and its zero byte: 2730 of them fit 16384 bytes with the final zero.
    const QStringList names = ini().ReadSection(kS);
    // 2730 names take 2730 * 6 = 16380 bytes, plus the final zero 16381. One more name would need
    // 16387. The assertion stops the test here because back() must not be called on an empty list.
    ASSERT_EQ(names.size(), 2730);
    EXPECT_EQ(names.back(), QStringLiteral("k2729"));
    EXPECT_EQ(ini().ReadSectionValues(kS).size(), 2730);
    // Reading single keys is not limited.
    EXPECT_EQ(ini().ReadString(kS, QStringLiteral("k2999")), QStringLiteral("v"));
}

TEST_F(IniFileTest, ChangeByAnotherWriter_isSeenByTheNextRead)
{
    write("[s]\nk=1\n");
    const TIniFile file = ini();
    EXPECT_EQ(file.ReadInteger(kS, kK, 0), 1);
    // The new content has the same length as the old, so a handle that compared file sizes alone
    // would miss the change.
    write("[s]\nk=2\n");
    EXPECT_EQ(file.ReadInteger(kS, kK, 0), 2);
    TIniFile(path()).WriteInteger(kS, kK, 3);
    EXPECT_EQ(file.ReadInteger(kS, kK, 0), 3);
}

TEST_F(IniFileTest, WritersOnSeveralThreads_loseNoValue)
{
    constexpr int kThreads = 4;
    constexpr int kKeys = 15;
    std::vector<std::thread> threads;
    // A write changes one key but has to preserve the rest of the shared file. If two writers
    // overlapped, the later one could put back a copy without the other's key, so a lost update
    // shows up below as the default -1.
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. kKeys is a
        // constant expression and needs no capture.
        threads.emplace_back([this, t] {
            TIniFile file(path(), NumberLocale::c());
            for (int k = 0; k < kKeys; ++k)
                file.WriteInteger(QStringLiteral("t%1").arg(t), QStringLiteral("k%1").arg(k), t * 100 + k);
        });
    }
    // The threads must be joined before the result is read, and also because destroying a joinable
    // std::thread ends the program.
    for (std::thread &thread : threads)
        thread.join();
    const TIniFile file = ini();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(file.ReadInteger(QStringLiteral("t%1").arg(t), QStringLiteral("k%1").arg(k), -1), t * 100 + k);
    }
}

// Lowers the largest file this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. Ignoring it first
        // makes the write fail with an error instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Lowers just the soft limit. The hard limit stays, so the destructor can raise the soft
        // one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler, so there is no moment with the low limit
        // and the deadly default action. Both settings cover the whole process, so the object's
        // scope is best kept short.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST_F(IniFileTest, RefusedWrite_throwsNamingTheFileAndLeavesTheOldFile)
{
    const QByteArray old = "[s]\nk=old\n";
    write(old);
    TIniFile file = ini();
    try {
        // Lives inside the try block, so the limit is already lifted when the handler and the
        // checks after it run. 4096 characters are well over the 1024 bytes allowed.
        const FileSizeLimit full(1024);
        file.WriteString(kS, kK, QString(4096, u'x'));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains(path())) << e.what();
    }
    EXPECT_EQ(bytes(), old);
    // Hidden files are listed too, so a temporary file left by the failed write would be noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.dat")});
}

TEST_F(IniFileTest, Update_reachesTheDiskOnceAtTheOutermostCommit)
{
    write("; kept\n[s]\nk=0\n[u]\nx=1\n");
    const QByteArray before = bytes();
    {
        TIniUpdate outer(ini());
        // Erasing and rewriting [s] within the update moves it: the old block before [u]
        // disappears and the new one is appended after it.
        outer.ini().EraseSection(kS);
        for (int i = 0; i < 3; ++i)
            outer.ini().WriteInteger(kS, QStringLiteral("k%1").arg(i), i);
        {
            TIniUpdate inner(ini()); // another handle of the same file joins the update
            inner.ini().WriteString(QStringLiteral("t"), kK, QStringLiteral("v"));
            inner.Commit();
        }
        EXPECT_EQ(bytes(), before);
        // A handle made just now already sees the pending value, so pending changes are shared
        // between handles of the path. The inner Commit above has not touched the disk.
        EXPECT_EQ(ini().ReadInteger(kS, QStringLiteral("k2"), -1), 2);
        outer.Commit();
    }
    EXPECT_EQ(bytes(), QByteArray("; kept\n[u]\nx=1\n[s]\nk0=0\nk1=1\nk2=2\n[t]\nk=v\n"));
}

TEST_F(IniFileTest, FailedCommit_keepsTheChangesPendingForTheNextCommit)
{
    write("[s]\nk=old\n");
    TIniFile file = ini();
    {
        TIniUpdate update(file);
        update.ini().WriteString(kS, kK, QStringLiteral("new"));
        // Declared after the update, so it is destroyed first and the limit is gone when the
        // update's destructor runs. Four bytes are too few for the new content.
        const FileSizeLimit full(4);
        EXPECT_THROW(update.Commit(), EFileError);
    }
    EXPECT_EQ(bytes(), QByteArray("[s]\nk=old\n"));
    EXPECT_EQ(file.ReadString(kS, kK), QStringLiteral("new"));
    // Someone else's copy does not wipe out what is still to be written.
    write("[s]\nk=theirs\n");
    EXPECT_EQ(file.ReadString(kS, kK), QStringLiteral("new"));
    // This plain write outside an update also carries the pending k=new to disk, replacing the
    // other writer's value.
    file.WriteString(QStringLiteral("t"), kK, QStringLiteral("v"));
    EXPECT_EQ(bytes(), QByteArray("[s]\nk=new\n[t]\nk=v\n"));
}

TEST_F(IniFileTest, WriteIntoReadOnlyFolder_throwsNamingTheFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QByteArray old = "[s]\nk=old\n";
    write(old);
    // The folder loses its write right but stays searchable, so the old file can still be read.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    TIniFile file = ini();
    try {
        file.WriteString(kS, kK, QStringLiteral("new"));
        // Records the failure without returning, unlike FAIL, so the folder rights are restored
        // below. Without that, the temporary folder could not be cleaned up.
        ADD_FAILURE() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains(path())) << e.what();
    }
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(bytes(), old);
}

TEST_F(IniFileTest, WriteWhereTheFileCannotBe_throws)
{
    // A folder occupies the file's place: writing throws and reading gives the default. The
    // refused value is not readable afterwards, unlike one from a failed update.
    QDir(m_dir.path()).mkdir(QStringLiteral("settings.dat"));
    TIniFile intoFolder = ini();
    EXPECT_THROW(intoFolder.WriteString(kS, kK, QStringLiteral("v")), EFileError);
    EXPECT_EQ(intoFolder.ReadString(kS, kK, QStringLiteral("d")), QStringLiteral("d"));

    // Here the parent is a plain file, so no folder can be made for the settings.
    writeFileBytes(path(QStringLiteral("plain")), "x");
    TIniFile underAFile(path(QStringLiteral("plain/settings.dat")));
    EXPECT_THROW(underAFile.WriteString(kS, kK, QStringLiteral("v")), EFileError);
}

TEST_F(IniFileTest, HostileFiles_giveDefaultsOrSensibleValues)
{
    QByteArray binary;
    // 7919 is odd, so its multiples run through all 256 byte values before repeating. The 4096
    // bytes therefore hold each value 16 times, zero bytes, line ends and brackets included, and
    // are the same on each run.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 7919) % 256);
    const QString d = QStringLiteral("<d>");
    struct Case {
        const char *name;
        QByteArray content;
        std::optional<QString> expected; // [s] k
    };
    // nullopt marks content whose value is not fixed; there the calls just have to return. The
    // zero-byte case gives its length, 10, because a plain literal would end at the zero. A lone
    // CR is no line end, so that whole file is one line and has no key k.
    const Case cases[] = {
        {"no equals signs", "[s]\nk\nkv\n", d},
        {"unterminated section", "[s\nk=1\n", d},
        {"key after an unterminated header stays in the section before", "[s]\n[t\nk=1\n", QStringLiteral("1")},
        {"empty key", "[s]\n=v\n", d},
        {"comment", "[s]\n;k=1\n", d},
        {"text after the bracket", "[s] trailing\nk=1\n", QStringLiteral("1")},
        {"blanks inside the brackets", "[ s ]\nk=1\n", QStringLiteral("1")},
        {"nul bytes", QByteArray("[s]\nk=a\0b\n", 10), QString::fromUtf8("a\0b", 3)},
        {"invalid utf-8 reads as latin-1", "[s]\nk=\xff\xfe\xc3\n", QString::fromUtf8("\xc3\xbf\xc3\xbe\xc3\x83")},
        {"binary", binary, d},
        {"binary inside the section", "[s]\n" + binary + "\nk=1\n", std::nullopt},
        {"only a byte order mark", "\xEF\xBB\xBF", d},
        {"no final line end", "[s]\nk=1", QStringLiteral("1")},
        {"mixed line ends", "[s]\r\nj=0\nk=1\r\n", QStringLiteral("1")},
        {"CR only", "[s]\rk=1\r", d},
        {"huge value", "[s]\nk=" + QByteArray(10 * 1024 * 1024, 'v') + "\n", QString(2047, u'v')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.content);
        TIniFile file = ini();
        const QString value = file.ReadString(kS, kK, d);
        if (c.expected) {
            EXPECT_EQ(value, *c.expected);
        }
        // The results are ignored on purpose: these calls must get through the content without
        // throwing.
        file.ReadSections();
        file.ReadSectionValues(kS);
        file.ReadInteger(kS, kK, 0);
        file.ReadFloat(kS, kK, 1);
        file.WriteString(QStringLiteral("new"), QStringLiteral("key"), QStringLiteral("v"));
        EXPECT_EQ(file.ReadString(QStringLiteral("new"), QStringLiteral("key")), QStringLiteral("v"));
        // The lines nobody wrote are still there, byte for byte.
        EXPECT_TRUE(bytes().startsWith(c.content));
    }
}

} // namespace
