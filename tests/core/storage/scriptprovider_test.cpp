/*
 * Tests TScriptProvider, which holds a text of "#:name" sections as a list of lines. Most tests
 * write such lines to a temporary file through TSecure, load them with a fixed FileVersion, and
 * then check the result code, the section text, the line list or a finished page. Load judges the
 * identifier section against FileVersion, but the sections stay readable even when it reports a
 * mismatch. The last two tests load the built scripts.bfs and check that its sections keep the
 * placeholders, links and form fields listed here, and that its XML templates parse.
 */
#include "storage/scriptprovider.h"

#include "testsupport.h"
#include "util/errors.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Ends the last line with a break as well: {"a", "b"} gives "a\r\nb\r\n". An empty list gives an
// empty text, which serves as the empty-file case.
QString joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + kCrLf;
    return text;
}

class ScriptProviderTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("scripts.bfs")); }
    void write(const QStringList &lines) const { TSecure().WriteFile(joinLines(lines), path()); }
    // Writes the lines, loads them and hands the provider back whatever code Load returned, so a
    // test can look at the sections of a rejected file too. Pass result when the code matters.
    TScriptProvider loaded(const QStringList &lines, int *result = nullptr) const
    {
        write(lines);
        TScriptProvider provider;
        // Must be set before Load, which compares the file's applicationversion with it.
        provider.FileVersion = QStringLiteral("0.0.16.9");
        const int r = provider.Load(path());
        if (result)
            *result = r;
        return provider;
    }

    QTemporaryDir m_dir;
};

const QStringList kThreeSections = {
    QStringLiteral("#:identifier"), QStringLiteral("applicationversion=0.0.16"), QStringLiteral("scriptversion=1"),
    QStringLiteral("#:alpha"),      QStringLiteral("a1"),                        QStringLiteral("a2"),
    QStringLiteral("#:beta"),       QStringLiteral("b1"),
};

TEST_F(ScriptProviderTest, GetScript_dropsCommentsAndKeepsLinesAsWritten)
{
    // Covers the line rules at once. Spaces after a section name are ignored, lines starting with
    // // are dropped even when indented, and blank lines, indentation and trailing tabs survive.
    // There is no identifier section, so Load does not report success here, yet the lines can
    // still be queried.
    const TScriptProvider p = loaded({
        QStringLiteral("text before any section"),
        QStringLiteral("#:Footer  "),
        QStringLiteral("  <p>Indented</p>\t"),
        QStringLiteral("// a note"),
        QStringLiteral("   // an indented note"),
        QStringLiteral(""),
        QStringLiteral("last"),
        QStringLiteral("#:other"),
        QStringLiteral("not footer"),
    });
    EXPECT_EQ(p.GetScript(QStringLiteral("footer")), QStringLiteral("  <p>Indented</p>\t\r\n\r\nlast\r\n"));
    EXPECT_EQ(p.GetFooter(), p.GetScript(QStringLiteral("FOOTER")));
    EXPECT_EQ(p.GetScript(QStringLiteral("absent")), QString());
    // Text ahead of the first "#:" header belongs to no section and cannot be fetched by its own
    // wording.
    EXPECT_EQ(p.GetScript(QStringLiteral("text before any section")), QString());
}

TEST_F(ScriptProviderTest, GetScript_repeatedSectionsJoinUnlessTheHeaderFollowsInside)
{
    // The second "#:x" comes after y has ended the first one, so its text is joined on. The "#:X"
    // comes while x is still being collected, and there it ends the section like any other header,
    // which is why "three" is missing from the result.
    const TScriptProvider p = loaded({
        QStringLiteral("#:x"), QStringLiteral("one"),
        QStringLiteral("#:y"), QStringLiteral("why"),
        QStringLiteral("#:x"), QStringLiteral("two"),
        QStringLiteral("#:X"), QStringLiteral("three"),
    });
    EXPECT_EQ(p.GetScript(QStringLiteral("x")), QStringLiteral("one\r\ntwo\r\n"));
}

