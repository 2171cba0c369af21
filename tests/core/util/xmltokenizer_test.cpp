/*
 * Feeds small documents to the tokenizer and compares the tokens it delivers, in order, with a
 * compact one-line dump. A tokenizer is used for one document: tokenize comes first, then tokens,
 * and after a failure errorMessage and errorLine as well. The parse form hands the tokens to a
 * callback instead, so the amount of text can be measured without keeping it.
 */
#include "util/xmltokenizer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

// One line per token: S start, M empty, E end, T text, C CDATA, ! comment.
QString dump(const QList<TXmlToken> &tokens)
{
    QStringList out;
    for (const TXmlToken &t : tokens) {
        switch (t.kind) {
        case TXmlToken::Kind::StartTag:
        case TXmlToken::Kind::EmptyTag: {
            QString line = (t.kind == TXmlToken::Kind::StartTag ? u"S:" : u"M:") + t.name;
            for (const TXmlAttribute &a : t.attributes)
                line += u' ' + a.name + u'=' + a.value;
            out.append(line);
            break;
        }
        case TXmlToken::Kind::EndTag: out.append(u"E:" + t.name); break;
        case TXmlToken::Kind::Text: out.append(u"T:[" + t.value + u']'); break;
        case TXmlToken::Kind::CData: out.append(u"C:[" + t.value + u']'); break;
        case TXmlToken::Kind::Comment: out.append(u"!:[" + t.value + u']'); break;
        }
    }
    return out.join(u'|');
}

QString tokensOf(const QByteArray &doc, bool normalise = true)
{
    TXmlTokenizer tokenizer(normalise);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed
    // tokenize the dump still shows the tokens read up to that point.
    EXPECT_TRUE(tokenizer.tokenize(doc)) << tokenizer.errorMessage().toStdString();
    return dump(tokenizer.tokens());
}

} // namespace

TEST(TXmlTokenizer, tokens_inDocumentOrder)
{
    const struct {
        const char *doc;
        bool normalise;
        const char *tokens;
    } cases[] = {
        {"<a y=\"2\" x=\"1\"><b/><c></c></a>", true, "S:a y=2 x=1|M:b|S:c|E:c|E:a"},
        {"<a><b k='v'/></a>", true, "S:a|M:b k=v|E:a"},
        {"<a>\n  <b>x</b>\n</a>", true, "S:a|S:b|T:[x]|E:b|E:a"},
        {"<a>\n  <b>x</b>\n</a>", false, "S:a|T:[\n  ]|S:b|T:[x]|E:b|T:[\n]|E:a"},
        {"<a>  one &amp; &lt;two&gt; &#233;&#x41; </a>", true, "S:a|T:[one & <two> \u00e9A]|E:a"},
        {"<a><![CDATA[ <raw> ]]>tail<!-- note --></a>", true, "S:a|C:[ <raw> ]|T:[tail]|!:[ note ]|E:a"},
        {"<a>x<b/>y</a>", true, "S:a|T:[x]|M:b|T:[y]|E:a"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"ent\">]><?pi x?><a>&e;</a>", true, "S:a|T:[ent]|E:a"},
    };
    // With normalise on, a text of blanks only gives no token and the others lose their outer
    // blanks; with it off, even the line break and indent between tags arrive as text. CDATA and
    // comments keep their blanks even with it on, and declarations give no token.
    for (const auto &c : cases)
        EXPECT_EQ(tokensOf(c.doc, c.normalise), QString::fromUtf8(c.tokens)) << c.doc;
}

