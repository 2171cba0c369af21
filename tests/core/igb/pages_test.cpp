/*
 * Checks the text of the pages served to the in-game browser and to an ordinary one. Tests adjust
 * the shared world object, ask for a path through igb() or browser(), and look for fragments in
 * the returned page, the configuration or the notes file on disk. Steps inside a test build on
 * each other: a note saved early is later listed, shown, edited and deleted, and a posted standing
 * feeds the next calculation. The expected note addresses rest on a world clock that reads
 * 12:00:00 on 3 March 2008.
 */
#include "igbworld.h"

#include "igb/notesfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
// The note addresses of a notes list, in order.
QStringList addresses(const QString &page)
{
    QStringList out;
    // The quote directly before /notes/date= keeps edit and delete links out, as their paths have
    // another part in between. The G of a global note is captured as part of its address.
    static const QRegularExpression link(QStringLiteral("href=\"/notes/date=([^\"]+)\""));
    for (auto it = link.globalMatch(page); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QString fileText(const QString &path)
{
    return QString::fromUtf8(readFileBytes(path));
}
} // namespace

class IgbPagesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so settings, notes and the character name
    // changed in one test do not reach the next.
    IgbWorld w;
};

TEST_F(IgbPagesTest, indexPage_versionBackLinkCorpInfoStylesheetAndTitle)
{
    // The in-game links are absolute and take their address from this recorded host, so it has to
    // be set before the page is requested.
    w.rec.host = QStringLiteral("10.0.0.5:26000");
    QString page = w.igb(QStringLiteral("/"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<HTML><HEAD><TITLE>Skillwright</TITLE></HEAD><BODY>"))) << page.left(80).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("build 4089")));
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"http://10.0.0.5:26000/queue\"")));
    // A remaining double @ would mean that the template has a placeholder for which no value was
    // supplied.
    EXPECT_FALSE(page.contains(QStringLiteral("@@")));
    EXPECT_FALSE(page.contains(QStringLiteral("<h2>Corporation</h2>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<style")));

    // Both options are read when a page is built, so changing them here affects the very next
    // request. The style element depends on the kind of browser instead: the in-game page above
    // has none.
    w.cfg.ShowCorpInfo = true;
    w.cfg.ShowCharTitle = true;
    page = w.browser(QStringLiteral("/"));
    EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>Aria Vex's IGB pages - Skillwright</TITLE><style")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Corporation</h2>")));
    // Without a host of its own the request is sent back to the server's address.
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"http://127.0.0.1:26000/ttt\"")));
    EXPECT_TRUE(w.igb(QStringLiteral("/no/such/page")).contains(QStringLiteral("<h1>Page not found</h1>")));
}

TEST_F(IgbPagesTest, queuePage_stepsOrNoneOrNoCharacter)
{
    // The target is level 3 and the page shows 1->3, so one queue entry covers both levels in a
    // single list item.
    ASSERT_NE(w.pilot->queue.AddToQueue(QStringLiteral("Navigation"), 3, -1), nullptr);
    // The capitals check that paths are matched without regard to case.
    QString page = w.igb(QStringLiteral("/QUEUE"));
    EXPECT_TRUE(page.contains(QStringLiteral("<H1>Skill Queue</H1>\r\nfor: aria vex\r\n<ol>\r\n<li>Gunnery [2->3] 30 mins</li>\r\n"
                                             "<li>Navigation [1->3] 10 hours, 20 mins</li>\r\n</ol>\r\n")))
        << page.toStdString();
    EXPECT_TRUE(page.endsWith(QStringLiteral("</BODY><HTML>")));

    // Gunnery is in training and Navigation is queued, so the queue is emptied and the training
    // stopped before the page can report that nothing is planned.
    w.pilot->queue.EmptyQueue(true);
    w.pilot->StopTraining();
    page = w.igb(QStringLiteral("/queue"));
    EXPECT_TRUE(page.contains(QStringLiteral("for: aria vex\r\n<br>No Skills Planned!\r\n"))) << page.toStdString();

    // The name comes from the request and is printed even when no such character exists, so it
    // must come back escaped.
    w.rec.charName = QStringLiteral("<b>nobody</b>");
    page = w.igb(QStringLiteral("/queue"));
    EXPECT_TRUE(page.contains(QStringLiteral("for: &lt;b&gt;nobody&lt;/b&gt;\r\n<br>Character NOT FOUND!")));
}

