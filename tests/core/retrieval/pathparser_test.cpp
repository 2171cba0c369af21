/*
 * Checks how an XML document is flattened into a list of backslash-separated path lines, edited as
 * that list and written back as XML. nodesOf() turns a document into nodes and dump() renders them
 * as text for comparison, while load() feeds the nodes to a parser and then adds the end markers,
 * which have to come last because they close the path of the final node. Edit tests compare
 * Lines() by index, so they depend on the exact node order of the sample sheet. Writer tests
 * compare exact lines or bytes, or parse the output again and compare node lists, which ignores
 * layout and encoding.
 */
#include "retrieval/pathparser.h"

#include "util/errors.h"
#include "util/usermessage.h"
#include "util/xmltokenizer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Two skills where one name begins the other, two groups, escaped text, nested elements.
const char kSheet[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<charactersheet>
  <characters>
    <character name="Ann" characterID="42">
      <race>Caldari</race>
      <corporationName>R&amp;D &lt;Labs&gt;</corporationName>
      <attributes><intelligence>8</intelligence><memory>7</memory></attributes>
      <attributeEnhancers><memoryBonus><augmentatorName>Memory Augmentation</augmentatorName><augmentatorValue>3</augmentatorValue></memoryBonus></attributeEnhancers>
      <skills>
        <skillGroup groupName="Gunnery" groupID="255">
          <skill typeName="Gunnery" typeID="3300"><level>3</level><skillpoints>8000</skillpoints></skill>
          <skill typeName="Gunnery Specialization" typeID="3301"><level>1</level></skill>
        </skillGroup>
        <skillGroup groupName="Science" groupID="270">
          <skill typeName="Science" typeID="3402"><level>4</level></skill>
        </skillGroup>
      </skills>
    </character>
  </characters>
  <characterManager><Application>Skillwright</Application><UpdateTime>20240101120000</UpdateTime></characterManager>
</charactersheet>)";

// Path prefix of the lines for a skill and its children. The skill's own line continues with "=[
// ...]" for its attributes. A child read from a document continues as "level\=3", whereas one
// written by a setter has no second backslash: "level=5".
const QString kSkillLine = QStringLiteral("charactersheet\\characters\\character\\skills\\skillGroup\\skill\\");

// One text line per node, with attributes joined by commas. A key equal to the path shrinks to
// "=", so nodes with a different key, such as "comment", stand out in the expected strings.
QString dump(const TNodeList &nodes)
{
    QStringList out;
    for (const TNodeEntry &e : nodes) {
        out.append(QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(e.key == e.node.path ? QStringLiteral("=") : e.key, e.node.path, e.node.name, e.node.value,
                            e.node.attributes.join(u',')));
    }
    return out.join(u'\n');
}

// Returns whatever is in the list even if parsing failed. Callers for whom failure matters pass
// ok, since an empty result also comes from a valid document such as "<a><b/></a>".
TNodeList nodesOf(const QByteArray &doc, bool *ok = nullptr)
{
    TNodeList nodes;
    const bool parsed = TPathParser::CollectNodes(doc, nodes);
    if (ok)
        *ok = parsed;
    return nodes;
}

// As the character-sheet processor loads a document for editing.
TPathParser load(const QByteArray &doc, bool endMarkers = true)
{
    TPathParser parser;
    // The key is dropped here and just the node is passed on, so a comment enters the line list
    // looking like ordinary text of its surrounding element.
    for (const TNodeEntry &e : nodesOf(doc))
        parser.AddNode(e.node);
    // The markers are built from the last line, from its full path down to the root: after
    // "a\b\c\=t" come "a\b\c\", "a\b\" and "a\". Adding them before the nodes would leave nothing
    // to derive them from.
    if (endMarkers)
        parser.AddEndMarkers();
    return parser;
}

QStringList xmlLines(const QByteArray &xml)
{
    // Latin-1 matches the encoding named in the written declaration. Splitting at CRLF leaves an
    // empty last piece only if the final line is terminated too, which the next check demands
    // before that piece is dropped.
    QStringList lines = QString::fromLatin1(xml).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString());
    return lines;
}

