/*
 * Checks the character reports in text, HTML and XML, the templates put around them and the bytes
 * that go into a file. The fixture loads one character from two sheets at a fixed moment, noon on
 * 3 March 2008, from which the expected dates are reckoned. The tests change that character, its
 * queue or the settings, render by character name and compare lines, partly by their position from
 * either end. The renderer works on the same accounts, scripts and settings as the tests, so a
 * change shows in its next call. The byte encoding is checked apart, without the fixture.
 */
#include "../model/characterworld.h"

#include "export/exportcontent.h"
#include "export/exportrenderer.h"
#include "retrieval/accounts.h"
#include "storage/scriptprovider.h"

#include <QFile>

namespace {

using namespace ExportContent;
using namespace ExportFormat;

// Gives each test its own world, since gtest builds a new fixture object every time. Changed
// names, queues, settings and deleted files therefore do not reach the next test.
class ExportRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        account = accounts.AddAccount(QStringLiteral("pilot"), QString(), false, true);
        account->xmlFolder = world.cfg.XMLDir();
        vorn = account->AddCharacter(QStringLiteral("Tor Vorn"), 90000002);
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.xml"), false);
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.training.xml"), true);
        // The expected headers and queues count on a skill in training. A fatal failure here keeps
        // the test body from running at all.
        ASSERT_TRUE(vorn->trainingSkill);
        // The placeholder stands here twice, in small and capital letters, so that the wrap test
        // can see both filled. The text has no line end after its last line, which lets the same
        // test see one added.
        scripts.SetScript(QStringLiteral("ExportXML"), QStringLiteral("<x>\r\n@@xmlbody@@\r\n@@XMLBODY@@\r\n</x>"));
        scripts.SetScript(QStringLiteral("ExportHTML"), QStringLiteral("<h>@@Style@@</h>\r\n@@HTMLBODY@@"));
        scripts.SetScript(QStringLiteral("ExportCSS"), QStringLiteral("b {}"));
    }

    // Splits a report into lines without their CRLF. The last CRLF is cut off first, because split
    // would otherwise add an empty last element and shift the checks that count from the end. An
    // empty report gives a list of one empty string, not an empty list.
    QStringList render(int content, int format, const QString &name = QStringLiteral("Tor Vorn")) const
    {
        QString body = renderer.renderText(content, format, name);
        EXPECT_TRUE(body.isEmpty() || body.endsWith(QStringLiteral("\r\n")));
        body.chop(2);
        return body.split(QStringLiteral("\r\n"));
    }

    // The order of these members matters: they are built from top to bottom, accounts needs the
    // settings of world, and renderer needs accounts, scripts and those settings.
    CharacterWorld world;
    TAccounts accounts{world.cfg, CharacterWorld::database()};
    TScriptProvider scripts;
    TExportRenderer renderer{&accounts, scripts, world.cfg};
    TAccount *account = nullptr;
    TCharacter *vorn = nullptr;
};

} // namespace