TEST_F(IgbPagesTest, timeToTrain_bandsInOrderAndTheSkillInTraining)
{
    const QString page = w.browser(QStringLiteral("/ttt"));
    // The star marking the skill in training takes one column, so the name is padded to 29 here
    // and to 30 for Navigation. Both rows then reach column 32 before the level, which keeps the
    // list aligned.
    const QString gunnery = QStringLiteral("<br><b>TRAINING TIME from  0 to 1 hours</b><br><br>\r\n  *") +
                            QStringLiteral("Gunnery").leftJustified(29) + QStringLiteral(" III  ....... 30 mins<br>");
    EXPECT_TRUE(page.contains(gunnery)) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("  ") + QStringLiteral("Navigation").leftJustified(30) + QStringLiteral(" II  ....... ")));
    EXPECT_FALSE(page.contains(QStringLiteral("Mechanics")));
    // Rows run from the shortest training time to the longest: Gunnery with 30 minutes falls into
    // the first band, ahead of Navigation.
    EXPECT_LT(page.indexOf(QStringLiteral("Gunnery")), page.indexOf(QStringLiteral("Navigation")));
    EXPECT_TRUE(page.contains(QStringLiteral("for: Aria Vex<br>")));

    w.shown = false;
    EXPECT_TRUE(w.browser(QStringLiteral("/ttt")).contains(QStringLiteral("<br>No Character Found<br><br>")));
}

