/*
 * Builds one character from stored sheets and checks the texts and the archive it writes about
 * itself. SetUp parses the character sheet and then the training report under a clock pinned to
 * noon in Amsterdam, so the points and times in the expected strings stay fixed. The tests change
 * fields such as corpLink, queue or lastUpdate on that character, ask it for a document and
 * compare the lines. The snapshot test goes through the disk and reads the finished tar back with
 * a small header parser.
 */
#include "characterworld.h"

#include "retrieval/accounts.h"
#include "retrieval/charsheetprocessor.h"
#include "storage/secure.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>

namespace {

// Names and sizes of the members of a ustar archive, read from its 512-byte headers.
QList<std::pair<QString, qint64>> tarMembers(const QByteArray &tar)
{
    QList<std::pair<QString, qint64>> members;
    // A pass needs a whole header, so a tail shorter than 512 bytes ends the walk. A block of
    // zeros ends it too, as that marks the end of a tar.
    for (qsizetype at = 0; at + 512 <= tar.size();) {
        const QByteArray header = tar.mid(at, 512);
        if (header.count('\0') == 512)
            break;
        // constData() makes the name stop at its first NUL. left(100) is a copy with a NUL behind
        // it, so a name that fills the whole field ends there as well.
        const QString name = QString::fromLatin1(header.left(100).constData());
        // The size is octal text that may be padded with blanks or NULs, which have to go before
        // the base 8 conversion.
        const qint64 size = header.mid(124, 12).trimmed().replace('\0', "").toLongLong(nullptr, 8);
        members.append({name, size});
        // Contents are padded to full blocks, so the next header lies behind the rounded size: 513
        // bytes take up 1024, and the position moves on by 1536.
        at += 512 + (size + 511) / 512 * 512;
    }
    return members;
}

class CharacterDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        account = accounts.AddAccount(QStringLiteral("pilot"), QString(), false, true);
        account->xmlFolder = world.cfg.XMLDir();
        vorn = account->AddCharacter(QStringLiteral("Tor Vorn"), 90000002);
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.xml"), false);
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.training.xml"), true);
        ASSERT_TRUE(vorn->trainingSkill);
    }

    // Splitting on CR LF leaves a lone line feed inside an element, so comparing lines also checks
    // the line ends. A text that ends in CR LF gives an empty last element.
    QStringList lines(const QString &text) const { return text.split(QStringLiteral("\r\n")); }

    // world comes first because accounts is built from its configuration; destruction runs in
    // reverse, so accounts goes before world does. The two pointers below are not deleted by the
    // fixture.
    CharacterWorld world;
    TAccounts accounts{world.cfg, CharacterWorld::database()};
    TAccount *account = nullptr;
    TCharacter *vorn = nullptr;
};

} // namespace

TEST_F(CharacterDocumentsTest, propertiesXML_privateAndPublicForms)
{
    vorn->corpLink.email = QStringLiteral("ceo@vorn.example");
    vorn->lastUpdate = TDateTime::now();
    const QStringList priv = lines(vorn->PropertiesXML(false));
    EXPECT_EQ(priv.first(), u"  <characterProperties>");
    EXPECT_EQ(priv.last(), u"  </characterProperties>");
    for (const char *line : {"    <name>Tor Vorn</name>", "    <ID>90000002</ID>", "    <account>pilot</account>",
                             "    <XMLfile>90000002.xml</XMLfile>", "    <XMLtrainFile>90000002.training.xml</XMLtrainFile>",
                             "    <visible>yes</visible>", "    <ISK>250000</ISK>", "    <lastUpdate>20080303120000</lastUpdate>"})
        EXPECT_TRUE(priv.contains(QLatin1String(line))) << line;
    // A time that was not set is written as 0, not as some early date.
    vorn->lastUpdate = TDateTime();
    EXPECT_TRUE(lines(vorn->PropertiesXML(false)).contains(u"    <lastUpdate>0</lastUpdate>"));

    // The corporation sees the balance and the points only when the link includes them.
    const struct {
        // Comma-separated key=value pairs. In the last row the blank before the equals sign keeps
        // the key from matching, so the balance stays hidden.
        const char *include;
        bool isk;
        bool points;
    } cases[] = {{"", false, false},
                 {"ISK balance=0,total skillpoints=1", false, true},
                 {"ISK balance=1", true, false},
                 {"ISK balance =1", false, false}};
    for (const auto &c : cases) {
        vorn->corpLink.include = QLatin1String(c.include);
        const QStringList pub = lines(vorn->PropertiesXML(true));
        EXPECT_EQ(pub.contains(u"    <ISK>250000</ISK>"), c.isk) << c.include;
        // Only the presence of the element is checked here, not the number of points in it.
        EXPECT_EQ(pub.filter(QStringLiteral("<skillPoints>")).size() == 1, c.points) << c.include;
        EXPECT_TRUE(pub.filter(QStringLiteral("<account>")).isEmpty());
        EXPECT_TRUE(pub.contains(u"    <UID>512</UID>"));
        EXPECT_TRUE(pub.contains(u"    <timeZone>1</timeZone>")) << "Amsterdam in winter";
        EXPECT_TRUE(pub.contains(u"    <emailAddress>ceo@vorn.example</emailAddress>"));
    }
}