TEST_F(ExportRendererTest, headerAndFooter_inEachFormat)
{
    const QStringList text = render(kSkillCategories, kText);
    // A blank line of the text form is a single space, not an empty string, both here and in the
    // footer.
    EXPECT_EQ(text.mid(0, 12),
              (QStringList{"SKILLS SORTED BY CATEGORY", " ", "character: Tor Vorn", "date     : 03/03/2008 12:00:00",
                           "INT      : 6", "PER      : 10", "WIL      : 8", "MEM      : 6", "CHA      : 6",
                           "learning : 2", "training : Caldari Frigate", " "}));
    EXPECT_EQ(text.mid(text.size() - 4),
              (QStringList{" ", " ", " ",
                           QStringLiteral("exported by the Skillwright version 0.0.16.9 - ") + TExportRenderer::kNotice}));

    const QStringList html = render(kQueue, kHtml);
    EXPECT_EQ(html.mid(0, 3), (QStringList{"<h1>Queued Skills</h1>", "<table>",
                                           "<tr><td><b>&nbsp;character&nbsp;</b></td><td>&nbsp;Tor Vorn&nbsp;</td></tr>"}));
    EXPECT_TRUE(html.filter(QStringLiteral("&nbsp;training&nbsp;</b>")).isEmpty()) << "no training row for the queue";
    EXPECT_TRUE(html.last().contains(QStringLiteral("target=\"NEW\">Skillwright</a> version 0.0.16.9")));

    const QStringList xml = render(kTrainingTime, kXml);
    // The export date is the same moment as in the text header, written as year, month, day and
    // time without separators.
    EXPECT_EQ(xml.mid(0, 5), (QStringList{"<header>", "<title>Skills Sorted by Training Time</title>",
                                          "<characterName>Tor Vorn</characterName>",
                                          "<exportDate>20080303120000</exportDate>", "<attributes>"}));
    EXPECT_TRUE(xml.contains(u"<currentSkill>Caldari Frigate</currentSkill>"));
    EXPECT_EQ(xml.mid(xml.size() - 6), (QStringList{"</timeCategories>", "<appInfo>", "<application>Skillwright</application>",
                                                    "<version>0.0.16.9</version>",
                                                    QStringLiteral("<copyright>") + TExportRenderer::kNotice +
                                                        QStringLiteral("</copyright>"),
                                                    "</appInfo>"}));
}

TEST_F(ExportRendererTest, queueForecast_countsFromNowAndLearnsAsItGoes)
{
    // The training step leads; Learning to IV speeds up what follows it.
    vorn->queue.AddToQueue(QStringLiteral("Learning"), 4, -1);
    // Only two steps are added, but three are expected, because RebuildQueue puts the skill in
    // training in front of them.
    vorn->queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    vorn->queue.RebuildQueue();
    ASSERT_EQ(vorn->queue.count(), 3);
    const QStringList text = render(kQueue, kText);
    EXPECT_TRUE(text.contains(QStringLiteral("01: Caldari Frigate III             (from 2 to 3) 3h 30m             "
                                             "Monday 3 Mar, 15:30:00")))
        << text.join(u'\n').toStdString();
    const QStringList xml = render(kQueue, kXml);
    // The checks below step from the name line of a row to its other fields: the ID is one line
    // before it, the seconds of the step four lines after it and the total five lines after it.
    const qsizetype navigation = xml.indexOf(QStringLiteral("<skillName>Navigation</skillName>"));
    ASSERT_GT(navigation, 0);
    EXPECT_EQ(xml.at(navigation - 1), u"<ID>03</ID>");
    // 250 points at intelligence 6 and perception 10, counted 8 % higher after Learning IV.
    EXPECT_EQ(xml.at(navigation + 4), u"<secsToTrain>1262</secsToTrain>");
    const qsizetype learning = xml.indexOf(QStringLiteral("<skillName>Learning</skillName>"));
    // The opening tag is 13 characters long, and section cuts the value off before the closing
    // tag.
    const qint64 learningSeconds = xml.at(learning + 4).mid(13).section(u'<', 0, 0).toLongLong();
    // The total of a row is the time before its step begins. For Learning that is just the 3h 30m
    // of Caldari Frigate, 12600 seconds; for Navigation the time of Learning is added.
    EXPECT_EQ(xml.at(learning + 5), u"<totalSecsToTrain>12600</totalSecsToTrain>");
    EXPECT_EQ(xml.at(navigation + 5), QStringLiteral("<totalSecsToTrain>%1</totalSecsToTrain>").arg(12600 + learningSeconds));

    // A first step that is already trained shows its own levels, "0" and "done"; the next counts from now.
    vorn->StopTraining();
    vorn->queue.EmptyQueue(true);
    vorn->queue.AddToQueue(QStringLiteral("Spaceship Command"), 4, -1);
    vorn->queue.AddToQueue(QStringLiteral("Navigation"), 1, -1);
    vorn->queue.RebuildQueue();
    // Trained since the last rebuild.
    vorn->queue.at(0)->skill->fromLevel = 4;
    const QStringList after = render(kQueue, kText);
    EXPECT_TRUE(after.contains(QStringLiteral("01: Spaceship Command IV            (from 4 to 4) 0                  done")));
    // Learning is at level 2 here, which counts 4 %: 11 * 1.04 = 11.44 points a minute, so 250
    // points take 1311 seconds, or 21m 51s. The finished first step adds nothing, so the end is
    // that long after noon.
    EXPECT_TRUE(after.contains(QStringLiteral("02: Navigation I                    (from 0 to 1) 21m 51s            "
                                              "Monday 3 Mar, 12:21:51")))
        << after.join(u'\n').toStdString();

    // Attributes of 0 cannot train anything.
    vorn->baseAttributes = TAttributes();
    // The row stays in the report although no time can be reckoned for it; the time column says
    // unknown and the finish column gives the reason.
    const QStringList invalid = render(kQueue, kHtml);
    EXPECT_TRUE(invalid.contains(QStringLiteral("<tr><td>&nbsp;02&nbsp;</td><td>&nbsp;Navigation I&nbsp;</td><td>&nbsp;from 0 to "
                                                "1&nbsp;</td><td>&nbsp;unknown&nbsp;</td><td>&nbsp;invalid attribute "
                                                "values&nbsp;</td></tr>")));
}

