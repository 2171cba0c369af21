/*
 * Checks small text helpers: reading numbers, splitting lines and lists, decoding URL text,
 * blanking symbols, padding and inserting. Each call stands alone and shares no state with the
 * others, so the tables can be extended in any order. Most of the rows pin down edge cases, such
 * as empty text, a missing separator or a position outside the text, where the helpers give a
 * fixed result and do not throw.
 */
#include "util/strings.h"

#include <gtest/gtest.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(Strings, ReadInteger_decimalWithSignWithin32Bits)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // The whole text must be a number: blanks, hexadecimal prefixes and fractions are refused. The
    // lowest value is written as a subtraction because 2147483648 by itself does not fit in an
    // int.
    const Case cases[] = {
        {"12", true, 12},           {"-3", true, -3},      {"+4", true, 4},
        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},   {"", false, 0},        {"-", false, 0},
        {" 1", false, 0},           {"1 ", false, 0},      {"0x10", false, 0},
        {"$10", false, 0},          {"1.5", false, 0},
    };
    for (const Case &c : cases) {
        int value = -99;
        EXPECT_EQ(ReadInteger(q(c.text), &value), c.ok) << c.text;
        // On failure only the result is compared; what happens to the value is left open.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(Strings, NameOfValueOf_splitAtTheFirstEqualsSign)
{
    struct Case {
        const char *line, *name, *value;
    };
    // Without an equals sign the whole line is the value and the name is empty. Later equals signs
    // belong to the value.
    const Case cases[] = {
        {"name=value", "name", "value"},
        {"no equals sign", "", "no equals sign"},
        {"a=b=c", "a", "b=c"},
        {"=x", "", "x"},
        {"x=", "x", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NameOf(q(c.line)), q(c.name)) << c.line;
        EXPECT_EQ(ValueOf(q(c.line)), q(c.value)) << c.line;
    }
}

TEST(Strings, DecodeUrlText_decodesEachEscapeOnce)
{
    struct Case {
        const char *text, *decoded;
    };
    // A carriage return with a line feed, or a line feed alone, becomes one break tag, but a lone
    // carriage return stays. Two characters that are not hexadecimal give a question mark, while
    // an escape cut off by the end of the text is kept as it is. In %2541 only %25 is decoded, and
    // the 41 after it is not read again.
    const Case cases[] = {
        {"a+b%21", "a b!"},
        {"%zz", "?"},
        {"%g1", "?"},
        {"%0D%0A", "<br>"},
        {"one%0d%0atwo%0Athree", "one<br>two<br>three"},
        {"%0D", "\r"},
        // An encoded plus stays a plus: blanks are made before decoding.
        {"1%2B1", "1+1"},
        {"%2541", "%41"},
        {"%%41", "%A"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeUrlText(q(c.text)), q(c.decoded)) << c.text;
}

TEST(Strings, DecodeUrlText_bytesBecomeLatin1Characters)
{
    // Each byte becomes one character with the same code. The bytes are not read as UTF-8, in
    // which this pair would be invalid.
    EXPECT_EQ(DecodeUrlText(q("%E9%FF")), QString(QChar(0xE9)) + QChar(0xFF));
}

TEST(Strings, BreaksToLines_anyLetterCase)
{
    EXPECT_EQ(BreaksToLines(q("a<br>b<BR>c<Br>")), q("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(BreaksToLines(q("a<br/>b")), q("a<br/>b"));
}

TEST(Strings, BlankOutSymbols_keepsTheLength)
{
    // The underscore, the accented letter and the tab each turn into one blank, so positions in
    // the result still match the original.
    EXPECT_EQ(BlankOutSymbols(q("Hi, you! 42_\u00e9\t")), q("Hi  you  42   "));
    EXPECT_EQ(BlankOutSymbols(q("Plain 123")), q("Plain 123"));
}

TEST(Strings, IsPrintable_refusesCodesUpToFive)
{
    struct Case {
        QString text;
        bool printable;
    };
    // The border lies between codes 5 and 6, so tabs and line ends count as printable. Empty text
    // has nothing to refuse.
    const Case cases[] = {
        {QString(), true},
        {q("abc"), true},
        {q("line\r\n\t"), true},
        {QString(QChar(6)), true},
        {q("a") + QChar(5), false},
        {QString(QChar(0)) + q("abc"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPrintable(c.text), c.printable) << c.text.toStdString();
}

TEST(Strings, SocketErrorNumber_readsTheNumberAfterTheSign)
{
    struct Case {
        const char *message;
        int number;
    };
    // Blanks around the number are allowed, but a second sign after it makes the text unreadable.
    // -1 means that no number was found.
    const Case cases[] = {
        {"Socket Error # 10061", 10061},
        {"#12 ", 12},
        {"Connection refused", -1},
        {"Socket Error #", -1},
        {"Socket Error # abc", -1},
        {"Error # 1 # 2", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SocketErrorNumber(q(c.message)), c.number) << c.message;
}

TEST(Strings, Split_keepsEmptyPiecesButNoEmptyRest)
{
    struct Case {
        const char *separator, *text;
        QStringList pieces;
    };
    // A separator at the end closes the last piece and does not start an empty one, so a lone
    // comma gives one empty piece and not two. An empty separator leaves the text whole.
    const Case cases[] = {
        {",", "a,b,", {q("a"), q("b")}},
        {",", ",a", {QString(), q("a")}},
        {",", "", {}},
        {",", "a,,b", {q("a"), QString(), q("b")}},
        {",", ",", {QString()}},
        {",", "abc", {q("abc")}},
        {"::", "a::b::", {q("a"), q("b")}},
        {"", "abc", {q("abc")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(q(c.separator), q(c.text)), c.pieces) << c.separator << " " << c.text;
}

TEST(Strings, Padding)
{
    // PadRight also cuts text that is too long, which PadLeft below does not.
    EXPECT_EQ(PadRight(q("ab"), 5), q("ab   "));
    EXPECT_EQ(PadRight(q("abcdef"), 3), q("abc"));
    EXPECT_EQ(PadRight(q("ab"), 0), QString());
    // No more than 84 blanks are added, however wide the column.
    EXPECT_EQ(PadRight(QString(), 100), QString(84, u' '));

    EXPECT_EQ(PadLeft(q("7"), u'0', 3), q("007"));
    EXPECT_EQ(PadLeft(q("1234"), u'0', 3), q("1234"));
    EXPECT_EQ(PadNumber(42, u' ', 5), q("   42"));
    // The minus sign is padded like any other character, so the zero comes before it.
    EXPECT_EQ(PadNumber(-5, u'0', 3), q("0-5"));
}

TEST(Strings, InsertText_countsPositionsFromOne)
{
    struct Case {
        int position;
        const char *result;
    };
    // Position 5 is just behind the last of four characters. Higher positions also append, and
    // zero or less inserts at the front.
    const Case cases[] = {{1, "Xabcd"}, {3, "abXcd"}, {5, "abcdX"}, {9, "abcdX"}, {0, "Xabcd"}, {-3, "Xabcd"}};
    for (const Case &c : cases)
        EXPECT_EQ(InsertText(q("abcd"), c.position, q("X")), q(c.result)) << c.position;
}

} // namespace