// The order of the steps matters: later addresses and file contents follow from the notes saved
// before them.
TEST_F(IgbPagesTest, notes_roundTripThroughEveryPage)
{
    EXPECT_TRUE(w.igb(QStringLiteral("/notes")).contains(QStringLiteral("notes file is empty")));

    // A refused note uses up no address: the next one saved still gets 20080303120000.
    EXPECT_TRUE(w.igb(QStringLiteral("/notes/savenote"), QStringLiteral("subject=&note=x"))
                    .contains(QStringLiteral("<h1>Subject required</h1>")));
    // The body mixes both space encodings and both line endings. A plus and %20 each become a
    // space, and CR LF and a lone LF each become one br tag in the file.
    EXPECT_TRUE(w.igb(QStringLiteral("/notes/savenote"),
                      QStringLiteral("subject=Buy+ore&note=line+one%0D%0Aline%20two%0A%3Cscript%3E"))
                    .contains(QStringLiteral("<h1>Note saved</h1>")));
    // Same second: the second note gets the next second as its key.
    w.igb(QStringLiteral("/notes/savenote"), QStringLiteral("subject=Global+one&note=g&global=1"));
    // With station and region cleared, only the system is left for the next note. Its location
    // line keeps the empty places, giving ",jita," in the order station, system, region.
    w.rec.stationName.clear();
    w.rec.regionName.clear();
    w.igb(QStringLiteral("/notes/savenote"), QStringLiteral("subject=Second&note=two"));

    const QString file = w.cfg.NotesDir() + QStringLiteral("aria vex.dat");
    // New notes go in at the top of the file, so Second with its key ending in 01 stands before
    // the note ending in 00.
    EXPECT_TRUE(fileText(file).startsWith(QStringLiteral("#:note\r\ndate=20080303120001\r\nsubject=Second\r\nlocation=,jita,\r\ntwo\r\n \r\n#:note\r\ndate=20080303120000\r\n")))
        << fileText(file).toStdString();
    // The script tag is stored as typed; escaping happens when a page is built, as the checks on
    // the shown note and the edit form confirm.
    EXPECT_TRUE(fileText(file).contains(QStringLiteral("line one<br>line two<br><script>")));

    QString list = w.igb(QStringLiteral("/notes/"));
    // The character's notes come first, newest on top, then the global one. The global note has
    // the same digits as Buy ore, so only the G tells their addresses apart.
    EXPECT_EQ(addresses(list), (QStringList{QStringLiteral("20080303120001"), QStringLiteral("20080303120000"),
                                            QStringLiteral("G20080303120000")}));
    EXPECT_TRUE(list.contains(QStringLiteral("03/03/08 12:00 <a href=\"/notes/date=20080303120000\">Buy ore</a><br>")));

    QString shown = w.igb(QStringLiteral("/notes/date=20080303120000"));
    EXPECT_TRUE(shown.contains(QStringLiteral("<h1>Buy ore</h1>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("written 03/03/2008 12:00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("line one<br>line two<br>&lt;script&gt;")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<i>station:</i> jita iv - moon 4<br>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<i>region:</i> the forge<br>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("/notes/editnote/date=20080303120000")));

    // Only the system was known for the second note.
    shown = w.igb(QStringLiteral("/notes/date=20080303120001"));
    EXPECT_TRUE(shown.contains(QStringLiteral("<i>system:</i> jita<br>")));
    EXPECT_FALSE(shown.contains(QStringLiteral("station:")));
    EXPECT_FALSE(shown.contains(QStringLiteral("region:")));

    // Capitals in the path and a lower-case g reach the global note.
    shown = w.igb(QStringLiteral("/NOTES/DATE=G20080303120000"));
    EXPECT_TRUE(shown.contains(QStringLiteral("<h1>Global one</h1>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("/notes/deletenote/date=G20080303120000")));

    // The edit form reverses the stored form: br tags become CR LF again, so that the text area
    // shows real lines, while other markup is escaped.
    const QString edit = w.igb(QStringLiteral("/notes/editnote/date=20080303120000"));
    EXPECT_TRUE(edit.contains(QStringLiteral("value=\"Buy ore\"")));
    EXPECT_TRUE(edit.contains(QStringLiteral(">line one\r\nline two\r\n&lt;script&gt;</textarea>")));
    // The address travels in the form's action, which is how the save finds the note to replace.
    EXPECT_TRUE(edit.contains(QStringLiteral("action=\"/notes/saveeditnote/date=20080303120000\"")));

    // Editing replaces subject and text but keeps date and location. The file still names the
    // station and region although the record lost both above, so the location comes from the note
    // and not from the current request.
    EXPECT_TRUE(w.igb(QStringLiteral("/notes/saveeditnote/date=20080303120000"), QStringLiteral("subject=Sell+ore&note=done"))
                    .contains(QStringLiteral("<h1>Note saved</h1>")));
    EXPECT_TRUE(w.igb(QStringLiteral("/notes/date=20080303120000")).contains(QStringLiteral("<h1>Sell ore</h1>")));
    EXPECT_TRUE(fileText(file).contains(QStringLiteral("subject=Sell ore\r\nlocation=jita iv - moon 4,jita,the forge\r\ndone\r\n")));

    EXPECT_TRUE(w.igb(QStringLiteral("/notes/deletenote/date=20080303120000")).contains(QStringLiteral("<h1>Note deleted</h1>")));
    // Deleting leaves the subject and date in the file under a *deleted* line; the list then
    // passes over that entry.
    EXPECT_TRUE(fileText(file).contains(QStringLiteral("*deleted*\r\ndate=20080303120000\r\nsubject=Sell ore")));
    EXPECT_EQ(addresses(w.igb(QStringLiteral("/notes/"))),
              (QStringList{QStringLiteral("20080303120001"), QStringLiteral("G20080303120000")}));

    // Without the date the link follows the paragraph tag directly, and without the location even
    // the known system is left out.
    w.cfg.ShowNoteDate = false;
    w.cfg.ShowNoteLocation = false;
    EXPECT_TRUE(w.igb(QStringLiteral("/notes")).contains(QStringLiteral("<p><a href=\"/notes/date=20080303120001\">Second</a><br>")));
    EXPECT_FALSE(w.igb(QStringLiteral("/notes/date=20080303120001")).contains(QStringLiteral("system:")));
}

TEST_F(IgbPagesTest, notes_missingNotesAndFiles)
{
    // The answer is compared with the whole page, not searched for in it. The two messages differ
    // by an exclamation mark, and an unknown page below /notes or /minerals gives an empty text.
    struct Case {
        const char *path;
        const char *params;
        const char *answer;
    } const cases[] = {
        {"/notes/date=20080303120000", "", "note not found!"},
        {"/notes/date=G20080303120000", "", "note not found!"},
        {"/notes/deletenote/date=20080303120000", "", "note not found!"},
        {"/notes/saveeditnote/date=20080303120000", "subject=x", "note not found"},
        {"/notes/unknown", "", ""},
        {"/minerals/unknown", "", ""},
    };
    for (const Case &c : cases) {
        const QString page = w.igb(QString::fromLatin1(c.path), QString::fromLatin1(c.params));
        EXPECT_EQ(page, QString::fromLatin1(c.answer)) << c.path;
    }
    // An edit form for a note that does not exist has empty fields.
    const QString edit = w.igb(QStringLiteral("/notes/editnote/date=1"));
    EXPECT_TRUE(edit.contains(QStringLiteral("value=\"\"")));
}

TEST_F(IgbPagesTest, notes_characterNamesNeverLeaveTheNotesFolder)
{
    // The names cover parent folders, both kinds of slash, a drive letter, a reserved word and a
    // control character. The \x01 escape ends before the n, which is no hex digit.
    for (const char *name : {"../evil", "a/b", "c:\\x", "..", "global", "nul\x01name"}) {
        w.rec.charName = QString::fromLatin1(name);
        w.igb(QStringLiteral("/notes/savenote"), QStringLiteral("subject=s&note=n"));
        // Reading is checked as well as writing: for such a name the list page must behave as if
        // there were no notes.
        EXPECT_TRUE(w.igb(QStringLiteral("/notes/")).contains(QStringLiteral("notes file is empty"))) << name;
    }
    EXPECT_EQ(QDir(w.cfg.NotesDir()).entryList(QDir::Files), QStringList());
    // This is where "../evil" would end up with the notes folder directly inside the temporary
    // one.
    EXPECT_FALSE(QFile::exists(w.dir.filePath(QStringLiteral("evil.dat"))));

    // An ordinary browser without a shown character writes to "test.dat"; one with writes to the
    // character's file, which the in-game browser shares.
    w.shown = false;
    w.browser(QStringLiteral("/notes/savenote"), QStringLiteral("subject=t"));
    EXPECT_TRUE(QFile::exists(w.cfg.NotesDir() + QStringLiteral("test.dat")));
    w.shown = true;
    w.browser(QStringLiteral("/notes/savenote"), QStringLiteral("subject=Shared"));
    // The loop left its last bad name in the record, so a proper one is needed before the in-game
    // browser can reach the shared file.
    w.rec.charName = QStringLiteral("aria vex");
    EXPECT_TRUE(w.igb(QStringLiteral("/notes/")).contains(QStringLiteral(">Shared</a>")));
}

TEST_F(IgbPagesTest, insertedTextIsEscapedAndNeverFilledAgain)
{
    // Decoded, the subject contains the placeholder for the note and the note contains the one for
    // the subject. If inserted text were scanned again, each would pull in the other.
    w.igb(QStringLiteral("/notes/savenote"), QStringLiteral("subject=%40%40NOTE%40%40+%3Cimg+src%3Dx%3E&note=%40%40SUBJECT%40%40"));
    const QString page = w.igb(QStringLiteral("/notes/date=20080303120000"));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>@@NOTE@@ &lt;img src=x&gt;</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p>@@SUBJECT@@</p>")));
    // Names match without regard to case, so x takes X's value @@Y@@, which stays as text because
    // the scan goes on behind it. The template's own Y becomes 2, and z, having no value, is left
    // as it stands.
    EXPECT_EQ(THTTPresponder::FillPlaceholders(QStringLiteral("a@@x@@b@@Y@@@@z@@"),
                                               {{QStringLiteral("X"), QStringLiteral("@@Y@@")}, {QStringLiteral("y"), QStringLiteral("2")}}),
              QStringLiteral("a@@Y@@b2@@z@@"));
    // UTF-8 form bytes come back as the characters typed; cut or bad escapes do not break anything.
    const auto params = THTTPresponder::ParseParams(QStringLiteral("a=%C3%A9t%C3%A9&b=%4&c=%zz&a=second&d"));
    // The first of two equal names wins, so a=second has no effect. A cut escape stays as text,
    // %zz turns into a question mark, and a name without an equals sign is still present.
    EXPECT_EQ(params.value(QStringLiteral("a")), QStringLiteral("été"));
    EXPECT_EQ(params.value(QStringLiteral("b")), QStringLiteral("%4"));
    EXPECT_EQ(params.value(QStringLiteral("c")), QStringLiteral("?"));
    EXPECT_TRUE(params.contains(QStringLiteral("d")));
}

TEST_F(IgbPagesTest, calculatorPages)
{
    QString page = w.browser(QStringLiteral("/minerals/setprices"));
    EXPECT_TRUE(page.contains(QStringLiteral("name=\"trit\" size=\"12\" value=\"1.5\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("name=\"morph\" size=\"12\" value=\"17000\"")));

    // A single comma or point is taken as the decimal mark, so 2,25 becomes 2.25. The text abc,
    // the two marks in 1.000,5 and the negative -3 are refused one by one, without stopping the
    // valid fields from being saved.
    page = w.browser(QStringLiteral("/minerals/updateprice"), QStringLiteral("trit=2,25&pye=abc&mex=1.000,5&iso=-3&morph=16000.5"));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Settings saved</h1>")));
    EXPECT_DOUBLE_EQ(w.cfg.minerals.tritanium, 2.25);
    EXPECT_DOUBLE_EQ(w.cfg.minerals.pyerite, 4.5);
    EXPECT_DOUBLE_EQ(w.cfg.minerals.mexallon, 15);
    EXPECT_DOUBLE_EQ(w.cfg.minerals.isogen, 62);
    EXPECT_DOUBLE_EQ(w.cfg.minerals.morphite, 16000.5);
    EXPECT_EQ(w.cfg.settings().ReadString(QStringLiteral("minerals"), QStringLiteral("tritanium")), QStringLiteral("2.25"));

    page = w.browser(QStringLiteral("/minerals/setstanding"));
    EXPECT_TRUE(page.contains(QStringLiteral("name=\"standing\" size=\"8\" value=\"0\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("name=\"constant\" size=\"8\" value=\"37.5\"")));
    w.browser(QStringLiteral("/minerals/updatestanding"), QStringLiteral("standing=6,67&equipment=x&constant=37.5"));
    // Standing is held in thousandths: 6,67 becomes 6670. The unreadable equipment field does not
    // block it, and the value is saved under the character's own section.
    EXPECT_EQ(w.pilot->standing, 6670);
    EXPECT_EQ(w.pilot->equipment, 30000);
    EXPECT_EQ(w.cfg.settings().ReadInteger(QStringLiteral("character.Aria Vex"), QStringLiteral("Standing"), 0), 6670);

    // The price form set 2.25, so the price is put back for the sums below. Three batches of 333
    // give 3 * 1000 * 0.675 = 2025 units, and 2025 * 1.5 = 3037.5 is cut to 3,037. The standing of
    // 6670 saved above removes the tax.
    w.cfg.minerals.tritanium = 1.5;
    page = w.browser(QStringLiteral("/minerals/calculate1"), QStringLiteral("ore=veldspar&amount=1000"));
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>yield when refining 1000 units of veldspar:</h2>")));
    EXPECT_TRUE(page.contains(QStringLiteral("2,025 tritanium: 3,037 isk<br>"))) << page.toStdString(); // no tax
    EXPECT_TRUE(page.contains(QStringLiteral("<br>unrefined veldspar: 1")));

    // The amount must be a whole text of digits above zero: 12x is not read as 12. An unknown ore
    // name is decoded first and escaped when shown.
    struct Case {
        const char *params;
        const char *shows;
    } const cases[] = {
        {"ore=veldspar", "<p>invalid amount</p>"},
        {"ore=veldspar&amount=12x", "<p>invalid amount</p>"},
        {"ore=veldspar&amount=-5", "<p>invalid amount</p>"},
        {"amount=10", "<p>please select an ore type</p>"},
        {"ore=%3Cb%3Egold&amount=10", "unknown ore: &lt;b&gt;gold<br>"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(w.browser(QStringLiteral("/minerals/calculate1"), QString::fromLatin1(c.params)).contains(QString::fromLatin1(c.shows)))
            << c.params;

    // An equipment value of -1 means not configured: the calculation is refused and the form shows
    // an empty field instead of the number.
    w.pilot->equipment = -1;
    EXPECT_TRUE(w.browser(QStringLiteral("/minerals/calculate1"), QStringLiteral("ore=omber&amount=10"))
                    .contains(QStringLiteral("please configure valid variables first")));
    EXPECT_TRUE(w.browser(QStringLiteral("/minerals/setstanding")).contains(QStringLiteral("name=\"equipment\" size=\"8\" value=\"\"")));

    // Pages that need a character, asked by a browser without one.
    w.shown = false;
    // The parameters are valid for a calculation, so the missing character alone decides the
    // answer.
    for (const char *path : {"/minerals/setstanding", "/minerals/updatestanding", "/minerals/calculate1"})
        EXPECT_TRUE(w.browser(QString::fromLatin1(path), QStringLiteral("ore=omber&amount=10"))
                        .contains(QStringLiteral("<p>no character selected</p>")))
            << path;
}
