/*
 * Runs signature scripts through the generator and checks the written pictures down to single
 * pixels, along with the pixel font table, smoothing, palette reduction and dithering beneath it.
 * Most tests go through SigGeneratorTest::run(), which hands script lines to a shared generator
 * and returns the path of the file; GIF results are then read back with DecodeGif(). Solid
 * coloured font strips make glyph positions exact, so sizes and offsets can be worked out by hand.
 * Network features talk to small servers on the loopback address.
 */
#include "../core/model/characterworld.h"
#include "gifdecode.h"

#include "signature/gifencoder.h"
#include "signature/siggenerator.h"

#include <httplib.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Fonts need a QGuiApplication; the tests run with the offscreen platform.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are
        // static and outlast this call.
        static int argc = 1;
        static char name[] = "skw_render_tests";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            m_app = new QGuiApplication(argc, argv);
    }

private:
    QGuiApplication *m_app = nullptr;
};
// Registered while globals are initialised, so the application exists before the first test runs.
// GoogleTest takes ownership of the environment.
[[maybe_unused]] const auto *const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kKey = qRgb(0x80, 0x80, 0);

QImage solid(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// An unreadable file gives empty bytes, which DecodeGif() then reports as not ok.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SigGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QTemporaryDir::path() ends without a slash, so one is added here.
        gen.folder = dir.path() + QLatin1Char('/');
        // Lets tests look at gen.picture and gen.pictures after a run, not just at the file.
        gen.keepPicture = true;
        // Strips filled solid: each drawn glyph shows its cell and its offset exactly.
        gen.glyphs.SetStrip(TPixelFont::kDigits, solid(66, 11, kRed));
        // These sizes equal those checked for the shipped strips, so cell positions are the same
        // with either. The colour tells which strip a pixel came from.
        gen.glyphs.SetStrip(TPixelFont::kUpper, solid(260, 13, kGreen));
        gen.glyphs.SetStrip(TPixelFont::kLower, solid(273, 13, kBlue));
    }
    // Runs `lines` as a script; the written file's path (empty when none).
    QString run(const QStringList &lines, const TCharacter *character = nullptr)
    {
        // Only script, character and output path are replaced for each run. Other settings, such
        // as live or onGenerated, carry over to the next run within a test.
        gen.character = character;
        gen.scriptText = lines.join(QLatin1Char('\n'));
        // The name has no extension, as the generator picks it with the format. Runs that give the
        // same format write to the same file, so earlier bytes must be read before the next run.
        gen.outputPath = dir.filePath(QStringLiteral("out"));
        gen.Run();
        return gen.producedPath;
    }
    // Declared before the generator, so the folder is removed only after the generator is gone.
    QTemporaryDir dir;
    TSigGenerator gen;
};

} // namespace