TEST_F(ExportRendererTest, categoryAndTrainingTimeReports)
{
    // 256000 points are exactly level 5 for a skill of rank 1, which puts Gunnery among the
    // finished skills.
    vorn->SetSkillPoints(QStringLiteral("Gunnery"), 256000);
    const QStringList category = render(kSkillCategories, kText);
    // Contains on a string list compares whole lines, so trailing spaces and column padding count.
    // Where the end of a line is left open, as for Learning below, filter looks for a part of it.
    EXPECT_TRUE(category.contains(u"CATEGORY: Learning "));
    EXPECT_TRUE(category.contains(QStringLiteral("  Gunnery                        [ 5  ] (100%) training complete")));
    EXPECT_FALSE(category.filter(QStringLiteral("  Learning                       [2->3] (  0%) ")).isEmpty());

    const QStringList time = render(kTrainingTimeDone, kText);
    const qsizetype completed = time.indexOf(QStringLiteral("TRAINING TIME from  TRAINING COMPLETED "));
    // Guards the two reads by position below, since indexOf gives -1 when the heading is not
    // found.
    ASSERT_GT(completed, 0);
    EXPECT_EQ(time.at(completed + 1), u"  Gunnery                        [ 5  ] (100%) training complete (done)");
    // The blank line right after Gunnery also shows that it is the only skill in this group.
    EXPECT_EQ(time.at(completed + 2), u" ") << "the finished skills come first";
    // The training skill marked, its name one shorter; the live percentage; the short form and the finish.
    EXPECT_TRUE(time.contains(QStringLiteral("  *Caldari Frigate") + QString(15, u' ') +
                              QStringLiteral("[2->3] ( 77%) 3h 30m 1s (Monday 3 March 15:30:01)")))
        << time.join(u'\n').toStdString();

    // HTML marks the skill in training with bold type where the text form puts a star before the
    // name.
    const QStringList html = render(kTrainingTimeDone, kHtml);
    EXPECT_FALSE(html.filter(QStringLiteral("<tr><td>&nbsp;<b>Caldari Frigate</b>&nbsp;</td><td>&nbsp;2->3&nbsp;</td>")).isEmpty());

    // The upper limit of an interval belongs to it: 3600 seconds is still 0 to 1 hours and 3601 is
    // the next one. Likewise 21 days to the second stays in 14 to 21 days. Exactly 0 means
    // completed, and a negative time gives back the interval passed in.
    const struct {
        qint64 seconds;
        const char *interval;
    } bounds[] = {{0, "TRAINING COMPLETED"}, {1, "0 to 1 hours"},  {3600, "0 to 1 hours"},  {3601, "1 to 3 hours"},
                  {86400, "16 to 24 hours"}, {90000, "1 to 2 days"}, {21 * 86400, "14 to 21 days"},
                  {21 * 86400 + 1, "21+ days"}, {-5, "previous"}};
    for (const auto &b : bounds)
        EXPECT_EQ(TExportRenderer::TrainingInterval(b.seconds, QStringLiteral("previous")), QLatin1String(b.interval))
            << b.seconds;
}

