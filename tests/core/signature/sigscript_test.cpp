/*
 * Pins down the text format of signature scripts and the replacements that fill a signature's
 * text. Script lines go through ParseScript into a TSettings and back out through WriteScript;
 * font tags, bracketed value tags, custom variables and font segments are tested on plain strings.
 * The fixture at the end loads a character from two sheets and replaces its %...% variables
 * through a counting probe, so a test sees both the resulting text and whether the server was
 * asked. Many expected values are literals that fix letter case, fallbacks and the handling of
 * unterminated input.
 */
#include "../model/characterworld.h"

#include "signature/sigscript.h"
#include "signature/sigvariables.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Joins with CR LF but adds none after the last line, so a single-line case reaches the parser
// without any line end. Calls with several lines are what exercise the splitting.
TSettings parse(const QStringList &lines) { return ParseScript(lines.join(QStringLiteral("\r\n"))); }

} // namespace

// Two fallbacks must stay apart: a missing key leaves the value of a new TSettings, while an
// unreadable value takes the key's own default. That is why interval is 0 here but 2000 after
// "interval=fast", and transparentColor is 0 here but 32896 after "transparentColor=x".
TEST(SigScript, absentKeysKeepTheNewSettingsValues)
{
    const TSettings s = parse({QStringLiteral("# Skillwright signature script file")});
    EXPECT_EQ(s.interval, 0);
    EXPECT_EQ(s.transparentColor, 0);
    EXPECT_EQ(s.ditherMode, kDitherFloydSteinberg);
    EXPECT_EQ(s.colorReduction, kReduceQuantize);
    EXPECT_EQ(s.gifCompression, 0);
    EXPECT_EQ(s.imageType, kImageJpg);
    EXPECT_FALSE(s.eveFont);
    EXPECT_FALSE(s.backgroundClips);
    EXPECT_TRUE(s.pages.isEmpty());
}