TEST(PixelFont, glyphTable)
{
    // The index counts cells within a strip, dy moves the glyph down and advance is the step to
    // the next one. The advance can be smaller than the cell: '1' moves on by 4, '5' by 6.
    struct Case {
        char16_t c;
        TPixelFont::Strip strip;
        int index, dy, advance;
    };
    const QList<Case> cases{
        {u'0', TPixelFont::kDigits, 0, 1, 6},  {u'1', TPixelFont::kDigits, 1, 1, 4},
        {u'5', TPixelFont::kDigits, 5, 2, 6},  {u'9', TPixelFont::kDigits, 9, 1, 6},
        {u',', TPixelFont::kDigits, 10, 1, 2}, {u'A', TPixelFont::kUpper, 0, 0, 6},
        {u'E', TPixelFont::kUpper, 4, 0, 5},   {u'F', TPixelFont::kUpper, 5, 0, 5},
        {u'I', TPixelFont::kUpper, 8, 0, 2},   {u'L', TPixelFont::kUpper, 11, 0, 5},
        {u'M', TPixelFont::kUpper, 12, 0, 8},  {u'Q', TPixelFont::kUpper, 16, 0, 7},
        {u'W', TPixelFont::kUpper, 22, 0, 8},  {u'Z', TPixelFont::kUpper, 25, 0, 6},
        {u'a', TPixelFont::kLower, 0, 0, 5},   {u'f', TPixelFont::kLower, 5, 0, 4},
        {u'i', TPixelFont::kLower, 8, 0, 2},   {u'j', TPixelFont::kLower, 9, 0, 3},
        {u'l', TPixelFont::kLower, 11, 0, 2},  {u'm', TPixelFont::kLower, 12, 0, 8},
        {u'r', TPixelFont::kLower, 17, 0, 3},  {u't', TPixelFont::kLower, 19, 0, 3},
        {u'v', TPixelFont::kLower, 21, 0, 6},  {u'x', TPixelFont::kLower, 23, 0, 6},
        {u'z', TPixelFont::kLower, 25, 0, 5},  {u'(', TPixelFont::kLower, 26, 0, 4},
        {u')', TPixelFont::kLower, 27, 0, 4},  {u'-', TPixelFont::kLower, 28, 0, 5},
        {u'.', TPixelFont::kLower, 29, 0, 2},  {u'/', TPixelFont::kLower, 30, 0, 5},
        {0x2122, TPixelFont::kLower, 31, 0, 6}, {u'@', TPixelFont::kLower, 32, 0, 8},
        {u'\'', TPixelFont::kLower, 33, 0, 2}, {u';', TPixelFont::kLower, 34, 0, 3},
        {u'"', TPixelFont::kLower, 36, 1, 4},  {u':', TPixelFont::kLower, 37, 0, 2},
        {u'!', TPixelFont::kLower, 38, 0, 2},
    };
    for (const Case &c : cases) {
        const TPixelFont::Glyph g = TPixelFont::GlyphOf(QChar(c.c));
        EXPECT_EQ(g.strip, c.strip) << char(c.c);
        EXPECT_EQ(g.index, c.index) << char(c.c);
        EXPECT_EQ(g.dy, c.dy) << char(c.c);
        EXPECT_EQ(g.advance, c.advance) << char(c.c);
    }
    // Characters without a glyph draw nothing but still take 3 pixels, so unknown text keeps its
    // spacing.
    for (const char16_t blank : {u' ', u'\t', u'%', u'é', u'#', u'?'}) {
        EXPECT_EQ(TPixelFont::GlyphOf(QChar(blank)).strip, TPixelFont::kNone);
        EXPECT_EQ(TPixelFont::GlyphOf(QChar(blank)).advance, 3);
    }
}

TEST(PixelFont, shippedStripsHaveTheCellSizes)
{
    TPixelFont font;
    // The pixel checks below need loaded strips, so a failed load ends the test here.
    ASSERT_TRUE(font.Load(QStringLiteral(SKW_SHIPPED_DATA)));
    EXPECT_EQ(font.strip(TPixelFont::kDigits).size(), QSize(66, 11));
    EXPECT_EQ(font.strip(TPixelFont::kUpper).size(), QSize(260, 13));
    EXPECT_EQ(font.strip(TPixelFont::kLower).size(), QSize(7 * 39, 13));
    // Ink stays within the advance, so that the next black cell never cuts a glyph.
    for (const char16_t c : {u'1', u'I', u'i', u'M', u'm', u'j'}) {
        const TPixelFont::Glyph g = TPixelFont::GlyphOf(QChar(c));
        const QImage &strip = font.strip(g.strip);
        const int w = TPixelFont::CellWidth(g.strip);
        // Looks at the columns from the advance to the end of the cell. For '1' these are columns
        // 4 and 5, which the next glyph paints over. The mask drops the alpha byte, so that black
        // compares as 0.
        for (int y = 0; y < strip.height(); ++y)
            for (int x = g.advance; x < w; ++x)
                EXPECT_EQ(strip.pixel(g.index * w + x, y) & 0xFFFFFF, 0u) << char(c) << " at " << x << "," << y;
    }
}