TEST_F(ExportRendererTest, levelCount_sharesAndTotals)
{
    // A second character with no sheet, so that the skills set below are the only ones in its
    // totals.
    TCharacter *many = account->AddCharacter(QStringLiteral("Many"), 90000009);
    int added = 0;
    const TBaseSkillSet &db = CharacterWorld::database();
    for (qsizetype i = 0; i < db.count() && added < 10; ++i) {
        // Other ranks are passed over because 256000 points make level 5 at rank 1 only.
        if (db.at(i)->rank != 1)
            continue;
        // The choice follows the count of added skills, not the database index, so skipped entries
        // do not upset it. Ten skills give five at level 0 and five at level 5: 5 * 256000 =
        // 1,280,000 points, and 50% in each of the two columns.
        many->SetSkillPoints(db.at(i)->name, added % 2 ? 256000 : 0);
        ++added;
    }
    const QStringList text = render(kLevelCount, kText, QStringLiteral("Many"));
    EXPECT_TRUE(text.contains(QStringLiteral("                  Total levels -->    5    0    0    0    0    5     total: "
                                             "1,280,000")))
        << text.join(u'\n').toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("                   Total Pct%  -->    50%  0%  0%  0%  0%  50%  ")));
    EXPECT_TRUE(text.contains(QString(35, u' ') + QString(32, u'-')));
    const QStringList xml = render(kLevelCount, kXml, QStringLiteral("Many"));
    EXPECT_EQ(xml.count(QStringLiteral("<category>")), xml.count(QStringLiteral("</category>")));
}

TEST_F(ExportRendererTest, sheetQueueFileAndCharacterData)
{
    // The stored sheet itself in XML form, untouched.
    EXPECT_EQ(renderer.renderText(kEveXml, kXml, QStringLiteral("tor vorn")).toLatin1(), readFileBytes(vorn->sheetFile));
    const QStringList text = render(kEveXml, kText);
    EXPECT_TRUE(text.contains(u"category: Learning"));
    EXPECT_TRUE(text.contains(u"  skillname=Caldari Frigate"));
    const QStringList html = render(kEveXml, kHtml);
    EXPECT_TRUE(html.contains(u"<tr><td>Training</td><td>Yes</td><td>&nbsp;</td></tr>"));
    // Must come after the sheet checks above. Without the file the report is a message line, while
    // an unknown character gives an empty string.
    QFile::remove(vorn->sheetFile);
    EXPECT_EQ(renderer.renderText(kEveXml, kHtml, QStringLiteral("Tor Vorn")), u"character XML file not found\r\n");
    EXPECT_EQ(renderer.renderText(kQueue, kText, QStringLiteral("Nobody")), QString());

    vorn->queue.AddToQueue(QStringLiteral("Navigation"), 2, -1);
    // The rebuild puts the training step in as number 1. A step over several levels stays one
    // line, as Navigation=0-2 shows.
    vorn->queue.RebuildQueue();
    EXPECT_EQ(renderer.renderText(kQueueFile, ExportFormat::kNone, QStringLiteral("Tor Vorn")),
              u"#:SKILLQUEUE\r\n1#Caldari Frigate=2-3\r\n2#Navigation=0-2\r\n");

    // The unknown name leaves no trace in the result. The line of Tor Vorn is compared with what
    // TrainingLineXML itself returns, so this checks the frame around it and not its content.
    const QStringList data = renderer.renderCharacterData({QStringLiteral("Nobody"), QStringLiteral("Tor Vorn")})
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(data, (QStringList{"<characterData><system><application>skwrit</application><version>0.0.16.9</version>"
                                 "<generated>20080303120000</generated></system>",
                                 vorn->TrainingLineXML(), "</characterData>"}));
}