TEST_F(ScriptProviderTest, Load_comparesTheIdentifierWithTheProgramVersion)
{
    struct Case {
        const char *application;
        int expected;
    };
    const Case cases[] = {
        {"0.0.16", TScriptProvider::kLoaded},
        {"0.0.16.9", TScriptProvider::kLoaded},
        {"0", TScriptProvider::kLoaded},
        {"0.0.16.9.77", TScriptProvider::kLoaded}, // parts past the fourth are not compared
        {" 0.0.16 ", TScriptProvider::kLoaded},
        {"0.0.15", TScriptProvider::kVersionMismatch},
        {"1.0", TScriptProvider::kVersionMismatch},
        {"0.0.16.8", TScriptProvider::kVersionMismatch},
        {"", TScriptProvider::kInvalidFormat},
    };
    for (const Case &c : cases) {
        int result = -1;
        const TScriptProvider p = loaded({QStringLiteral("#:Identifier"),
                                          QStringLiteral("ApplicationVersion=") + QLatin1String(c.application),
                                          QStringLiteral("scriptversion=1"), QStringLiteral("#:page"),
                                          QStringLiteral("body")},
                                         &result);
        EXPECT_EQ(result, c.expected) << c.application;
        // Holds for the rejected cases as well: a mismatch or format error is reported through the
        // code, and the sections remain available.
        EXPECT_EQ(p.GetScript(QStringLiteral("page")), QStringLiteral("body\r\n")) << c.application;
    }
}

TEST_F(ScriptProviderTest, Load_withoutUsableIdentifierIs602)
{
    // In order: no identifier section, an empty one, a missing scriptversion, a missing
    // applicationversion, an empty scriptversion, and an empty file. Both keys must be present
    // with a value.
    const QStringList files[] = {
        {QStringLiteral("#:page"), QStringLiteral("body")},
        {QStringLiteral("#:identifier"), QStringLiteral("#:page"), QStringLiteral("body")},
        {QStringLiteral("#:identifier"), QStringLiteral("applicationversion=0.0.16")},
        {QStringLiteral("#:identifier"), QStringLiteral("scriptversion=1")},
        {QStringLiteral("#:identifier"), QStringLiteral("applicationversion=0.0.16"), QStringLiteral("scriptversion=")},
        {},
    };
    for (const QStringList &file : files) {
        int result = -1;
        loaded(file, &result);
        EXPECT_EQ(result, TScriptProvider::kInvalidFormat) << file.join(u'|').toStdString();
    }
}

TEST_F(ScriptProviderTest, Load_versionThatIsNotNumbersRaises)
{
    // Each entry breaks one rule: a letter, an empty part in the middle, a sign, an empty part at
    // the end, and a number too large for 32 bits. These raise, whereas a wholly empty version
    // only returns kInvalidFormat.
    const char *const bad[] = {"0.x.16", "1..2", "-1", "0.0.16.", "1.2.3.99999999999"};
    for (const char *version : bad) {
        write({QStringLiteral("#:identifier"), QStringLiteral("applicationversion=") + QLatin1String(version),
               QStringLiteral("scriptversion=1")});
        TScriptProvider provider;
        provider.FileVersion = QStringLiteral("0.0.16.9");
        // Written out instead of using EXPECT_THROW because the message has to be checked too, and
        // it must quote the version as it stands in the file.
        try {
            provider.Load(path());
            ADD_FAILURE() << version << " did not raise";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("invalid version format: ") + QLatin1String(version));
        }
    }
    // Now the file is valid and the program's own version is the malformed one, which must raise
    // the same exception type.
    write(kThreeSections);
    TScriptProvider provider;
    provider.FileVersion = QStringLiteral("0.0.x");
    EXPECT_THROW(provider.Load(path()), EConvertError);
}

TEST_F(ScriptProviderTest, Load_missingFileIs101AndKeepsTheLines)
{
    TScriptProvider p = loaded(kThreeSections);
    // A missing file is reported as a result code, not as an exception, and the lines of the
    // earlier Load stay untouched.
    EXPECT_EQ(p.Load(m_dir.filePath(QStringLiteral("missing.bfs"))), TScriptProvider::kFileMissing);
    EXPECT_EQ(p.lines(), kThreeSections);
}