TEST_F(SigGeneratorTest, pixelFontLayoutIsDrawnCellByCell)
{
    // The pen starts at x 3, so '1' is at 3, '5' at 3 + 4 = 7 and 'a' at 7 + 6 = 13.
    const QString path = run({"font=EVE", "imageType=BMP", "interval=2000", "scriptLine=1#15a"});
    ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
    ASSERT_TRUE(path.endsWith(u".bmp"));
    const QImage image(path);
    // Cells end at 3 + 4 + 6 + 8 = 21, plus the page's 3 pixels.
    ASSERT_EQ(image.size(), QSize(24, 15));
    EXPECT_EQ(image.pixel(2, 5), kBlack) << "the strip before the text";
    EXPECT_EQ(image.pixel(3, 0), kBlack) << "the cell above a digit";
    EXPECT_EQ(image.pixel(3, 1), kRed) << "'1' at y + 1";
    // The last row of the digit: its strip is 11 high and starts at y 1, so it ends at 11. Column
    // 6 is the last one before the '5' starts.
    EXPECT_EQ(image.pixel(6, 11), kRed);
    EXPECT_EQ(image.pixel(7, 1), kBlack) << "'5' cell covers what the '1' drew past its advance";
    EXPECT_EQ(image.pixel(7, 2), kRed) << "'5' at y + 2";
    EXPECT_EQ(image.pixel(13, 0), kBlue) << "'a' at y, from x 13";
    // The far corner of the 'a': 13 + 7 - 1 = 19 across and 13 - 1 = 12 down.
    EXPECT_EQ(image.pixel(19, 12), kBlue);
    EXPECT_EQ(image.pixel(20, 12), kBlack) << "the lower strip cell is 7 wide";
    EXPECT_EQ(image.pixel(20, 13), kBlack);
    EXPECT_EQ(image.pixel(22, 5), kBlack) << "page colour: black without background";
}

TEST_F(SigGeneratorTest, leftOffsetWidensEveryFrameAndAnimates)
{
    const QString path =
        run({"font=EVE", "interval=2000", "XPos=5", "textAlign=left", "ColorReduction=none", "DitherMode=nearest",
             "transparency=auto", "scriptLine=1#AAAA", "scriptLine=0#disabled", "scriptLine=1#[INTERVAL]500[/INTERVAL]A"});
    ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
    ASSERT_TRUE(path.endsWith(u".gif"));
    const DecodedGif gif = DecodeGif(fileBytes(path));
    ASSERT_TRUE(gif.ok);
    // Three script lines give two frames, because the line starting with "0#" is disabled.
    ASSERT_EQ(gif.frames.size(), 2);
    // A count of 0 means that the animation repeats without end.
    EXPECT_EQ(gif.loopCount, 0);
    // GIF delays are in hundredths of a second: the general interval of 2000 ms becomes 200, and
    // the second page's own 500 ms becomes 50.
    EXPECT_EQ(gif.frames.at(0).delay, 200);
    EXPECT_EQ(gif.frames.at(1).delay, 50);
    // The widest page (cells to 3 + 18 + 8 = 29, plus 3) plus XPos 5 for both frames.
    for (const DecodedFrame &f : gif.frames) {
        EXPECT_EQ(f.width, 37);
        EXPECT_EQ(f.height, 15);
        EXPECT_EQ(f.transparentIndex, f.indexAt(0, 14)) << "auto: the lower-left pixel's entry";
        EXPECT_EQ(f.colorAt(7, 5), kBlack);
        EXPECT_EQ(f.colorAt(8, 5), kGreen) << "the text starts at 3 + 5";
    }
    EXPECT_EQ(gif.frames.at(1).colorAt(16, 5), kBlack) << "the second page has one letter";
    // In the first frame the second letter starts at 8 + 6 = 14, so x 16 lies inside it.
    EXPECT_EQ(gif.frames.at(0).colorAt(16, 5), kGreen);
}