TEST(SigScript, otherValuesTakeTheirDefaults)
{
    // The field function reads one setting as an int, so enums, colours, sizes and flags can share
    // one table; flags need the explicit int().
    struct Case {
        const char *line;
        std::function<int(const TSettings &)> field;
        int expected;
    };
    // Values are compared with their letter case: "center" is accepted, "Center" falls back to
    // left. Flags are read as numbers, so bold=true gives 0 and backgroundClips=2 gives 1. An
    // unknown image type gives GIF although a missing one gives JPG. In the last row "Interval" is
    // not the key "interval", so the setting keeps its starting 0 instead of becoming 100 or 2000.
    const QList<Case> cases{
        {"textAlign=Center", [](const TSettings &s) { return s.textAlign; }, kAlignLeft},
        {"textAlign=center", [](const TSettings &s) { return s.textAlign; }, kAlignCenter},
        {"textAlign=right", [](const TSettings &s) { return s.textAlign; }, kAlignRight},
        {"minWidth=12px", [](const TSettings &s) { return s.minWidth; }, 0},
        {"interval=fast", [](const TSettings &s) { return s.interval; }, 2000},
        {"interval=500", [](const TSettings &s) { return s.interval; }, 500},
        {"font.color=white", [](const TSettings &s) { return s.font.color; }, 16777215},
        {"font.size=", [](const TSettings &s) { return s.font.size; }, 8},
        {"font.BGcolor=-1", [](const TSettings &s) { return s.backgroundColor; }, -1},
        {"font.bold=true", [](const TSettings &s) { return int(s.font.bold); }, 0},
        {"font.italic=1", [](const TSettings &s) { return int(s.font.italic); }, 1},
        {"backgroundClips=2", [](const TSettings &s) { return int(s.backgroundClips); }, 1},
        {"backgroundClips=0", [](const TSettings &s) { return int(s.backgroundClips); }, 0},
        {"AntiAlias=all", [](const TSettings &s) { return s.antiAlias; }, kSmoothAll},
        {"AntiAlias=ALL", [](const TSettings &s) { return s.antiAlias; }, kSmoothNone},
        {"DitherMode=Burkes", [](const TSettings &s) { return s.ditherMode; }, kDitherBurkes},
        {"DitherMode=Atkinson", [](const TSettings &s) { return s.ditherMode; }, kDitherFloydSteinberg},
        {"DitherMode=nearest", [](const TSettings &s) { return s.ditherMode; }, kDitherNearest},
        {"GIFcompression=RLE", [](const TSettings &s) { return s.gifCompression; }, 1},
        {"GIFcompression=rle", [](const TSettings &s) { return s.gifCompression; }, 0},
        {"ColorReduction=Netscape", [](const TSettings &s) { return s.colorReduction; }, kReduceNetscape},
        {"ColorReduction=palette", [](const TSettings &s) { return s.colorReduction; }, kReducePalette},
        {"ColorReduction=many", [](const TSettings &s) { return s.colorReduction; }, kReduceQuantize},
        {"transparency=manual", [](const TSettings &s) { return s.transparency; }, kTransparencyManual},
        {"transparency=yes", [](const TSettings &s) { return s.transparency; }, kTransparencyNone},
        {"transparentColor=x", [](const TSettings &s) { return s.transparentColor; }, 32896},
        {"imageType=BMP", [](const TSettings &s) { return s.imageType; }, kImageBmp},
        {"imageType=PNG", [](const TSettings &s) { return s.imageType; }, kImageGif},
        {"Interval=100", [](const TSettings &s) { return s.interval; }, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.field(parse({QString::fromLatin1(c.line)})), c.expected) << c.line;
}

// A repeated single-value key overwrites, and "font=Arial" must also clear the flag set by
// "font=EVE". Lines without '=' or with an empty key are passed over. A line splits at its first
// '=', so the page "0#two=2" keeps its own. Pages are appended in file order, and two of the three
// begin with "1#", which gives the enabled count of 2.
TEST(SigScript, laterLinesWinAndPagesAccumulate)
{
    const TSettings s = parse({"font=EVE", "font=Arial", "interval=100", "no key here", "=value", "interval=300",
                               "scriptLine=1#one", "scriptLine=0#two=2", "scriptLine=1#three"});
    EXPECT_FALSE(s.eveFont);
    EXPECT_EQ(s.font.name, u"Arial");
    EXPECT_EQ(s.interval, 300);
    EXPECT_EQ(s.pages, (QStringList{"1#one", "0#two=2", "1#three"}));
    EXPECT_EQ(s.EnabledPageCount(), 2);
}

TEST(SigScript, defaultScriptIsTheCharactersAndParses)
{
    const TSettings s = ParseScript(DefaultScript());
    EXPECT_TRUE(s.eveFont);
    EXPECT_EQ(s.interval, 2000);
    EXPECT_EQ(s.backgroundColor, 16777215);
    EXPECT_TRUE(s.fontTransparent);
    EXPECT_EQ(s.imageType, kImageJpg);
    EXPECT_EQ(s.pages, QStringList{"1#You currently have %COUNT% skills and %SP% skillpoints"});
    // PageColor() is computed, not a copy of the stored colour: backgroundColor is 16777215 in the
    // same settings.
    EXPECT_EQ(s.PageColor(), 0) << "pixel font without background: black pages";
}

TEST(SigScript, writeScriptKeepsTheBuildersOrderAndForcesGifForAnimations)
{
    TSettings s;
    // The members are name, size, colour, bold, italic, underline and strikeout. Swapped flags
    // would still compile, so the expected lines below depend on this order.
    s.font = TSigFont{QStringLiteral("Arial"), 12, 255, true, false, true, false};
    s.backgroundImage = QStringLiteral("/home/u/sig/bg.jpg");
    s.backgroundClips = true;
    s.colorReduction = kReduceWindows20;
    s.imageType = kImageBmp;
    s.pages = QStringList{"1#a", "0#b"};
    // The folder passed in is cut from the front of the image path, leaving "bg.jpg". Only one
    // page is enabled here, so the chosen BMP type is written unchanged.
    QStringList lines = WriteScript(s, QStringLiteral("/home/u/sig/"));
    // The whole list is compared, so a moved, added or dropped line fails. "lines=2" counts both
    // pages, including the disabled "0#b".
    EXPECT_EQ(lines, (QStringList{"# Skillwright signature script file", "textAlign=left", "minWidth=0", "minHeight=0",
                                  "interval=0", "font=Arial", "font.color=255", "font.bold=1", "font.italic=0",
                                  "font.underline=1", "font.strikeout=0", "font.size=12", "font.transparent=0",
                                  "font.BGcolor=0", "useBackground=0", "backgroundIMG=bg.jpg", "backgroundClips=1",
                                  "XPos=0", "YPos=0", "AntiAlias=none", "DitherMode=FloydSteinberg",
                                  "GIFcompression=LZW compatible", "ColorReduction=Windows 20 color", "lines=2",
                                  "transparency=none", "transparentColor=0", "scriptLine=1#a", "scriptLine=0#b",
                                  "imageType=BMP"}));
    // Index 15 is the backgroundIMG line in the list above. An image outside the given folder
    // keeps its full path.
    EXPECT_EQ(WriteScript(s, QStringLiteral("/elsewhere/")).at(15), u"backgroundIMG=/home/u/sig/bg.jpg");

    // Two enabled pages make an animation, so GIF is written although s.imageType is still BMP.
    s.pages = QStringList{"1#a", "1#b"};
    lines = WriteScript(s, QString());
    EXPECT_EQ(lines.last(), u"imageType=GIF");
    // Reading the written lines back proves that both directions agree on the spelling of values,
    // such as "Windows 20 color" for kReduceWindows20.
    const TSettings back = ParseScript(lines);
    EXPECT_EQ(back.font, s.font);
    EXPECT_EQ(back.pages, s.pages);
    EXPECT_EQ(back.colorReduction, kReduceWindows20);
    EXPECT_TRUE(back.backgroundClips);
}

TEST(SigScript, fontTags)
{
    // The colour is written as six hexadecimal digits, so 255 becomes $0000FF, and the set styles
    // become letters joined by commas. An empty font still writes all four attributes.
    const TSigFont red{QStringLiteral("Arial"), 12, 255, true, false, false, true};
    EXPECT_EQ(FontToTag(red), u"[FONT COLOR \"$0000FF\" SIZE \"12\" NAME \"Arial\" STYLE \"B,S\"]");
    EXPECT_EQ(FontToTag(TSigFont{}), u"[FONT COLOR \"$000000\" SIZE \"0\" NAME \"\" STYLE \"\"]");

    TSigFont f{QStringLiteral("Sans"), 8, 0, false, true, false, false};
    // A leading blank, lower case and doubled blanks are all accepted. The name comes back in
    // upper case, so a font name does not keep its letter case through this call.
    ApplyFontTag(QStringLiteral(" [font color  \"$00FF00\" size \"x\" name \"dejavu sans\" style \"u\"]"), f);
    EXPECT_EQ(f.color, 0x00FF00);
    EXPECT_EQ(f.size, 8) << "a size that is no number leaves the size";
    EXPECT_EQ(f.name, u"DEJAVU SANS");
    EXPECT_FALSE(f.italic) << "a style clears the others";
    EXPECT_TRUE(f.underline);

    // Compared with f after each rejected tag, to show that nothing was changed halfway.
    TSigFont same = f;
    ApplyFontTag(QStringLiteral("[FONTCOLOR \"$FF\"]"), same);
    EXPECT_EQ(same, f) << "not a font tag";
    ApplyFontTag(QStringLiteral("[FONT SIZE \"14"), same);
    EXPECT_EQ(same, f) << "an unterminated value";
    // Without the '$' the digits are decimal; with it they are hexadecimal, as in $00FF00 above.
    ApplyFontTag(QStringLiteral("[FONT COLOR \"255\"]"), same);
    EXPECT_EQ(same.color, 255);
}

TEST(SigScript, extractTag)
{
    // Only the opening tag is passed; the closing one is worked out from it. One call takes out
    // the first pair alone, so the second XPOS stays in the text for a later call.
    QString text = QStringLiteral("a[XPOS]10[/XPOS]b[XPOS]20[/XPOS]");
    EXPECT_EQ(ExtractIntTag(text, QStringLiteral("[XPOS]"), -1), 10);
    EXPECT_EQ(text, u"ab[XPOS]20[/XPOS]");

    text = QStringLiteral("x[URL]http://a/[/URL]y");
    // The third argument is the value to return when the tag is missing, the fourth is the text
    // left in the tag's place.
    EXPECT_EQ(ExtractTag(text, QStringLiteral("[URL]"), QString(), QStringLiteral("%URL%")), u"http://a/");
    EXPECT_EQ(text, u"x%URL%y");

    // Starts as true so that the check below proves the call sets it to false.
    bool found = true;
    text = QStringLiteral("open [IMG]pic.bmp without end");
    EXPECT_EQ(ExtractTag(text, QStringLiteral("[IMG]"), QStringLiteral("d"), QString(), &found), u"d");
    EXPECT_FALSE(found);
    EXPECT_EQ(text, u"open [IMG]pic.bmp without end");

    text = QStringLiteral("[INTERVAL]soon[/INTERVAL]");
    // Unreadable content gives the default, yet the tag is still removed from the text; only a
    // missing or unterminated tag leaves the text alone.
    EXPECT_EQ(ExtractIntTag(text, QStringLiteral("[INTERVAL]"), 2000), 2000);
    EXPECT_TRUE(text.isEmpty());
    text = QStringLiteral("[interval]5[/interval]");
    EXPECT_EQ(ExtractIntTag(text, QStringLiteral("[INTERVAL]"), 7), 7) << "tags keep their letter case";
}

TEST(SigScript, parseVars)
{
    TLineItem item;
    // A repeated name replaces the value in its first place, so a stays ahead of b with the value
    // 4. Name and value split at the first '=', and the unterminated [VAR] stays in the returned
    // text.
    EXPECT_EQ(item.ParseVars(QStringLiteral("[VAR]a=1[/VAR]x[VAR]b=2=3[/VAR]y[VAR]a=4[/VAR][VAR]z")), u"xy[VAR]z");
    EXPECT_EQ(item.variables, (QList<QPair<QString, QString>>{{"a", "4"}, {"b", "2=3"}}));
    // Names match without regard to letter case: "$A" finds the variable a.
    EXPECT_EQ(ReplaceCustomVariables(QStringLiteral("$A and $b"), item.variables), u"4 and 2=3");
    // Values naming variables are replaced once, never in a loop.
    const QList<QPair<QString, QString>> loop{{"a", "$b"}, {"b", "$a"}};
    // The pairs are applied one after another: the first turns "$a" into "$b", the second turns
    // that back into "$a", and then it ends.
    EXPECT_EQ(ReplaceCustomVariables(QStringLiteral("$a"), loop), u"$a");
}

TEST(SigScript, fontSegments)
{
    // Stands for the font of text outside any tag. It is handed back as it is, so it need not be a
    // readable font tag.
    const QString base = QStringLiteral("[FONT BASE]");
    const QString tag = QStringLiteral("[FONT COLOR \"$0000FF\" SIZE \"12\" NAME \"Arial\" STYLE \"B\"]");
    struct Case {
        QString text;
        QList<TSigSegment> segments;
    };
    // If the closing bracket or the [/FONT] is missing, the rest of the text is returned in the
    // base font with just the leading "[FONT " cut off. Empty text gives no segment at all, not an
    // empty one.
    const QList<Case> cases{
        {tag + "Hi[/FONT] there", {{tag, "Hi"}, {base, " there"}}},
        {"plain", {{base, "plain"}}},
        {"a" + tag + "b[/FONT]c" + tag + "d[/FONT]", {{base, "a"}, {tag, "b"}, {base, "c"}, {tag, "d"}}},
        {"x[FONT SIZE \"9\"no end", {{base, "x"}, {base, "SIZE \"9\"no end"}}},
        {tag + "open", {{base, "COLOR \"$0000FF\" SIZE \"12\" NAME \"Arial\" STYLE \"B\"]open"}}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitFontSegments(c.text, base), c.segments) << c.text.toStdString();
}

class SigVariablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorn = world.character(QStringLiteral("Tor Vorn"), 90000002);
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.xml"), false);
        vorn->ParseSheetText(CharacterWorld::sheet("vorn.training.xml"), true);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // training data without checking for it.
        ASSERT_TRUE(vorn->trainingSkill);
    }
    QString replace(const QString &text, const TCharacter *c, bool live = false)
    {
        // Only the address of the facts is passed on, so they are held in a local that lives
        // through the call. Without a character a null pointer is passed, which is different from
        // passing empty facts.
        const TSigCharacterFacts facts = c ? TSigCharacterFacts::Of(*c) : TSigCharacterFacts();
        // Takes the place of the server query: each call is counted and gives the same fixed
        // state, which differs from the values stored with the character.
        return ReplaceCharacterVariables(text, c ? &facts : nullptr, live, [this] {
            ++probes;
            return TSigServerState{QStringLiteral("server up"), 23456};
        });
    }
    // Declared before vorn, so the character is destroyed before the world that made it.
    CharacterWorld world;
    std::unique_ptr<TCharacter> vorn;
    int probes = 0;
};

