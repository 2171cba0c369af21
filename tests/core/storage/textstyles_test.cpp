/*
 * Checks TTextStyle, an ordered list of named text styles stored one per line as
 * name=background#size#colour, four 0/1 flags and the font name, separated by "#". The tests cover
 * the exact file format, the fallback for each damaged field, and the adding of built-in styles
 * around those the user already has. Names are looked up without regard to case, and the order of
 * the list is kept through saving and loading.
 */
#include "storage/textstyles.h"

#include "util/errors.h"

#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TextStylesTest : public ::testing::Test {
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("styles.dat")); }

    QTemporaryDir m_dir;
    TTextStyle m_styles;
};

TEST_F(TextStylesTest, SaveAndLoad_giveTheSameStylesInTheSameOrder)
{
    m_styles.Put(
        {QStringLiteral("Zeta"), 16768443, 9, 255, true, false, true, false, QStringLiteral("DejaVu Sans")});
    // "#" also separates the fields, so a font name may contain it only because it is the last
    // one. The "%1" would be altered if the line were put together by chained arg() calls.
    m_styles.Put({QStringLiteral("alpha %1"), 0, 10, -2147483640, false, true, false, true,
                  QStringLiteral("Sharp #1")});
    m_styles.SaveToFile(file());
    EXPECT_EQ(readFileBytes(file()), QByteArray("Zeta=16768443#9#255#1#0#1#0#DejaVu Sans\n"
                                                "alpha %1=0#10#-2147483640#0#1#0#1#Sharp #1\n"));

    TTextStyle loaded;
    loaded.LoadFromFile(file());
    ASSERT_EQ(loaded.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TStyleItem &a = m_styles.items()[i];
        const TStyleItem &b = loaded.items()[i];
        // std::tie compares all nine fields at once, so a new field of TStyleItem has to be added
        // on both sides to be checked.
        EXPECT_EQ(std::tie(a.name, a.background, a.size, a.colour, a.bold, a.italic, a.underline, a.strikeout,
                           a.fontName),
                  std::tie(b.name, b.background, b.size, b.colour, b.bold, b.italic, b.underline, b.strikeout,
                           b.fontName));
    }
    ASSERT_NE(loaded.Find(QStringLiteral("zeta")), nullptr);
    EXPECT_EQ(loaded.Find(QStringLiteral("ZETA"))->size, 9);
}

TEST_F(TextStylesTest, BrokenLines_takeTheFallbacksAndNeverStopTheRead)
{
    struct Case {
        const char *line;
        int background, size, colour;
        bool bold, italic, underline, strikeout;
        const char *fontName;
    };
    // Fallbacks are 16777215, 8 and 0 for the numbers, false for the flags and an empty font name.
    // Numbers may have spaces around them and be written in hex with $ or 0x: $FF is 255, 0x10 is
    // 16. A number too large for an int counts as broken. A flag is true for exactly "1", so "1 "
    // and "11" are false. Just the first "=" splits the line, which lets a font be called A=B.
    const Case cases[] = {
        {"a=", 16777215, 8, 0, false, false, false, false, ""},
        {"b=x#y#z#yes#true#11#-1#", 16777215, 8, 0, false, false, false, false, ""},
        {"c= 12 #7#$FF#1#1#1#1#Mono", 12, 7, 255, true, true, true, true, "Mono"},
        {"d=5#6", 5, 6, 0, false, false, false, false, ""},
        {"e=99999999999#0x10#3#1 #0#0#0#F", 16777215, 16, 3, false, false, false, false, "F"},
        {"f=1#2#3#0#0#0#0#A=B\r", 1, 2, 3, false, false, false, false, "A=B"},
    };
    // A line without "=", one without a name and a blank one must add nothing, or the count below
    // would exceed the number of cases.
    QByteArray bytes("no equals sign\n=nameless\n\n");
    for (const Case &c : cases)
        bytes += QByteArray(c.line) + '\n';
    // The first line of a name wins; a later one neither replaces it nor adds a second entry.
    bytes += "a=1#1#1#1#1#1#1#second a is ignored\n";
    writeFileBytes(file(), bytes);

    m_styles.LoadFromFile(file());
    ASSERT_EQ(m_styles.count(), int(std::size(cases)));
    for (const Case &c : cases) {
        // The name is taken as the first character of the line, so each case needs a different
        // name of one letter.
        const QString name = QString::fromUtf8(c.line).left(1);
        const TStyleItem *s = m_styles.Find(name);
        ASSERT_NE(s, nullptr) << c.line;
        EXPECT_EQ(std::tie(s->background, s->size, s->colour), std::tie(c.background, c.size, c.colour))
            << c.line;
        EXPECT_EQ(std::tie(s->bold, s->italic, s->underline, s->strikeout),
                  std::tie(c.bold, c.italic, c.underline, c.strikeout))
            << c.line;
        EXPECT_EQ(s->fontName, QString::fromUtf8(c.fontName)) << c.line;
    }
}

TEST_F(TextStylesTest, MissingFile_leavesTheListAndAnUnwritableOneThrows)
{
    m_styles.Put({QStringLiteral("kept"), 0, 8, 0, false, false, false, false, QString()});
    // A missing file is no error and does not clear the list, unlike a failed save, which throws.
    m_styles.LoadFromFile(m_dir.filePath(QStringLiteral("absent.dat")));
    EXPECT_EQ(m_styles.count(), 1);
    EXPECT_THROW(m_styles.SaveToFile(m_dir.filePath(QStringLiteral("no/such/folder/styles.dat"))),
                 EFileError);
}

TEST_F(TextStylesTest, BuiltInStyles_areAddedOnlyWhenMissing)
{
    // "Helper" counts as the built-in style of that name, so it keeps its own colours, size and
    // font.
    m_styles.Put({QStringLiteral("Helper"), 42, 12, 7, false, false, false, false, QStringLiteral("Mine")});
    m_styles.EnsureBuiltInStyles(QStringLiteral("Sans"), 9, 0xF0F0F0);

    struct Expected {
        const char *name;
        int background, colour;
        bool bold, strikeout;
        const char *fontName;
    };
    // The order is part of the check: styles already present come first and the missing ones
    // follow. Of those added, just "normal" takes the background passed in; all of them take the
    // font.
    const Expected expected[] = {
        {"Helper", 42, 7, false, false, "Mine"}, // the user's own stays
        {"normal", 0xF0F0F0, 0, false, false, "Sans"},    {"blocked", 0, 255, true, false, "Sans"},
        {"hashelper", 15526655, 0, false, false, "Sans"}, {"nobook", 0, 0, false, true, "Sans"},
    };
    // Stops on a wrong count, because the loop uses the same index for both lists and would run
    // past the end of the array.
    ASSERT_EQ(m_styles.count(), int(std::size(expected)));
    for (int i = 0; i < m_styles.count(); ++i) {
        const TStyleItem &s = m_styles.items()[i];
        const Expected &e = expected[i];
        EXPECT_EQ(s.name, QString::fromUtf8(e.name));
        EXPECT_EQ(std::tie(s.background, s.colour, s.bold, s.strikeout),
                  std::tie(e.background, e.colour, e.bold, e.strikeout))
            << e.name;
        EXPECT_EQ(s.fontName, QString::fromUtf8(e.fontName)) << e.name;
    }
    EXPECT_EQ(m_styles.Find(QStringLiteral("normal"))->size, 9);
}

} // namespace