TEST_F(SigGeneratorTest, outputFormats)
{
    EXPECT_TRUE(run({"font=EVE", "scriptLine=1#A"}).endsWith(u".jpg")) << "no imageType: JPG";
    // QImageReader looks at the content, so this shows that the data is JPEG and not just the file
    // name.
    EXPECT_EQ(QImageReader(gen.producedPath).format(), "jpeg");
    EXPECT_TRUE(run({"font=EVE", "imageType=BMP", "scriptLine=1#A"}).endsWith(u".bmp"));
    // Two pages need an animation, so the BMP asked for gives way to GIF.
    EXPECT_TRUE(run({"font=EVE", "imageType=BMP", "scriptLine=1#A", "scriptLine=1#B"}).endsWith(u".gif"));
    EXPECT_TRUE(run({"font=EVE", "imageType=GIF", "scriptLine=1#A"}).endsWith(u".gif"));
    EXPECT_EQ(DecodeGif(fileBytes(gen.producedPath)).frames.size(), 1);

    EXPECT_TRUE(run({"font=EVE", "imageType=GIF", "scriptLine=0#A"}).isEmpty()) << "only a disabled page: no file";
    // A script with nothing to draw is not an error: the code stays 0 and there is simply no
    // picture.
    EXPECT_EQ(gen.resultCode, 0);
    EXPECT_TRUE(gen.picture.isNull());
}

TEST_F(SigGeneratorTest, rleFilesDecodeToTheSamePixels)
{
    const QStringList script{"font=EVE", "imageType=GIF", "ColorReduction=Windows 256 color", "DitherMode=Stucki",
                             "AntiAlias=all", "minWidth=300", "minHeight=40", "scriptLine=1#Quick brown 1234567890"};
    // The bytes are read before the second run, which writes to the same path.
    const DecodedGif lzw = DecodeGif(fileBytes(run(script)));
    const DecodedGif rle = DecodeGif(fileBytes(run(QStringList(script) << QStringLiteral("GIFcompression=RLE"))));
    ASSERT_TRUE(lzw.ok);
    ASSERT_TRUE(rle.ok);
    ASSERT_EQ(rle.frames.size(), 1);
    EXPECT_EQ(rle.frames.at(0).width, 300);
    // Comparing indices and palettes is stricter than comparing colours, since two entries could
    // share one colour.
    EXPECT_EQ(rle.frames.at(0).indices, lzw.frames.at(0).indices);
    EXPECT_EQ(rle.frames.at(0).palette, lzw.frames.at(0).palette);
    // Qt's own decoder reads it too.
    const QImage viaQt(gen.producedPath);
    ASSERT_FALSE(viaQt.isNull());
    EXPECT_EQ(viaQt.pixel(100, 20) & 0xFFFFFF, rle.frames.at(0).colorAt(100, 20) & 0xFFFFFF);
}