TEST_F(SigVariablesTest, characterValues)
{
    // Variable names ignore letter case. Local time and GMT are an hour apart here, so mixing them
    // up would show.
    EXPECT_EQ(replace(QStringLiteral("%name% of %CORPNAME%, %now% (%NOWGMT%)"), vorn.get()),
              QStringLiteral("Tor Vorn of ") + vorn->corporation + QStringLiteral(", 03/03/2008 12:00 (03/03/2008 11:00)"));
    EXPECT_EQ(replace(QStringLiteral("%SP%"), vorn.get()), SigNumber(vorn->TotalSkillPoints()));
    EXPECT_EQ(replace(QStringLiteral("%COUNT%/%COUNT5%"), vorn.get()),
              SigNumber(vorn->skills.count()) + u'/' + SigNumber(vorn->skills.SkillCountAtLevel(5)));
    // The level is given in Roman numerals, and trainingToLevel is the index into this list: level
    // 3 gives "III".
    EXPECT_EQ(replace(QStringLiteral("%TRAINING% to %TRAINTOS%"), vorn.get()),
              QStringLiteral("Caldari Frigate to ") + (QStringList{"-", "I", "II", "III", "IV", "V"}.at(vorn->trainingToLevel)));
    EXPECT_FALSE(replace(QStringLiteral("%TRAINTIME%"), vorn.get()).contains(u"n/a"));
    EXPECT_EQ(replace(QStringLiteral("%skillLVL(caldari frigate)%|%skillLVL(Learning"), vorn.get()),
              QString::number(vorn->SkillLevel(QStringLiteral("Caldari Frigate"))) + u"|%skillLVL(Learning")
        << "an unterminated function ends that kind";
    EXPECT_EQ(replace(QStringLiteral("%NAME%"), nullptr), u"%NAME%") << "no character, no replacement";
}