class MessageCatcher {
public:
    // The handler keeps a pointer to this object, so the destructor has to uninstall it; otherwise
    // a later message would append to a destroyed list.
    MessageCatcher() { SetUserMessageHandler([this](const QString &m) { messages.append(m); }); }
    ~MessageCatcher() { SetUserMessageHandler({}); }
    QStringList messages;
};

} // namespace

TEST(TPathParser, collectNodes_flattensInDocumentOrder)
{
    // The cases fix when a node arises and which path it gets. Attributes give a node whose path
    // stops at the parent ("a\" with name b), while text gives one whose path includes the element
    // itself ("a\b\c\" with name c). Elements with neither give no node. Runs of white space in
    // text shrink to one space, but CDATA keeps its spaces, and text after a child becomes a
    // separate node behind that child.
    const struct {
        const char *doc;
        const char *nodes;   // key ("=" for the path)|path|name|value|attributes
    } cases[] = {
        {"<a><b x=\"1\" y=\"\"><c>t</c></b></a>", "=|a\\|b||x=1,y=\n=|a\\b\\c\\|c|t|"},
        {"<a>\n  <b>  one   two \n\t three </b>\n</a>", "=|a\\b\\|b|one two three|"},
        {"<a><b></b><c/><d>   </d></a>", ""},
        {"<a><!--  note \n --><b>1</b></a>", "comment|a\\|a|note|\n=|a\\b\\|b|1|"},
        {"<!-- top --><a/><!-- end -->", "comment|||top|\ncomment||a|end|"},
        {"<a><![CDATA[ x  <y> ]]></a>", "=|a\\|a| x  <y> |"},
        {"<a><b>1</b>tail</a>", "=|a\\b\\|b|1|\n=|a\\|b|tail|"},
        {"<a k='R&amp;D'>&lt;caf&#233;&gt;</a>", "=||a||k=R&D\n=|a\\|a|<caf\u00e9>|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dump(nodesOf(c.doc)), QString::fromUtf8(c.nodes)) << c.doc;
}

TEST(TPathParser, smallDocument_pathListAndWrittenLines)
{
    const TPathParser parser = load("<a><b x=\"1\"><c>t</c></b></a>");
    // The attribute line and the text line are followed by three end markers, running from the
    // deepest path outwards.
    EXPECT_EQ(parser.Lines(), QStringList({"a\\b\\=[ x=\"1\"]", "a\\b\\c\\=t", "a\\b\\c\\", "a\\b\\", "a\\"}));
    // An element with text is indented one step further than an attribute-bearing tag at the same
    // depth: c lies two levels below the root and gets six spaces, not four.
    EXPECT_EQ(xmlLines(parser.BuildXML()), QStringList({"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<a>",
                                                        "  <b x=\"1\">", "      <c>t</c>", "  </b>", "</a>"}));
}

TEST(TPathParser, emptyList_hasNoDataAndWritesNothing)
{
    TPathParser parser = load("<a><b/></a>");
    // b has neither text nor attributes, so no node was added, and the AddEndMarkers() call inside
    // load() had no last path to work from and left the list empty.
    EXPECT_FALSE(parser.HasData());
    EXPECT_TRUE(parser.BuildXML().isEmpty());
    parser.AddNode({QStringLiteral("v"), QStringLiteral("a\\"), QStringLiteral("a"), {}});
    EXPECT_TRUE(parser.HasData());
    parser.Clear();
    EXPECT_FALSE(parser.HasData());
    // After Clear() the markers must not be rebuilt from the node that was just removed.
    parser.AddEndMarkers();
    EXPECT_FALSE(parser.HasData());
}

TEST(TPathParser, findSkillBlock_matchesTheWholeName)
{
    const TPathParser parser = load(kSheet);
    ASSERT_EQ(parser.Lines().at(8), kSkillLine + QStringLiteral("=[ typeName=\"Gunnery\" typeID=\"3300\"]"));
    const struct {
        const char *name;
        bool found;
        qsizetype start, end;
    } cases[] = {
        {"Gunnery", true, 8, 11},
        {"Gunnery Specialization", true, 11, 13},
        {"Science", true, 14, 16},   // ends at the characterManager line
        {"Gunner", false, -1, -1},
        {"gunnery", false, -1, -1},
        {"", false, -1, -1},
    };
    for (const auto &c : cases) {
        const TPathParser::SkillBlock b = parser.FindSkillBlock(QString::fromUtf8(c.name));
        EXPECT_EQ(b.found, c.found) << c.name;
        EXPECT_EQ(b.start, c.start) << c.name;
        EXPECT_EQ(b.end, c.end) << c.name;
    }
}

TEST(TPathParser, findSkillBlock_lastSkillWithNothingAfter_notFound)
{
    // A block is recognised by the line that follows it. Here the level line is the last data
    // line, so without end markers nothing closes the block and the skill counts as not found.
    const QByteArray doc = "<r><skills><skillGroup><skill typeName=\"X\" typeID=\"1\"><level>1</level></skill></skillGroup></skills></r>";
    EXPECT_FALSE(load(doc, false).FindSkillBlock(QStringLiteral("X")).found);
    EXPECT_TRUE(load(doc, true).FindSkillBlock(QStringLiteral("X")).found);
}

TEST(TPathParser, deleteSkill_removesOnlyThatBlock)
{
    // The full sheet has 21 lines: 18 of data and 3 end markers. Gunnery takes three lines with
    // it, leaving 18; Gunnery Specialization takes two, leaving 19.
    const struct {
        const char *name;
        bool removed;
        qsizetype linesLeft;
        const char *kept;
    } cases[] = {
        {"Gunnery", true, 18, "Gunnery Specialization"},
        {"Gunnery Specialization", true, 19, "Gunnery"},
        {"Gunner", false, 21, "Gunnery"},
    };
    for (const auto &c : cases) {
        TPathParser parser = load(kSheet);
        EXPECT_EQ(parser.DeleteSkill(QString::fromUtf8(c.name)), c.removed) << c.name;
        EXPECT_EQ(parser.Lines().size(), c.linesLeft) << c.name;
        EXPECT_FALSE(parser.FindSkillBlock(QString::fromUtf8(c.name)).found && c.removed) << c.name;
        EXPECT_TRUE(parser.FindSkillBlock(QString::fromUtf8(c.kept)).found) << c.name;
    }
    TPathParser parser = load(kSheet);
    parser.DeleteSkill(QStringLiteral("Gunnery"));
    EXPECT_EQ(parser.Lines().mid(8, 2), QStringList({kSkillLine + "=[ typeName=\"Gunnery Specialization\" typeID=\"3301\"]",
                                                      kSkillLine + "level\\=1"}));
}

TEST(TPathParser, addSkill_insertsBeforeTheApplicationLineOnce)
{
    // A new skill is written with typeID before typeName, the reverse of the order in the sample
    // sheet, so searches cannot rely on attribute order.
    const QString added = kSkillLine + QStringLiteral("=[ typeID=\"3311\" typeName=\"Rifles\"]");
    const struct {
        const char *manager;   // the document's characterManager block
        qsizetype at;
    } cases[] = {
        {"<characterManager><Application>Skillwright</Application></characterManager>", 16},
        {"<characters><characterManager><UpdateTime>1</UpdateTime><Application>x</Application></characterManager></characters>", 17},
    };
    for (const auto &c : cases) {
        QByteArray doc(kSheet);
        doc.replace(doc.indexOf("<characterManager>"), doc.indexOf("</charactersheet>") - doc.indexOf("<characterManager>"), c.manager);
        TPathParser parser = load(doc);
        EXPECT_TRUE(parser.AddSkill(QStringLiteral("Rifles"), 3311)) << c.manager;
        EXPECT_EQ(parser.Lines().value(c.at), added) << c.manager;
        const QStringList before = parser.Lines();
        // A skill already in the list is refused, whether it was added a moment ago or came with
        // the document, and the list stays as it was.
        EXPECT_FALSE(parser.AddSkill(QStringLiteral("Rifles"), 3311));
        EXPECT_FALSE(parser.AddSkill(QStringLiteral("Gunnery"), 3300));
        EXPECT_EQ(parser.Lines(), before);
    }
}

TEST(TPathParser, addSkill_withoutApplicationLine_tellsAndChangesNothing)
{
    // Has to exist before AddSkill() is called, because the missing anchor is reported through the
    // user message handler as well as by the false result.
    MessageCatcher catcher;
    TPathParser parser = load("<charactersheet><characters><character name=\"A\"/></characters></charactersheet>");
    const QStringList before = parser.Lines();
    EXPECT_FALSE(parser.AddSkill(QStringLiteral("Rifles"), 1));
    EXPECT_EQ(parser.Lines(), before);
    EXPECT_EQ(catcher.messages, QStringList({QStringLiteral("oops: can't find proper end of file!")}));
}

TEST(TPathParser, setSkillValue_replacesInPlaceOrInsertsAfterTheSkillLine)
{
    TPathParser parser = load(kSheet);
    EXPECT_TRUE(parser.SetSkillValue(QStringLiteral("Gunnery"), QStringLiteral("level"), QStringLiteral("4")));
    // The second call must recognise the line written by the first, which no longer has the
    // backslash before "=". If it did not, a second level line would appear and the size check
    // below would fail.
    EXPECT_TRUE(parser.SetSkillValue(QStringLiteral("Gunnery"), QStringLiteral("level"), QStringLiteral("5")));
    EXPECT_EQ(parser.Lines().at(9), kSkillLine + QStringLiteral("level=5"));
    EXPECT_EQ(parser.Lines().at(12), kSkillLine + QStringLiteral("level\\=1"));   // the longer name untouched
    EXPECT_FALSE(parser.SetSkillValue(QStringLiteral("Rifles"), QStringLiteral("level"), QStringLiteral("1")));
    EXPECT_EQ(parser.Lines().size(), 21);

    ASSERT_TRUE(parser.AddSkill(QStringLiteral("Rifles"), 3311));
    EXPECT_TRUE(parser.SetSkillValue(QStringLiteral("Rifles"), QStringLiteral("level"), QStringLiteral("1")));
    EXPECT_TRUE(parser.SetSkillValue(QStringLiteral("Rifles"), QStringLiteral("skillpoints"), QStringLiteral("250")));
    // New values go directly behind the skill line at 16, so a later one pushes earlier ones down:
    // level is set first but ends up at 18, behind skillpoints at 17.
    EXPECT_EQ(parser.Lines().mid(17, 2), QStringList({kSkillLine + "skillpoints=250", kSkillLine + "level=1"}));
}

TEST(TPathParser, setValue_replacesOrLandsAmongEndMarkersInOrder)
{
    // Cutting the manager block leaves 16 data lines and 7 end markers, so count is 23 and the
    // last two lines are the markers for characters and the root.
    QByteArray doc(kSheet);
    doc.truncate(doc.indexOf("<characterManager>"));
    doc += "</charactersheet>";
    TPathParser parser = load(doc);
    const qsizetype count = parser.Lines().size();
    // A path that starts with a backslash is completed with the root name, so this call and the
    // full path used below address the same block.
    EXPECT_TRUE(parser.SetValue(QStringLiteral("\\characterManager"), QStringLiteral("Application"), QStringLiteral("Skillwright")));
    EXPECT_TRUE(parser.SetValue(QStringLiteral("charactersheet\\characterManager"), QStringLiteral("Version"), QStringLiteral("1.0")));
    EXPECT_TRUE(parser.SetValue(QStringLiteral("charactersheet\\characterManager"), QStringLiteral("Application"), QStringLiteral("Other")));
    EXPECT_FALSE(parser.SetValue(QStringLiteral("elsewhere\\x"), QStringLiteral("y"), QStringLiteral("1")));
    EXPECT_EQ(parser.Lines().mid(count - 2),
              QStringList({"charactersheet\\characterManager\\Application=Other", "charactersheet\\characterManager\\Version=1.0",
                           "charactersheet\\characters\\", "charactersheet\\"}));

    // Although the lines precede the marker for characters, the writer has to close that element
    // before opening characterManager; otherwise the two values would read back under the wrong
    // path.
    const QString written = dump(nodesOf(parser.BuildXML()));
    EXPECT_TRUE(written.endsWith("=|charactersheet\\characterManager\\Application\\|Application|Other|\n"
                                 "=|charactersheet\\characterManager\\Version\\|Version|1.0|"))
        << written.toStdString();
}

TEST(TPathParser, setValue_existingKey_replacedInPlaceWithoutBackslash)
{
    TPathParser parser = load(kSheet);
    EXPECT_TRUE(parser.SetValue(QStringLiteral("charactersheet\\characterManager"), QStringLiteral("UpdateTime"), QStringLiteral("1")));
    EXPECT_EQ(parser.Lines().at(17), QStringLiteral("charactersheet\\characterManager\\UpdateTime=1"));
    EXPECT_EQ(parser.Lines().size(), 21);
    TPathParser original = load(kSheet);
    original.SetValue(QStringLiteral("charactersheet\\characterManager"), QStringLiteral("UpdateTime"), QStringLiteral("1"));
    EXPECT_EQ(parser.BuildXML(), original.BuildXML());
}

TEST(TPathParser, buildXML_nextSkillGroupClosesSkillAndGroupAlike)
{
    const QByteArray doc = "<r><skillGroup n=\"1\"><skill t=\"a\"><l>1</l></skill></skillGroup>"
                           "<skillGroup n=\"2\"><skill t=\"b\"/></skillGroup></r>";
    const QByteArray xml = load(doc).BuildXML();
    // The two closing tags before the second group share one indentation, and mid(1) skips the XML
    // declaration. The uneven layout is harmless to the node list, because white space between
    // elements gives no nodes, as the comparison below confirms.
    EXPECT_EQ(xmlLines(xml).mid(1), QStringList({"<r>", "  <skillGroup n=\"1\">", "    <skill t=\"a\">", "        <l>1</l>",
                                                 "      </skill>", "      </skillGroup>", "      <skillGroup n=\"2\">",
                                                 "    <skill t=\"b\">", "    </skill>", "  </skillGroup>", "</r>"}));
    EXPECT_EQ(dump(nodesOf(xml)), dump(nodesOf(doc)));
}

TEST(TPathParser, buildXML_roundTripKeepsTheNodeList)
{
    // Covers repeated siblings, text before children, markup characters, a line break in an
    // attribute and text such as "=[" that resembles the line syntax. None of the documents holds
    // a comment, since load() turns comments into text and the node lists would then differ.
    const QByteArray cases[] = {
        kSheet,
        "<a><b x=\"1\"><c>t</c></b></a>",
        "<r><skillGroup n=\"1\"/><skillGroup n=\"2\"><skill t=\"b\"/></skillGroup></r>",
        "<r><c n=\"1\"><d><x>1</x></d></c><c n=\"2\"/></r>",
        "<r><c n=\"1\"><x>1</x></c><c n=\"2\"><x>2</x></c></r>",
        "<a x=\"1\">t</a>",
        "<a>t<b>1</b><c><d>2</d></c></a>",
        "<r a=\"x&quot;y&apos;&lt;&amp;&#10;z\"><v>[GM] R&amp;D &lt;x&gt; \"q\" 'a'</v><w></w><e>=[</e></r>",
        "<r><v>Caf\xc3\xa9 \xce\xa9 \xf0\x9f\x98\x80</v></r>",
    };
    for (const QByteArray &doc : cases) {
        bool ok = false;
        const TNodeList again = nodesOf(load(doc).BuildXML(), &ok);
        EXPECT_TRUE(ok) << doc.toStdString();
        // Compares nodes instead of bytes: input is read as UTF-8 and written as ISO-8859-1, and
        // empty elements such as w vanish on both sides.
        EXPECT_EQ(dump(again), dump(nodesOf(doc))) << doc.toStdString();
    }
}

TEST(TPathParser, buildXML_editedSheetReadsBack)
{
    TPathParser parser = load(kSheet);
    parser.DeleteSkill(QStringLiteral("Gunnery"));
    parser.AddSkill(QStringLiteral("Rifles & <Guns>"), 3311);
    parser.SetSkillValue(QStringLiteral("Rifles & <Guns>"), QStringLiteral("level"), QStringLiteral("2"));
    const QString nodes = dump(nodesOf(parser.BuildXML()));
    // The comma ends the name, so the remaining "Gunnery Specialization" does not match.
    EXPECT_FALSE(nodes.contains("typeName=Gunnery,"));
    // The name is looked up and read back in its plain form, so the markup characters must be
    // escaped on writing and restored on reading. The new level sits between the skill and the
    // Application line.
    EXPECT_TRUE(nodes.contains("=|charactersheet\\characters\\character\\skills\\skillGroup\\|skill||typeID=3311,typeName=Rifles & <Guns>\n"
                               "=|charactersheet\\characters\\character\\skills\\skillGroup\\skill\\level\\|level|2|\n"
                               "=|charactersheet\\characterManager\\Application\\"))
        << nodes.toStdString();
}

TEST(TPathParser, buildXML_commentsOutsideTheRootAreLeftOut)
{
    TPathParser parser = load("<!-- before --><a><!-- inside --><b>1</b></a><!-- after -->");
    // A comment ahead of the root has an empty path, so its line begins with "=". Written as text
    // it would stand outside the root element and the result would not be well-formed, hence such
    // lines are skipped, while the inner comment returns as text of a.
    EXPECT_EQ(parser.Lines().first(), QStringLiteral("=before"));
    bool ok = false;
    const TNodeList nodes = nodesOf(parser.BuildXML(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(dump(nodes), QStringLiteral("=|a\\|a|inside|\n=|a\\b\\|b|1|"));
}

TEST(TPathParser, buildXML_writesIso88591)
{
    const QByteArray xml = load("<r n=\"\xc3\xa9\"><v>Caf\xc3\xa9 \xce\xa9</v></r>").BuildXML();
    // é exists in ISO-8859-1 and becomes the single byte E9, in the attribute as well as in the
    // text. Ω does not, so it is written as a character reference: U+03A9 is 937 in decimal.
    EXPECT_EQ(xml, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r n=\"\xe9\">\r\n    <v>Caf\xe9 &#937;</v>\r\n</r>\r\n"));
}

TEST(TPathParser, debugDump_onlyIntoTheGivenFolderAndNeverFatal)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString previous = QDir::currentPath();
    // Working inside an empty folder makes a stray file written to the current directory visible
    // in the isEmpty() check below.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    const TPathParser parser = load("<a><b>1</b></a>");
    const QByteArray plain = parser.BuildXML();
    EXPECT_TRUE(QDir(work.path()).isEmpty());

    QDir(work.path()).mkdir(QStringLiteral("debug"));
    const QString debugDir = work.filePath(QStringLiteral("debug"));
    EXPECT_EQ(parser.BuildXML(debugDir), plain);
    const QStringList dumps = QDir(debugDir).entryList(QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^test\\d{1,3}\\.txt$")).match(dumps.first()).hasMatch()) << dumps.first().toStdString();
    QFile dumped(QDir(debugDir).filePath(dumps.first()));
    ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
    // The dump holds the path lines, end markers included, and not the XML.
    EXPECT_EQ(dumped.readAll(), QByteArray("a\\b\\=1\r\na\\b\\\r\na\\\r\n"));

    // A dump that cannot be written must not affect the result, so BuildXML() swallows the
    // failure, whereas a direct SaveToFile() call reports it by throwing.
    EXPECT_EQ(parser.BuildXML(work.filePath(QStringLiteral("missing/deeper"))), plain);
    EXPECT_THROW(parser.SaveToFile(work.filePath(QStringLiteral("missing/x.txt"))), EFileError);
    // Leaves the temporary folder before its destructor removes it.
    QDir::setCurrent(previous);
}

TEST(TPathParser, hostileDocuments_neverCrashOrHang)
{
    // Ten levels of ten references each: l1 stands for 10 copies of l0 and l10 for 10 billion, so
    // the entities must not be expanded in full.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i <= 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">").arg(i).arg(i - 1).toLatin1();
    laughs += "]><l>&l10;</l>";
    // Well-formed, but every node would repeat a path of megabytes.
    const QByteArray deep = QByteArray("<a>").repeated(200000) + "x" + QByteArray("</a>").repeated(200000);
    // Small as a file, but 10,000 nodes would each carry a path of over 100,000 characters, about
    // a billion in total.
    const QByteArray longName = "<" + QByteArray(100000, 'n') + ">" + QByteArray("<x>1</x>").repeated(10000) + "</" + QByteArray(100000, 'n') + ">";
    // Counterpart to the two above: 100,000 nodes with paths of 22 characters are acceptable, so a
    // limit has to weigh total path size and not just node count.
    const QByteArray wide = "<r>" + QByteArray("<verylongelementname>v</verylongelementname>").repeated(100000) + "</r>";
    const struct {
        QByteArray doc;
        bool ok;
    } cases[] = {
        {"", false},
        {"not xml at all", false},
        {QByteArray("\xff\xfe\x00\x01\x02garbage", 10), false},
        {"<a><b x=\"1\"><c>trunc", false},
        {"<a></b>", false},
        {laughs, false},
        {deep, false},
        {longName, false},
        {wide, true},
    };
    for (const auto &c : cases) {
        QString error;
        TNodeList nodes;
        EXPECT_EQ(TPathParser::CollectNodes(c.doc, nodes, &error), c.ok) << c.doc.left(40).toStdString();
        // The error text has to be filled exactly when parsing fails.
        EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
        TPathParser parser;
        // Nodes gathered before a failure are still loaded, so a truncated document must also lead
        // to empty output or to well-formed XML.
        for (const TNodeEntry &e : nodes)
            parser.AddNode(e.node);
        parser.AddEndMarkers();
        const QByteArray xml = parser.BuildXML();
        if (!xml.isEmpty()) {
            // The callback ignores the tokens; just the verdict on well-formedness counts.
            EXPECT_TRUE(TXmlTokenizer().parse(xml, [](const TXmlToken &) {})) << c.doc.left(40).toStdString();
        }
    }
}

TEST(TPathParser, fiveMegabyteSheet_roundTrips)
{
    QByteArray doc = "<charactersheet><characters><character name=\"A\"><skills>";
    int skills = 0;
    while (doc.size() < 5 * 1024 * 1024) {
        // Starts a new group at every hundredth skill, closing the previous one first except at
        // skill 0. The last group is closed after the loop.
        if (skills % 100 == 0)
            doc += (skills ? "</skillGroup>" : "") + QStringLiteral("<skillGroup groupID=\"%1\">").arg(skills).toLatin1();
        // One arg() call fills both occurrences of %1, so name and ID share a number and the
        // counter advances once per skill.
        doc += QStringLiteral("<skill typeName=\"Skill %1\" typeID=\"%1\"><rank>3</rank><level>5</level></skill>").arg(skills++).toLatin1();
    }
    doc += "</skillGroup></skills></character></characters></charactersheet>";
    TPathParser parser = load(doc);
    EXPECT_TRUE(parser.DeleteSkill(QStringLiteral("Skill 1")));
    EXPECT_TRUE(parser.FindSkillBlock(QStringLiteral("Skill 10")).found);
    bool ok = false;
    const TNodeList nodes = nodesOf(parser.BuildXML(), &ok);
    EXPECT_TRUE(ok);
    // Skill 1 consists of three nodes: its attributes, rank and level. A loose name match would
    // also have hit Skill 10 and the others beginning with the same text, making the difference
    // larger.
    EXPECT_EQ(nodes.size(), nodesOf(doc).size() - 3);
}