TEST(SigSmoothing, inPlaceTwoByTwoMean)
{
    // Only the right, lower and lower-right neighbours count, and those are not yet written; the edge
    // repeats itself.
    QImage image(3, 2, QImage::Format_RGB32);
    // Only red is used, which is enough to follow the sums. The values are uneven, so that reading
    // a wrong neighbour would change the result.
    const int v[2][3] = {{0, 40, 80}, {100, 200, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(v[y][x], 0, 0));
    TSigGenerator::Smooth(image, image.rect());
    EXPECT_EQ(qRed(image.pixel(0, 0)), (0 + 40 + 100 + 200) / 4);
    // The division drops the remainder: 575 / 4 gives 143.
    EXPECT_EQ(qRed(image.pixel(1, 0)), (40 + 80 + 200 + 255) / 4);
    EXPECT_EQ(qRed(image.pixel(2, 0)), (80 + 80 + 255 + 255) / 4) << "the right edge repeats";
    EXPECT_EQ(qRed(image.pixel(0, 1)), (100 + 200 + 100 + 200) / 4);
    EXPECT_EQ(qRed(image.pixel(1, 1)), (200 + 255 + 200 + 255) / 4);
    // In the corner all four samples are the pixel itself, so its value stays.
    EXPECT_EQ(qRed(image.pixel(2, 1)), 255);
}

TEST_F(SigGeneratorTest, backgroundShowsThroughTheKeyColour)
{
    // Saved in the generator's own folder, so the script can name the file without a path.
    solid(40, 20, kBlue).save(dir.filePath(QStringLiteral("bg.bmp")));
    QString path = run({"font=EVE", "imageType=BMP", "useBackground=1", "backgroundIMG=bg.bmp", "backgroundClips=1",
                        "YPos=2", "scriptLine=1#1"});
    ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
    QImage image(path);
    ASSERT_EQ(image.size(), QSize(40, 20)) << "the background clips";
    EXPECT_EQ(image.pixel(3, 2), kBlack) << "the pixel font's cells stay";
    // YPos 2 plus the digit's own offset of 1 puts the ink at y 3, with the black top row of the
    // cell at y 2.
    EXPECT_EQ(image.pixel(3, 3), kRed);
    EXPECT_EQ(image.pixel(20, 5), kBlue) << "the key colour is left out";

    path = run({"font=EVE", "imageType=BMP", "useBackground=1", "backgroundIMG=missing.bmp", "scriptLine=1#1"});
    // The size is that of the page alone: 3 before the text, 8 for the last cell and 3 after it.
    EXPECT_EQ(QImage(path).size(), QSize(14, 15)) << "a missing background is none";
}

TEST_F(SigGeneratorTest, imageLines)
{
    QImage picture = solid(6, 4, kGreen);
    // The lower-left pixel matters for IMGT1, which leaves out pixels of that colour. The red
    // pixel at 1,1 is there to show it.
    picture.setPixel(0, 3, kRed);  // lower-left
    picture.setPixel(1, 1, kRed);
    // IMGT2 leaves out this fixed colour instead, whatever the corner holds.
    picture.setPixel(2, 2, kKey);
    picture.save(dir.filePath(QStringLiteral("pic.bmp")));
    picture.save(dir.filePath(QStringLiteral("pic.png")));
    struct Case {
        const char *tag;
        // Expected colours at the picture's own points 1,1 and 2,2. The line starts at x 3, so
        // they are read at 4,1 and 5,2.
        QRgb at11, at22;
    };
    const QList<Case> cases{{"IMG", kRed, kKey}, {"IMGT1", kBlack, kKey}, {"IMGT2", kRed, kBlack}};
    for (const Case &c : cases) {
        const QString tag = QString::fromLatin1(c.tag);
        const QString path =
            run({"font=EVE", "imageType=BMP", "scriptLine=1#[" + tag + "]pic.bmp[/" + tag + "]"});
        ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
        const QImage image(path);
        // The surface grows to x + 6 by 4; the line is as wide as the surface and starts at 3.
        EXPECT_EQ(image.size(), QSize(3 + 9, 4)) << c.tag;
        EXPECT_EQ(image.pixel(3, 0), kGreen) << c.tag;
        EXPECT_EQ(image.pixel(4, 1), c.at11) << c.tag;
        EXPECT_EQ(image.pixel(5, 2), c.at22) << c.tag;
    }
    // An extension that is not loaded gives an empty picture, a missing file a text line.
    EXPECT_FALSE(run({"font=EVE", "imageType=BMP", "scriptLine=1#[IMG]pic.png[/IMG]x"}).isEmpty());
    EXPECT_EQ(gen.resultCode, 0);
    run({"font=EVE", "imageType=BMP", "scriptLine=1#[IMG]nope.bmp[/IMG]"});
    // Kept as a copy, because the next run replaces the picture. A file that cannot be found must
    // take the same space as the message typed in as ordinary text.
    const QSize missing = gen.picture.size();
    run({"font=EVE", "imageType=BMP", "scriptLine=1#file not found: nope.bmp"});
    EXPECT_EQ(gen.picture.size(), missing);
}

TEST_F(SigGeneratorTest, variablesCarryAcrossPagesAndCharactersFillIn)
{
    CharacterWorld world;
    auto vorn = world.character(QStringLiteral("Tor Vorn"), 90000002);
    vorn->ParseSheetText(CharacterWorld::sheet("vorn.xml"), false);
    // The variable is set as "w" on the first page and used as "$W" on the second, so it must
    // outlive its page and ignore case.
    run({"font=EVE", "imageType=GIF", "scriptLine=1#[VAR]w=WWWW[/VAR]x", "scriptLine=1#$W|%name%"}, vorn.get());
    ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
    ASSERT_EQ(gen.pictures.size(), 2);
    // Second page: "WWWW|Tor Vorn": four 8-pixel letters, a blank bar, then the name.
    const int width = TPixelFont::TextWidth(QStringLiteral("WWWW|Tor Vorn"));
    const QString last = QStringLiteral("n");
    // The text width adds up advances, but the last glyph needs its whole cell. So the advance of
    // 'n' is taken out and the cell width put in, with 3 pixels on either side.
    EXPECT_EQ(gen.pictures.at(1).bitmap.width(),
              3 + width - TPixelFont::TextWidth(last) + TPixelFont::kCellWidth + 3);
}

TEST_F(SigGeneratorTest, systemFontLinesStackAndAlign)
{
    // Colours are numbers with red in the lowest byte, so 255 is red text.
    const QString path = run({"font=DejaVu Sans", "font.size=10", "font.color=255", "font.BGcolor=16711680",
                              "font.transparent=0", "imageType=BMP",
                              "scriptLine=1#Wide line of text here#LF#[ALIGN]right[/ALIGN]R#LF#[XPOS]10[/XPOS][ALIGN]right[/ALIGN]X"});
    ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
    const QImage image(path);
    // Expected sizes come from the metrics of the same font, so no pixel counts depend on the
    // machine's font rendering.
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
    const int h = metrics.height();
    const int pageWidth = 3 + metrics.horizontalAdvance(QStringLiteral("Wide line of text here"));
    const int rWidth = metrics.horizontalAdvance(QStringLiteral("R"));
    // Lines one text height apart; boxes are the text plus 2 by the height plus 1 (BGR 16711680:
    // blue), but the picture is the page's size, so what a box adds past it is cut.
    EXPECT_EQ(image.height(), 3 * h);
    EXPECT_EQ(image.width(), pageWidth);
    EXPECT_EQ(image.pixel(0, 0), kBlue);
    // Goes column by column, so the first hit is the leftmost one. A band that is all background
    // gives -1, which fails the lower bounds below.
    const auto leftmostInk = [&image](int top, int bottom) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = top; y < bottom; ++y)
                if (image.pixel(x, y) != kBlue)
                    return x;
        return -1;
    };
    EXPECT_GE(leftmostInk(0, h), 3);
    // The small range leaves room for the blank space a font puts before a letter.
    EXPECT_LT(leftmostInk(0, h), 6);
    // The band starts one row late because the box of the line above is one row taller than the
    // line spacing.
    EXPECT_GE(leftmostInk(h + 1, 2 * h), pageWidth - rWidth) << "right: page width minus the line's";
    EXPECT_GE(leftmostInk(2 * h + 1, 3 * h), 10) << "an explicit x ignores the alignment";
    EXPECT_LT(leftmostInk(2 * h + 1, 3 * h), 14);
}