TEST(TXmlTokenizer, malformed_stopsWithLineAndKeepsTokensSoFar)
{
    const struct {
        const char *doc;
        int line;
        const char *tokens;
    } cases[] = {
        {"<a>\n<b>x</b>\n<c>cut", 3, "S:a|S:b|T:[x]|E:b|S:c"},
        {"<a>\n</b>", 2, "S:a"},
        {"", 1, ""},
        {"plain words", 1, ""},
        {"<a></a><b/>", 1, "S:a|E:a"},
    };
    for (const auto &c : cases) {
        TXmlTokenizer tokenizer;
        EXPECT_FALSE(tokenizer.tokenize(c.doc)) << c.doc;
        EXPECT_TRUE(tokenizer.failed());
        EXPECT_FALSE(tokenizer.errorMessage().isEmpty());
        EXPECT_EQ(tokenizer.errorLine(), c.line) << c.doc;
        EXPECT_EQ(dump(tokenizer.tokens()), QString::fromUtf8(c.tokens)) << c.doc;
    }
}

TEST(TXmlTokenizer, declaredEncoding_decodesText)
{
    const QString wide = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u03a9</a>");
    // The mark FF FE means little-endian and utf16 gives the host's byte order, so this needs a
    // little-endian host. The length is given in bytes, two per code unit, because each ASCII
    // character here brings a zero byte with it.
    const QByteArray utf16 = QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2);
    const struct {
        QByteArray doc;
        const char *text;
    } cases[] = {
        {"<a>caf\xc3\xa9</a>", "caf\u00e9"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>", "caf\u00e9"},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><a>plain</a>", "plain"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80 \x93q\x94 \x96 \xe9</a>", "\u20ac \u201cq\u201d \u2013 \u00e9"},
        {utf16, "\u03a9"},
    };
    for (const auto &c : cases) {
        TXmlTokenizer tokenizer;
        ASSERT_TRUE(tokenizer.tokenize(c.doc)) << c.doc.toStdString() << tokenizer.errorMessage().toStdString();
        // Token 0 is the start tag and token 1 the text, which must come as one piece.
        EXPECT_EQ(tokenizer.tokens().at(1).value, QString::fromUtf8(c.text)) << c.doc.toStdString();
    }
    TXmlTokenizer unknown;
    EXPECT_FALSE(unknown.tokenize("<?xml version=\"1.0\" encoding=\"x-made-up\"?><a/>"));
}

TEST(TXmlTokenizer, entityExpansionAttack_failsQuickly)
{
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lollollollollollollollollollol\">";
    // Level i refers ten times to level i - 1, so l10 stands for 10^10 copies of l0.
    for (int i = 1; i <= 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">").arg(i).arg(i - 1).toLatin1();
    laughs += "]><l>&l10;</l>";
    // One big entity used many times: each use is cheap, the total is not.
    QByteArray quadratic = "<!DOCTYPE q [<!ENTITY big \"" + QByteArray(50000, 'x') + "\">]><q>";
    // 20000 uses of 50000 characters make 10^9 characters from about 150 KB of input.
    for (int i = 0; i < 20000; ++i)
        quadratic += "&big;";
    quadratic += "</q>";

    for (const QByteArray &doc : {laughs, quadratic}) {
        QElapsedTimer timer;
        timer.start();
        qsizetype delivered = 0;
        TXmlTokenizer tokenizer;
        EXPECT_FALSE(tokenizer.parse(doc, [&delivered](const TXmlToken &t) { delivered += t.value.size(); }));
        EXPECT_LT(delivered, 64 * 1024 * 1024);
        EXPECT_LT(timer.elapsed(), 5000);
    }
}

TEST(TXmlTokenizer, externalEntity_isNeverRead)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    writeFileBytes(secret, "SECRET");
    const QByteArray url = "file://" + secret.toUtf8();
    for (const QByteArray &doc : {QByteArray("<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a>&x;</a>"),
                                  QByteArray("<!DOCTYPE a SYSTEM \"" + url + "\"><a>t</a>")}) {
        TXmlTokenizer tokenizer;
        // The result is not checked: the document may be refused or read without the entity, as
        // long as the file's text stays out.
        tokenizer.tokenize(doc);
        EXPECT_FALSE(dump(tokenizer.tokens()).contains(u"SECRET")) << doc.toStdString();
    }
}