TEST_F(ScriptProviderTest, SetScript_replacesOneSectionAndMovesItToTheEnd)
{
    TScriptProvider p = loaded(kThreeSections);
    // "Alpha" finds the section "#:alpha" regardless of case. The old header and body are removed,
    // and the new header takes the caller's spelling.
    p.SetScript(QStringLiteral("Alpha"), QStringLiteral("new"));
    const QStringList expected = {
        QStringLiteral("#:identifier"), QStringLiteral("applicationversion=0.0.16"), QStringLiteral("scriptversion=1"),
        QStringLiteral("#:beta"),       QStringLiteral("b1"),
        QStringLiteral("#:Alpha"),      QStringLiteral("new"),
    };
    EXPECT_EQ(p.lines(), expected);

    // A new name is simply appended. The text goes in as one list entry even though it contains a
    // line break, so two entries are added, not three.
    p.SetScript(QStringLiteral("gamma"), QStringLiteral("g1\r\ng2"));
    EXPECT_EQ(p.lines().mid(expected.size()), (QStringList{QStringLiteral("#:gamma"), QStringLiteral("g1\r\ng2")}));
}

TEST_F(ScriptProviderTest, Save_writesWhatLoadReadsBack)
{
    TScriptProvider p = loaded(kThreeSections);
    // The entry with an embedded break becomes two lines on disk. The checks below therefore
    // compare section text, which is the same before and after, and not the line lists.
    p.SetScript(QStringLiteral("gamma"), QStringLiteral("g1\r\ng2"));
    const QString saved = m_dir.filePath(QStringLiteral("saved.bfs"));
    p.Save(saved);

    TScriptProvider again;
    again.FileVersion = QStringLiteral("0.0.16.9");
    EXPECT_EQ(again.Load(saved), TScriptProvider::kLoaded);
    EXPECT_EQ(again.GetScript(QStringLiteral("gamma")), QStringLiteral("g1\r\ng2\r\n"));
    EXPECT_EQ(again.GetScript(QStringLiteral("alpha")), QStringLiteral("a1\r\na2\r\n"));
    // Reads the saved file without the provider, which shows that Save ends each entry with a line
    // break, including the last.
    EXPECT_EQ(TSecure().ReadFile(saved), joinLines(p.lines()));
}

TEST_F(ScriptProviderTest, GetPage_wrapsTheSectionOrNamesTheMissingOne)
{
    TScriptProvider p = loaded({QStringLiteral("#:footer"), QStringLiteral("<hr>"), QStringLiteral("#:hello"),
                                QStringLiteral("<p>hi</p>")});
    // Set after loading, since the title is put together when the header is requested.
    p.ProductName = QStringLiteral("Skillwright");
    // The @@STYLESHEET@@ placeholder is expected to remain in the result; GetHeader and GetPage do
    // not fill it.
    EXPECT_EQ(p.GetHeader(), QStringLiteral("<HEAD><TITLE>Skillwright</TITLE>@@STYLESHEET@@</HEAD>"));
    EXPECT_EQ(p.GetPage(QStringLiteral("hello")),
              QStringLiteral("<HTML><HEAD><TITLE>Skillwright</TITLE>@@STYLESHEET@@</HEAD><BODY><p>hi</p>\r\n"
                             "<hr>\r\n</BODY></HTML>"));
    // A missing section does not raise. The page then carries an error text with the requested
    // name and the file's name without its folder, followed by the footer.
    EXPECT_TRUE(p.GetPage(QStringLiteral("min_index"))
                    .contains(QStringLiteral("<H1>ERROR</H1>The requested script, min_index, was not found in "
                                             "scripts.bfs<hr>")));
}