TEST_F(SigGeneratorTest, badInputFailsWith1401OrRenders)
{
    // The size limit also holds for a size that the script asks for outright, before any text
    // counts.
    run({"font=EVE", "minWidth=100000", "scriptLine=1#A"});
    EXPECT_EQ(gen.resultCode, TSigGenerator::kErrorCode);
    EXPECT_TRUE(gen.errorText.startsWith(u"picture too large")) << gen.errorText.toStdString();
    EXPECT_TRUE(gen.producedPath.isEmpty());

    run({"font=EVE", "scriptLine=1#[YPOS]99999[/YPOS]A"});
    EXPECT_EQ(gen.resultCode, TSigGenerator::kErrorCode);

    // The two variables refer to each other and several tags are left open. The run must still
    // come to an end and draw something.
    run({"font=EVE", "imageType=BMP", "scriptLine=1#[VAR]a=$b[/VAR][VAR]b=$a[/VAR]$a %catSP(x [URL]x [XPOS]"});
    EXPECT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();

    int called = 0;
    // The callback has to report the failure as well, once and with the code and a text, for
    // callers that do not look at the fields.
    gen.onGenerated = [&](int code, const QImage &, TSigGenerator &, const QString &error, const TCharacter *,
                          const QString &) {
        ++called;
        EXPECT_EQ(code, 1401);
        EXPECT_FALSE(error.isEmpty());
    };
    // At 8 pixels a letter this comes to 80,000 pixels across.
    run({"font=EVE", "scriptLine=1#" + QString(10000, u'W')});
    EXPECT_EQ(called, 1) << "a 10,000-character page is too wide, and says so";
    // Reset because the handler expects an error, while the next run is meant to succeed.
    gen.onGenerated = nullptr;
    run({"font=DejaVu Sans", "imageType=BMP", "scriptLine=1#" + QString(300, u'x')});
    EXPECT_EQ(gen.resultCode, 0);
}