TEST_F(SigVariablesTest, serverValuesOnlyWhenNamedAndLive)
{
    // Without live the values kept with the character are used and the probe is not called.
    EXPECT_EQ(replace(QStringLiteral("%SERVERSTATUS% %SERVERCOUNT%"), vorn.get()), u"status here 9,999");
    EXPECT_EQ(probes, 0);
    EXPECT_EQ(replace(QStringLiteral("%NAME%"), vorn.get(), true), u"Tor Vorn");
    EXPECT_EQ(probes, 0);
    // Three variables share a single probe call, and their names ignore letter case.
    EXPECT_EQ(replace(QStringLiteral("%SERVERSTATUS% %SERVERCOUNT% %serverCount%"), vorn.get(), true),
              u"server up 23,456 23,456");
    EXPECT_EQ(probes, 1);
}

TEST_F(SigVariablesTest, idleAndEmptyCharacters)
{
    // No sheet is loaded for this character. Training texts then read "none" or "n/a", while the
    // counts and amounts become empty text rather than 0.
    auto idle = world.character(QStringLiteral("Idle"), 1);
    EXPECT_EQ(replace(QStringLiteral("%TRAINING%|%TRAINTIME%|%TRAINTO%|%PERCDONE%|%COUNT%|%SP%|%ISK%"), idle.get()),
              u"none|n/a|n/a|n/a|||");
}