// The shipped scripts.bfs, generated into the build tree's bin/data by the skw_bfs_data target.
QString shippedFile(const QString &name)
{
    // Looks beside the test binary, so the data must have been built in the same build tree. The
    // unnamed namespace keeps this helper apart from the one of the same name in msgobj_test.cpp.
    const QString testsDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).path();
    return testsDir + QStringLiteral("/../bin/data/") + name;
}

// Works on its own copy of the text and ignores case in placeholders, so "@@int@@" is filled by
// the "@@INT@@" pair. Pairs are applied in order, which means a value containing a later
// placeholder would be replaced in turn.
QString replaced(QString text, const QList<std::pair<const char *, const char *>> &values)
{
    for (const auto &[placeholder, value] : values)
        text.replace(QLatin1String(placeholder), QLatin1String(value), Qt::CaseInsensitive);
    return text;
}

TEST(ShippedScripts, EverySectionIsThereWithItsPlaceholdersAndLinks)
{
    const QString file = shippedFile(QStringLiteral("scripts.bfs"));
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString() << " missing: build the skw_bfs_data target";
    TScriptProvider p;
    // FileVersion is left at its default here, so the shipped identifier has to match the version
    // the provider starts with. Both this and the check above stop the test, because the section
    // checks mean nothing without a loaded file.
    ASSERT_EQ(p.Load(file), TScriptProvider::kLoaded) << "program version " SKW_VERSION;

    struct Section {
        const char *name;
        QStringList needs;
    };
    // The needs are plain pieces of text searched with case, so a placeholder must appear in
    // exactly this spelling. An empty list asks only that the section exists and is not blank.
    // When a template's link or field name changes, its row must change with it.
    const Section sections[] = {
        {"footer", {}},
        {"stylesheet", {"<style"}},
        {"index", {"@@VERSION@@", "@@BACK@@", "@@CORPINFO@@", "@@BACK@@queue", "@@BACK@@ttt", "@@BACK@@notes/",
                   "@@BACK@@minerals/"}},
        {"notrust", {}},
        {"not implemented", {}},
        {"corpinfo", {}},
        {"notes", {"@@NOTELIST@@", "/notes/newnote"}},
        {"shownote", {"@@SUBJECT@@", "@@DATE@@", "@@NOTE@@", "@@STATION@@", "@@SYSTEM@@", "@@REGION@@",
                      "/notes/editnote/date=@@RAWDATE@@", "/notes/deletenote/date=@@RAWDATE@@"}},
        {"newnote", {"/notes/savenote", "name=\"subject\"", "name=\"note\"", "name=\"global\" value=\"1\""}},
        {"editnote", {"/notes/saveeditnote/date=@@DATE@@", "@@SUBJECT@@", "@@NOTE@@", "name=\"subject\"",
                      "name=\"note\""}},
        {"notesaved", {}},
        {"notedeleted", {}},
        {"subjectrequired", {}},
        {"min_index", {"/minerals/calculate1", "name=\"ore\"", "name=\"amount\"", "value=\"dark ochre\"",
                       "value=\"mercoxit\"", "/minerals/configure"}},
        {"min_configure", {"/minerals/setprices", "/minerals/setstanding"}},
        {"min_setstanding", {"/minerals/updatestanding", "@@STANDING@@", "@@EQUIPMENT@@", "@@CONSTANT@@",
                             "name=\"standing\"", "name=\"equipment\"", "name=\"constant\""}},
        {"min_setprices", {"/minerals/updateprice", "@@TRITANIUM@@", "@@PYERITE@@", "@@MEXALLON@@", "@@NOCXIUM@@",
                           "@@ISOGEN@@", "@@MORPHITE@@", "@@MEGACYTE@@", "@@ZYDRINE@@", "name=\"trit\"",
                           "name=\"pye\"", "name=\"mex\"", "name=\"nocx\"", "name=\"iso\"", "name=\"zyd\"",
                           "name=\"mega\"", "name=\"morph\""}},
        {"min_savedsettings", {}},
        {"min_calc1", {"@@RESULTNAME@@", "@@RESULTS@@"}},
        {"min_error", {"@@MESSAGE@@"}},
        {"ExportXML", {"@@XMLBODY@@"}},
        {"ExportHTML", {"@@STYLE@@", "@@HTMLBODY@@"}},
        {"ExportCSS", {"body {"}},
        {"safeaccess", {"<html>", "</html>"}},
        {"blankCharacterSheet", {"@@CHARNAME@@", "@@CHARID@@", "@@VERSION@@", "@@DATETIME@@", "@@INT@@", "@@PER@@",
                                 "@@WIL@@", "@@CHA@@", "@@MEM@@"}},
        {"notifyRTFmain", {"@@DATA@@", "@@TABSTOP@@"}},
    };
    for (const Section &s : sections) {
        const QString body = p.GetScript(QLatin1String(s.name));
        EXPECT_FALSE(body.trimmed().isEmpty()) << s.name;
        for (const QString &needed : s.needs)
            EXPECT_TRUE(body.contains(needed)) << s.name << " lacks " << needed.toStdString();
    }
}