TEST_F(SigGeneratorTest, liveFetchesAreTextOnly)
{
    httplib::Server server;
    server.Get("/text", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("%NAME%[IMG]x.bmp[/IMG]", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request &, httplib::Response &res) { res.status = 404; });
    // The system picks a free port, so parallel test runs do not collide. Listening blocks, hence
    // the separate thread.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Bound and listening already: requests wait in the backlog until the loop runs.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // The body comes back as it was sent, with its tags and variable names unresolved.
    EXPECT_EQ(gen.FetchUrl(base + "/text"), u"%NAME%[IMG]x.bmp[/IMG]");
    EXPECT_TRUE(gen.FetchUrl(base + "/missing").startsWith(u"HTTP error: ")) << "a failed request";
    // Other schemes are refused with a message, so a script cannot pull local files into a
    // picture.
    EXPECT_EQ(gen.FetchUrl(QStringLiteral("file:///etc/passwd")),
              u"HTTP error: only http and https addresses are fetched");

    CharacterWorld world;
    auto vorn = world.character(QStringLiteral("Tor Vorn"), 90000002);
    gen.live = true;
    run({"font=EVE", "imageType=BMP", "scriptLine=1#[URL]" + base + "/text[/URL]"}, vorn.get());
    ASSERT_EQ(gen.resultCode, 0) << gen.errorText.toStdString();
    const QString literal = QStringLiteral("%NAME%[IMG]x.bmp[/IMG]");
    // The 3 taken away is the advance of the closing bracket, which has no glyph. As the last
    // character it is given a full cell instead.
    EXPECT_EQ(gen.picture.width(), 3 + TPixelFont::TextWidth(literal) - 3 + TPixelFont::kCellWidth + 3)
        << "drawn as it came, neither a variable nor an image";

    gen.live = false;
    run({"font=EVE", "imageType=BMP", "scriptLine=1#[URL]" + base + "/text[/URL]"}, vorn.get());
    // Without live fetching the tag is drawn as the placeholder "<URL>", and its width proves that
    // the fetched text was not used.
    EXPECT_EQ(gen.picture.width(), 3 + TPixelFont::TextWidth(QStringLiteral("<URL>")) - 3 + TPixelFont::kCellWidth + 3);
    // Stopping makes the blocking listen call return. Only then can the thread be joined.
    server.stop();
    serving.join();
}

TEST_F(SigGeneratorTest, probeServerReadsTheGreeting)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves the port at 0, which asks the system for a free one.
    // getsockname() below reads back which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size);
    std::thread peer([listener] {
        const int client = ::accept(listener, nullptr, nullptr);
        // A greeting of zeros apart from two bytes: byte 19 is added as it is and byte 20 counts
        // 255 for each unit, so 10 and 2 give 520.
        QByteArray greeting(35, '\0');
        greeting[19] = char(10);
        greeting[20] = char(2);
        [[maybe_unused]] const ssize_t n = ::write(client, greeting.constData(), size_t(greeting.size()));
        ::close(client);
    });
    gen.serverAddress = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
    // The probe comes before the join, because the peer thread waits in accept() until somebody
    // connects.
    const TSigServerState up = gen.ProbeServer();
    peer.join();
    ::close(listener);
    EXPECT_EQ(up.status, u"server up");
    EXPECT_EQ(up.count, 10 + 2 * 255);
    EXPECT_EQ(gen.ProbeServer().status, u"server down") << "nobody listens any more";
}