TEST_F(CharacterDocumentsTest, fragments_followTheirIndentationAndEscapeValues)
{
    // Navigation goes to the end of the queue; the lines compared below cover just the first item,
    // the skill in training.
    vorn->queue.AddToQueue(QStringLiteral("Navigation"), 2, -1);
    vorn->AddBook(QStringLiteral("Gunnery"))->notes = QStringLiteral("R&D <cheap>");
    EXPECT_EQ(lines(vorn->QueueXML()).mid(0, 5),
              (QStringList{"<characterQueue>", "    <queueItem>", "      <skillName>Caldari Frigate</skillName>",
                           "      <trainFrom>2</trainFrom>", "      <trainTo>3</trainTo>"}));
    EXPECT_TRUE(vorn->BooksXML().contains(QStringLiteral("      <notes>R&amp;D &lt;cheap&gt;</notes>")));
    // The training skill's stored points are brought up to now when the report is read.
    const QString skills = vorn->SkillsXML();
    // The end of the training is in GMT here, while TrainingLineXML below gives the same moment as
    // 15:30 local time.
    EXPECT_TRUE(skills.contains(QStringLiteral("      <skillName>Caldari Frigate</skillName>\r\n      <level>2</level>\r\n"
                                               "      <skillPoints>12942</skillPoints>\r\n      <training>yes</training>\r\n"
                                               "      <trainingDone>03/03/2008 14:30:00</trainingDone>")));

    // Categories in reverse order of their names, letter case ignored.
    const QStringList aggregate = lines(vorn->AggregateXML());
    EXPECT_EQ(aggregate.filter(QStringLiteral("<catName>")),
              (QStringList{"      <catName>Spaceship Command</catName>", "      <catName>Learning</catName>"}));
    // This sum is 8000 above the 12942 points of the training skill, so it needs that skill's
    // points as of now.
    EXPECT_TRUE(aggregate.contains(u"      <skillPoints>20942</skillPoints>"));
    EXPECT_EQ(aggregate.first(), u"  <characterSkillsAggregrate>");

    EXPECT_EQ(vorn->TrainingLineXML(),
              u"<character><name>Tor Vorn</name><ID>90000002</ID><training><skillName>Caldari Frigate</skillName>"
              "<rank>2</rank><spStart>12942</spStart><done>20080303153000</done></training></character>");
    // Stopping comes last because the checks above need the running training. Without one, the
    // whole training element is left out rather than written empty.
    vorn->StopTraining();
    EXPECT_EQ(vorn->TrainingLineXML(), u"<character><name>Tor Vorn</name><ID>90000002</ID></character>");
}

TEST_F(CharacterDocumentsTest, characterXML_isTheTemplateAroundThreeFragments)
{
    vorn->corpLink.include = QStringLiteral("skill queue=1,my skills=1,my current location=0");
    const QString document = vorn->CharacterXML();
    EXPECT_TRUE(document.endsWith(QStringLiteral("-->\r\n")));
    const QStringList l = lines(document);
    EXPECT_EQ(l.mid(0, 4), (QStringList{"<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>", "<character>",
                                        "  <control>SW2004</control>", "  <characterProperties>"}));
    // The document ends in CR LF, so the last element is empty, the closing comment is second from
    // the end and the root's end tag third.
    EXPECT_EQ(l.at(l.size() - 3), u"</character>");
    EXPECT_TRUE(l.at(l.size() - 2).startsWith(QStringLiteral("<!-- ")) && l.at(l.size() - 2).contains(u"Skillwright"));
    const qsizetype queue = l.indexOf(QStringLiteral("<characterQueue>"));
    EXPECT_EQ(l.mid(queue - 4, 4), (QStringList{"  </characterProperties>", "", "", ""}));
    // indexOf gives -1 for a missing line, so this also fails when the books are absent.
    EXPECT_GT(l.indexOf(QStringLiteral("<characterBooks>")), queue);

    // The corporation's copy follows corpLink.include: the location is set to 0 there and stays
    // out. The missing account element shows that the public form of the properties is used.
    const QString corp = vorn->CorpCharacterXML();
    EXPECT_TRUE(corp.contains(QStringLiteral("<characterSkills>")));
    EXPECT_TRUE(corp.contains(QStringLiteral("<characterQueue>")));
    EXPECT_FALSE(corp.contains(QStringLiteral("<characterLocation>")));
    EXPECT_FALSE(corp.contains(QStringLiteral("<account>")));
}

TEST_F(CharacterDocumentsTest, snapshot_holdsTheCharacterFilesAndLeavesNothingBeside)
{
    // The points file has to exist before the snapshot for its member to be in the expected list.
    writeFileBytes(vorn->SpFile(), "20080303120000=10829\r\n");
    const QString folder = world.dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    // A file of the XML member's name beside the archive is not touched.
    writeFileBytes(folder + QStringLiteral("/Tor Vorn.xml"), "mine");
    const QString archive = folder + QStringLiteral("/vorn.snap.tar");
    vorn->WriteSnapshot(archive);
    QStringList names;
    for (const auto &[name, size] : tarMembers(readFileBytes(archive)))
        names << name;
    EXPECT_EQ(names, (QStringList{"Tor Vorn.xml", "90000002.xml", "90000002.training.xml", "Tor Vorn.sp"}));
    // The archive has a member of this very name, so unchanged contents show that the member was
    // not prepared in, or unpacked to, the target folder.
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("/Tor Vorn.xml")), "mine");

    // A missing target folder is an error and is not created on the way.
    EXPECT_THROW(vorn->WriteSnapshot(world.dir.filePath(QStringLiteral("no/such/folder/x.tar"))), EFileError);
    EXPECT_FALSE(QFile::exists(world.dir.filePath(QStringLiteral("no/such/folder/x.tar"))));
}