TEST(ShippedScripts, XmlTemplatesAreWellFormedOnceFilled)
{
    TScriptProvider p;
    ASSERT_EQ(p.Load(shippedFile(QStringLiteral("scripts.bfs"))), TScriptProvider::kLoaded);

    // Trimmed because an XML declaration is valid only at the very first character.
    const QString sheet = replaced(p.GetScript(QStringLiteral("blankCharacterSheet")).trimmed(),
                                   {{"@@CHARNAME@@", "Ada Vex"}, {"@@CHARID@@", "90000001"}, {"@@VERSION@@", "0.0.16.9"},
                                    {"@@DATETIME@@", "20240131120000"}, {"@@INT@@", "7"}, {"@@PER@@", "8"},
                                    {"@@WIL@@", "9"}, {"@@CHA@@", "5"}, {"@@MEM@@", "6"}});
    QXmlStreamReader xml(sheet);
    // Holds the names of the currently open elements, so each text can be recorded with its full
    // path. The entry for 7 becomes
    // "charactersheet/characters/character/attributes/intelligence=7".
    QStringList path;
    QStringList found;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path.append(xml.name().toString());
            if (xml.name() == u"character")
                found << QStringLiteral("name=") + xml.attributes().value(QStringLiteral("name")).toString()
                      << QStringLiteral("id=") + xml.attributes().value(QStringLiteral("characterID")).toString();
        } else if (xml.isEndElement()) {
            // Never runs on an empty list, since the reader reports an end element only for one it
            // has opened.
            path.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            // Whitespace between elements is skipped; otherwise the template's indentation would
            // be recorded as values.
            found << path.join(u'/') + u'=' + xml.text().toString();
        }
    }
    // atEnd() is also true after a parse error, so leaving the loop does not yet prove that the
    // document is well formed.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (const char *expected : {"name=Ada Vex", "id=90000001",
                                 "charactersheet/characters/character/attributes/intelligence=7",
                                 "charactersheet/characters/character/attributes/perception=8",
                                 "charactersheet/characters/character/attributes/willpower=9",
                                 "charactersheet/characters/character/attributes/charisma=5",
                                 "charactersheet/characters/character/attributes/memory=6",
                                 "charactersheet/characterManager/Application=Skillwright",
                                 "charactersheet/characterManager/UpdateTime=20240131120000"})
        EXPECT_TRUE(found.contains(QLatin1String(expected))) << expected;

    // The inserted body has two elements side by side, and XML allows one root, so the template
    // has to supply the enclosing element.
    QXmlStreamReader wrapped(replaced(p.GetScript(QStringLiteral("ExportXML")),
                                      {{"@@XMLBODY@@", "<header><title>t</title></header><appInfo></appInfo>"}}));
    // The reader parses as it goes, so an error near the end shows up only once the whole text has
    // been read.
    while (!wrapped.atEnd())
        wrapped.readNext();
    EXPECT_FALSE(wrapped.hasError()) << wrapped.errorString().toStdString();
}

} // namespace