TEST_F(ExportRendererTest, valuesAreEscapedInXmlAndHtmlOnly)
{
    // The renderer finds characters by their present name, so the calls below must pass the new
    // one instead of the default of render.
    vorn->name = QStringLiteral("R&D <Vorn>");
    EXPECT_TRUE(render(kQueue, kXml, vorn->name).contains(u"<characterName>R&amp;D &lt;Vorn&gt;</characterName>"));
    EXPECT_TRUE(render(kQueue, kHtml, vorn->name).contains(
        u"<tr><td><b>&nbsp;character&nbsp;</b></td><td>&nbsp;R&amp;D &lt;Vorn&gt;&nbsp;</td></tr>"));
    EXPECT_TRUE(render(kQueue, kText, vorn->name).contains(u"character: R&D <Vorn>"));
}

TEST_F(ExportRendererTest, wrap_fillsTheTemplatesCaseInsensitively)
{
    EXPECT_EQ(renderer.wrap(kQueue, kXml, QStringLiteral("B")), u"<x>\r\nB\r\nB\r\n</x>\r\n");
    // These two contents come back without a template, and so do the text form and the form
    // without a format below.
    for (int content : {kEveXml, kCharacterData})
        EXPECT_EQ(renderer.wrap(content, kXml, QStringLiteral("B")), u"B");
    EXPECT_EQ(renderer.wrap(kQueue, kText, QStringLiteral("B")), u"B");
    EXPECT_EQ(renderer.wrap(kQueue, ExportFormat::kNone, QStringLiteral("B")), u"B");
    // A placeholder inside the body is left as it is: text that was filled in is not searched
    // again.
    EXPECT_EQ(renderer.wrap(kQueue, kHtml, QStringLiteral("@@HTMLBODY@@")),
              u"<h><link rel=\"stylesheet\" href=\"export.css\" type=\"text/css\" /></h>\r\n@@HTMLBODY@@\r\n");

    world.cfg.CSSfile = QStringLiteral("site.css");
    EXPECT_TRUE(renderer.wrap(kQueue, kHtml, QString()).startsWith(u"<h><link rel=\"stylesheet\" href=\"site.css\""));
    // With no site.css in the folder yet, the ExportCSS script is embedded, and its text gets a
    // line end. Once the file exists, its content is used just as it is.
    world.cfg.embeddedCSS = true;
    EXPECT_TRUE(renderer.wrap(kQueue, kHtml, QString()).startsWith(u"<h><STYLE><!-- b {}\r\n --!></STYLE></h>"))
        << "the template when the file is missing";
    writeFileBytes(world.dir.filePath(QStringLiteral("site.css")), "i {}");
    EXPECT_TRUE(renderer.wrap(kQueue, kHtml, QString()).startsWith(u"<h><STYLE><!-- i {} --!></STYLE></h>"));
}

TEST(ExportBytes, eachFormatInItsOwnEncoding)
{
    // Mixes letters that Latin-1 has with Cyrillic ones that it lacks, so that both ways of
    // writing a character show up.
    const QString text = QStringLiteral("Ærø Жук\r\n");
    EXPECT_EQ(TExportRenderer::fileBytes(kQueue, kText, text), text.toUtf8());
    // XML is written in Latin-1, with one byte for Æ and for ø. Letters outside it become numeric
    // references, such as 1046 for Ж.
    EXPECT_EQ(TExportRenderer::fileBytes(kQueue, kXml, text), QByteArray("\xC6r\xF8 &#1046;&#1091;&#1082;\r\n"));
    // A missing line end is added, while the text above, which already has one, does not get a
    // second.
    EXPECT_EQ(TExportRenderer::fileBytes(kQueue, kHtml, QStringLiteral("a")), "a\r\n");
    // The sheet goes back byte for byte: its bare line feed is not turned into CRLF, no line end
    // is added and the byte E9 survives.
    const QByteArray sheet("<?xml?>\n<a>\xE9</a>");
    EXPECT_EQ(TExportRenderer::fileBytes(kEveXml, kXml, QString::fromLatin1(sheet)), sheet);
}