TEST(GifEncoder, paletteReductions)
{
    // Each of the 2048 pixels has its own colour, far more than a palette can hold, so the
    // reductions have real work to do.
    QImage gradient(256, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 256; ++x)
            gradient.setPixel(x, y, qRgb(x, (x * 7 + y * 31) & 255, 255 - x));
    struct Case {
        int reduction;
        qsizetype size;
    };
    // These reductions give palettes of a set size for this picture; the 216 is 6 * 6 * 6 colours.
    const QList<Case> cases{{kReduceWindows20, 20}, {kReduceWindows256, 256}, {kReduceWindowsGray, 4},
                            {kReduceMonochrome, 2}, {kReduceGrayscale, 256}, {kReduceNetscape, 216}};
    for (const Case &c : cases)
        EXPECT_EQ(ReductionPalette(gradient, c.reduction).size(), c.size) << c.reduction;
    // Palettes built from the picture have no exact size to expect, so only a range is checked.
    // The upper limit is what a GIF colour table can hold.
    for (const int adaptive : {int(kReduceQuantize), int(kReduceQuantizeWindows), int(kReduceNone)}) {
        const QList<QRgb> palette = ReductionPalette(gradient, adaptive);
        EXPECT_LE(palette.size(), 256);
        EXPECT_GE(palette.size(), 200) << "an adaptive palette uses its room";
    }
    // Few colours are kept exactly.
    QImage few = solid(10, 10, kRed);
    few.setPixel(3, 3, qRgb(1, 2, 3));
    // Both colours are in the palette, so no rounding error arises and the dithering has nothing
    // to spread.
    const TIndexedFrame frame = MapToPalette(few, ReductionPalette(few, kReduceQuantize), kDitherFloydSteinberg);
    EXPECT_EQ(frame.palette.size(), 2);
    EXPECT_EQ(frame.palette.at(frame.indexAt(3, 3)), qRgb(1, 2, 3));
    EXPECT_EQ(frame.palette.at(frame.indexAt(0, 0)), kRed);
}

TEST(GifEncoder, ditherKernelsKeepTheMeanBrightness)
{
    const QImage grey = solid(64, 64, qRgb(96, 96, 96));
    // White is entry 1, so counting the bytes with value 1 counts the white pixels.
    const QList<QRgb> mono{kBlack, qRgb(255, 255, 255)};
    QList<QByteArray> outputs;
    for (int mode = kDitherNearest; mode <= kDitherBurkes; ++mode) {
        const TIndexedFrame f = MapToPalette(grey, mono, mode);
        const double white = double(f.pixels.count(char(1))) / double(f.pixels.size());
        // Grey 96 is nearer to black, so without diffusion no pixel turns white. The kernels
        // spread the error, and about 96 / 255 = 38 percent must come out white.
        if (mode == kDitherNearest)
            EXPECT_EQ(white, 0.0) << "nearest: no diffusion";
        else
            EXPECT_NEAR(white, 96.0 / 255.0, 0.03) << "kernel " << mode;
        EXPECT_FALSE(outputs.contains(f.pixels)) << "each kernel has its own pattern: " << mode;
        outputs << f.pixels;
    }
}

TEST(GifEncoder, manualTransparencyNeedsAUsedEntry)
{
    TIndexedFrame f;
    f.width = 2;
    f.height = 1;
    // The same colour stands in entries 1 and 2, but the pixels use only 0 and 2. Picking entry 1
    // would make nothing transparent.
    f.palette = {kRed, kKey, kKey};
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // string.
    f.pixels = QByteArray("\x00\x02", 2);
    EXPECT_EQ(UsedPaletteIndex(f, kKey), 2) << "the first entry that a pixel uses";
    // A colour outside the palette gives -1.
    EXPECT_EQ(UsedPaletteIndex(f, kBlue), -1);
}
