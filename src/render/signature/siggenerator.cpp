/*
 * Turns a signature script into a still picture or an animated GIF. Generate loads the background
 * and the custom variables, lets renderPage draw each enabled page on its own bitmap, composes
 * each bitmap with the background and passes the frames to writeOutput. A page takes two passes:
 * parseLine fetches and measures, drawLine paints once the page width is known. customVariables
 * and the largest page size carry over from page to page, so the order of the pages matters.
 * Failures travel as exceptions, which Run turns into a code and a text before it calls
 * onGenerated.
 */
#include "signature/siggenerator.h"

#include "retrieval/curlsession.h"
#include "retrieval/serverstatus.h"
#include "retrieval/tcpthread.h"
#include "retrieval/threadlist.h"
#include "signature/gifencoder.h"
#include "util/strings.h"

#include <curl/curl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Fetched texts wait behind these marks until the line's tags and variables are done, so that
// nothing a web page says is read as a tag or a variable.
constexpr char16_t kFetchOpen = 0xE000;
constexpr char16_t kFetchClose = 0xE001;
// Text a page may fetch, at most.
constexpr qsizetype kMaxFetchBytes = 64 * 1024;
// All frames of one run together, in pixels.
constexpr qint64 kMaxRunPixels = 64LL * 1024 * 1024;

// Half of `twice`, with ties going to the even number under the default rounding mode: 5 gives 2,
// 7 gives 4.
int halfEven(int twice) { return int(std::lrint(double(twice) / 2.0)); }

// Puts the fetched texts back: the number between the two marks is the index in `fetched`, so the
// list must keep the order in which parseLine filled it.
QString restoreFetched(QString text, const QStringList &fetched)
{
    for (qsizetype i = 0; i < fetched.size(); ++i)
        text.replace(QChar(kFetchOpen) + QString::number(i) + QChar(kFetchClose), fetched.at(i));
    return text;
}

// libcurl's write callback. Returning fewer bytes than it was given makes the transfer fail, so
// FetchUrl reports an error instead of using a cut-off text. A body of exactly 65536 bytes still
// passes.
size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<QByteArray *>(target);
    const size_t n = size * count;
    if (body->size() + qsizetype(n) > kMaxFetchBytes)
        return 0; // ends the transfer with a write error
    body->append(data, qsizetype(n));
    return n;
}

void checkSize(int width, int height)
{
    if (width > TSigGenerator::kMaxSide || height > TSigGenerator::kMaxSide)
        throw std::runtime_error(QStringLiteral("picture too large: %1 x %2 pixels (at most %3 x %3)")
                                     .arg(width)
                                     .arg(height)
                                     .arg(TSigGenerator::kMaxSide)
                                     .toStdString());
}

// `image` grown to at least width x height, new space in `fill`.
void grow(QImage &image, int width, int height, QRgb fill)
{
    // The picture never shrinks: a request for 50 x 80 on a 100 x 20 image gives 100 x 80. The old
    // content stays at the top left.
    width = std::max(width, image.width());
    height = std::max(height, image.height());
    if (width == image.width() && height == image.height() && !image.isNull())
        return;
    checkSize(width, height);
    QImage bigger(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    if (bigger.isNull() && width > 0 && height > 0)
        throw std::runtime_error("not enough memory for the picture");
    bigger.fill(fill);
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
        QPainter p(&bigger);
        p.drawImage(0, 0, image);
    }
    image = bigger;
}

// Copies `src` onto `dst` at (x, y), leaving out the pixels of `skip` (RGB) when `skipping`.
void copyOver(QImage &dst, const QImage &src, int x, int y, bool skipping, QRgb skip)
{
    // The conversion guarantees four bytes per pixel, which the QRgb row pointers below rely on.
    // Clipping to `dst` allows any position: with x = -3 the first column written is 0, read from
    // source column 3. A null source gives an empty target and copies nothing.
    const QImage s = src.convertToFormat(QImage::Format_RGB32);
    const QRect target = QRect(x, y, s.width(), s.height()).intersected(dst.rect());
    skip &= 0xFFFFFFu;
    for (int ty = target.top(); ty <= target.bottom(); ++ty) {
        const QRgb *in = reinterpret_cast<const QRgb *>(s.constScanLine(ty - y));
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(ty));
        for (int tx = target.left(); tx <= target.right(); ++tx) {
            const QRgb c = in[tx - x];
            if (!skipping || (c & 0xFFFFFFu) != skip)
                out[tx] = c | 0xFF000000u;
        }
    }
}

// Where a box of `inner` starts within `outer`. The result is negative when the inner box is the
// larger one; copyOver then clips it.
int alignOffset(int align, int outer, int inner)
{
    switch (align) {
    case kAlignRight: return outer - inner;
    case kAlignCenter: return halfEven(outer - inner);
    default: return 0;
    }
}

} // namespace

// One script line between the two passes: parseLine fills it and drawLine reads it. At most one of
// the two skip flags is set, as they follow from the one image tag chosen.
struct TSigGenerator::Line {
    TLineItem item;
    QImage picture;  // the line's image, when it has one
    bool skipLowerLeft = false;
    bool skipKey = false;
};

// What the lines of one page share. The font outlives a line on purpose: renderPage takes the next
// line's default y from the font the previous line ended with.
struct TSigGenerator::PageState {
    QImage bitmap;
    QFont font;      // the surface's current font
    QRgb pageColor = 0;
    int width = 0;
    int height = 0;
    int delay = 0;
};

// Script colours keep red in the lowest byte, the reverse of QRgb: 0x336699 becomes red 0x99,
// green 0x66, blue 0x33. FromRgb is the inverse and drops alpha.
QRgb TSigGenerator::ToRgb(int color)
{
    return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int TSigGenerator::FromRgb(QRgb rgb)
{
    return qRed(rgb) | (qGreen(rgb) << 8) | (qBlue(rgb) << 16);
}

// Averages each pixel with its right, lower and lower-right neighbours, in place. Going left to
// right and top to bottom means that the neighbours still hold their old values when read. At the
// image's last column and row the pixel stands in for the missing neighbour. Division truncates:
// 255, 0, 0, 0 gives 63.
void TSigGenerator::Smooth(QImage &image, const QRect &area)
{
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    const QRect rect = area.intersected(image.rect());
    const int lastX = image.width() - 1;
    const int lastY = image.height() - 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb *below = reinterpret_cast<const QRgb *>(image.constScanLine(std::min(y + 1, lastY)));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int x1 = std::min(x + 1, lastX);
            const QRgb a = row[x], b = row[x1], c = below[x], d = below[x1];
            row[x] = qRgb((qRed(a) + qRed(b) + qRed(c) + qRed(d)) / 4, (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d)) / 4,
                          (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d)) / 4);
        }
    }
}

QFont TSigGenerator::qfont(const TSigFont &f) const
{
    QFont font = QGuiApplication::font();
    if (!f.name.isEmpty())
        font.setFamily(f.name);
    // A size of zero or less keeps the application font's size; large ones are capped at 500
    // points.
    if (f.size > 0)
        font.setPointSize(std::min(f.size, 500));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    return font;
}

// Runs the generator on the members set beforehand. A std::exception ends up in resultCode and
// errorText, and the callback is called in either case. The callback itself runs outside the try
// block, so what it throws reaches the caller.
void TSigGenerator::Run()
{
    resultCode = 0;
    errorText.clear();
    try {
        GenerateFromScript(character, outputPath, live, scriptText);
    } catch (const std::exception &e) {
        resultCode = kErrorCode;
        errorText = QString::fromUtf8(e.what());
        producedPath.clear();
    }
    if (onGenerated)
        onGenerated(resultCode, picture, *this, errorText, character, producedPath);
}

void TSigGenerator::GenerateFromScript(const TCharacter *c, const QString &path, bool isLive, const QString &text)
{
    Generate(c, path, isLive, ParseScript(text));
}

QString TSigGenerator::imagePath(const QString &name) const
{
    if (name.isEmpty())
        return name;
    if (QFileInfo(name).isAbsolute() || name.contains(u'/') || name.contains(u'\\'))
        return QString(name).replace(u'\\', u'/');
    // Joined without a separator, so `folder` has to end with one.
    return folder + name;
}

// A null image means an unknown suffix or an unreadable file, which callers handle; a picture over
// the size limit throws instead. The suffix alone picks the decoder.
QImage TSigGenerator::loadImage(const QString &name) const
{
    const QString path = imagePath(name);
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (suffix == u"bmp")
        format = "bmp";
    else if (suffix == u"jpg" || suffix == u"jpeg")
        format = "jpeg";
    else if (suffix == u"gif")
        format = "gif";
    else
        return QImage();
    QImageReader reader(path, format);
    reader.setAllocationLimit(256);
    // The size from the header, where available, stops a huge picture before it is decoded. The
    // check after reading covers files whose header gave no size.
    const QSize size = reader.size();
    if (size.isValid())
        checkSize(size.width(), size.height());
    const QImage image = reader.read();
    if (image.isNull())
        return QImage();
    checkSize(image.width(), image.height());
    return image.convertToFormat(QImage::Format_RGB32);
}

void TSigGenerator::loadSigVars()
{
    // Cleared on each run, so values that a script's own lines set in an earlier run don't leak
    // into this one. Without a folder or file the list just stays empty.
    customVariables.clear();
    QFile file(QDir(sigVarsFolder).filePath(QStringLiteral("sigVars.txt")));
    if (sigVarsFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        customVariables.append({NameOf(line), line.contains(u'=') ? ValueOf(line) : QString()});
    }
}

void TSigGenerator::Generate(const TCharacter *c, const QString &path, bool isLive, const TSettings &s)
{
    settings = s;
    character = c;
    live = isLive;
    // Facts supplied from outside win over those taken from `c`. With neither, parseLine passes a
    // null pointer on.
    m_facts = characterFacts ? characterFacts : c ? std::optional(TSigCharacterFacts::Of(*c)) : std::nullopt;
    picture = QImage();
    pictures.clear();
    producedPath.clear();

    // 1. Background.
    QImage background;
    if (settings.useBackground && !settings.backgroundImage.isEmpty() &&
        QFileInfo::exists(imagePath(settings.backgroundImage)))
        background = loadImage(settings.backgroundImage);
    const bool hasBackground = !background.isNull();
    int width = hasBackground ? background.width() : 0;
    int height = hasBackground ? background.height() : 0;

    // 2. Custom variables.
    loadSigVars();

    // 3. Pages; each starts from the largest size of the pages before it.
    QList<Frame> frames;
    QList<QSize> pageSizes;
    int runWidth = 0, runHeight = 0;
    // An entry's first character is its switch: just those with '1' are drawn. The second
    // character is dropped along with it by mid(2).
    for (const QString &entry : std::as_const(settings.pages)) {
        if (!entry.startsWith(u'1'))
            continue;
        Frame frame{QImage(), settings.interval};
        // The page gets the size so far as its starting size and hands back its own, so right and
        // centre alignment on a later page use at least the width of the earlier ones.
        int pageWidth = runWidth, pageHeight = runHeight;
        renderPage(entry.mid(2), frame, &pageWidth, &pageHeight);
        runWidth = std::max(runWidth, pageWidth);
        runHeight = std::max(runHeight, pageHeight);
        width = std::max(width, pageWidth);
        height = std::max(height, pageHeight);
        frames.append(frame);
        pageSizes.append(QSize(pageWidth, pageHeight));
    }

    // 4. Minimum size.
    if (settings.minWidth > 0 && width < settings.minWidth)
        width = settings.minWidth;
    if (settings.minHeight > 0 && height < settings.minHeight)
        height = settings.minHeight;
    checkSize(width, height);

    // 5./6. Composition.
    const QRgb pageColor = ToRgb(settings.PageColor());
    const QRgb key = ToRgb(kSigKeyColor);
    const bool systemFont = !settings.eveFont;
    qint64 pixels = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        Frame &frame = frames[i];
        const int pw = pageSizes.at(i).width(), ph = pageSizes.at(i).height();
        // The horizontal offset counts for left-aligned text alone. The canvas still includes it
        // for right alignment: page width 100 and xPos 10 give a canvas of 110 and a right-aligned
        // start at 10.
        const int ox = settings.textAlign == kAlignLeft ? settings.xPos : 0;
        QImage composed;
        if (!hasBackground) {
            const int oy = settings.yPos;
            const int cw = std::max(width + ox, pw + settings.xPos);
            const int ch = std::max(height + oy, ph + settings.yPos);
            checkSize(cw, ch);
            // At least 1 x 1, so that an empty page still gives a valid image.
            composed = QImage(std::max(cw, 1), std::max(ch, 1), QImage::Format_RGB32);
            composed.fill(pageColor);
            const int ax = alignOffset(settings.textAlign, cw, pw);
            copyOver(composed, frame.bitmap, ox + ax, oy, false, 0);
            if (!settings.useBackground &&
                ((settings.antiAlias == kSmoothFont && systemFont) || settings.antiAlias == kSmoothAll))
                Smooth(composed, composed.rect());
        } else {
            // This shares the pixels until the first write; Qt then detaches the copy, so
            // `background` stays unchanged for the next page.
            composed = background;
            // With backgroundClips set the background's size is final, and copyOver cuts off
            // whatever text lies outside it.
            if (!settings.backgroundClips)
                grow(composed, std::max(width, pw + settings.xPos), std::max(height, ph + settings.yPos), pageColor);
            const int ax = alignOffset(settings.textAlign, composed.width(), pw);
            const QPoint at(ox + ax, settings.yPos);
            // Pixels in the key colour are left out, so the background shows through between the
            // letters. The pixel font is drawn this way whatever fontTransparent says; opaque
            // system text covers the whole page rectangle.
            if (systemFont && settings.fontTransparent) {
                copyOver(composed, frame.bitmap, at.x(), at.y(), true, key);
                if (settings.antiAlias == kSmoothFont)
                    Smooth(composed, QRect(at, QSize(pw, ph)));
            } else if (!systemFont) {
                copyOver(composed, frame.bitmap, at.x(), at.y(), true, key);
            } else {
                copyOver(composed, frame.bitmap, at.x(), at.y(), false, 0);
            }
            if (settings.antiAlias == kSmoothAll)
                Smooth(composed, composed.rect());
        }
        // The sum runs over all pages, since every composed frame stays in memory until output.
        // The limit is 67108864 pixels: of pages sized 1000 x 500, 134 fit and the 135th throws.
        pixels += qint64(composed.width()) * composed.height();
        if (pixels > kMaxRunPixels)
            throw std::runtime_error("picture too large: the pages together exceed the pixel budget");
        frame.bitmap = composed;
    }

    // 7. Output.
    writeOutput(frames, path);
}

// Without an enabled page nothing is written and producedPath stays empty, with no error. The
// pictures are kept before the path is looked at, so an empty path with keepPicture set gives a
// result in memory alone.
void TSigGenerator::writeOutput(QList<Frame> &frames, const QString &path)
{
    if (frames.isEmpty())
        return;
    if (keepPicture) {
        picture = frames.first().bitmap;
        pictures = frames;
    }
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString target = path;
    // Several pages need an animation, so they become a GIF whatever imageType says. The extension
    // is appended here; `path` comes without one.
    if (frames.size() > 1 || settings.imageType == kImageGif) {
        target += QStringLiteral(".gif");
        QList<TIndexedFrame> indexed;
        for (const Frame &frame : std::as_const(frames)) {
            TIndexedFrame f = MapToPalette(frame.bitmap, ReductionPalette(frame.bitmap, settings.colorReduction),
                                           settings.ditherMode);
            // From milliseconds to the hundredths GIF uses, dropping the remainder: 255 gives 25.
            // The cast to 16 bits keeps the result at 6553 or less.
            f.delayHundredths = int(quint16(frame.delay) / 10);
            // Automatic transparency takes the palette entry of the lower-left pixel. The manual
            // colour has to match a used entry exactly, otherwise the index is -1 and the frame
            // stays opaque.
            if (settings.transparency == kTransparencyAuto && f.width > 0 && f.height > 0)
                f.transparentIndex = f.indexAt(0, f.height - 1);
            else if (settings.transparency == kTransparencyManual)
                f.transparentIndex = UsedPaletteIndex(f, ToRgb(settings.transparentColor));
            indexed.append(f);
        }
        bytes = EncodeGif(indexed, settings.gifCompression == 1);
        // QSaveFile replaces the target on commit, so a failed write leaves an existing file as it
        // was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(QStringLiteral("unable to write %1").arg(target).toStdString());
    } else {
        const bool bmp = settings.imageType == kImageBmp;
        target += bmp ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("unable to write %1").arg(target).toStdString());
        QImageWriter writer(&file, bmp ? "bmp" : "jpeg");
        if (!writer.write(frames.first().bitmap) || !file.commit())
            throw std::runtime_error(
                QStringLiteral("unable to write %1: %2").arg(target, writer.errorString()).toStdString());
    }
    // Set last, so a path is reported just for a file that was committed.
    producedPath = target;
}

// First parses all lines to find the page's size, then draws them. Right and centre alignment need
// the final width, so the two loops can't be merged. `pageWidth` and `pageHeight` carry the
// starting size in and the page's size out.
void TSigGenerator::renderPage(const QString &text, Frame &frame, int *pageWidth, int *pageHeight)
{
    PageState page;
    page.pageColor = ToRgb(settings.PageColor());
    page.font = QGuiApplication::font();
    page.width = *pageWidth;
    page.height = *pageHeight;
    page.delay = frame.delay;
    QString body = text;
    body.replace(QLatin1String("#LF#"), QStringLiteral("\n"), Qt::CaseInsensitive);
    const QStringList texts = body.split(u'\n');
    QList<Line> lines;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        Line line;
        line.item.x = 3;
        line.item.y = int(i) * QFontMetrics(page.font).height();
        page.font = qfont(settings.font);
        const QString withoutVars = line.item.ParseVars(texts.at(i));
        // The line's variables go into the shared list before its text is expanded, so a line can
        // use what it sets itself. They replace entries of the same name and stay in force for
        // later lines and pages.
        for (const auto &v : std::as_const(line.item.variables)) {
            bool replaced = false;
            for (auto &known : customVariables)
                if (known.first == v.first) {
                    known.second = v.second;
                    replaced = true;
                }
            if (!replaced)
                customVariables.append(v);
        }
        parseLine(ReplaceCustomVariables(withoutVars, customVariables), line, page);
        if (line.item.interval != page.delay && line.item.interval != settings.interval)
            page.delay = line.item.interval;
        page.width = std::max(page.width, line.item.width + line.item.x);
        page.height = std::max(page.height, line.item.y + line.item.height);
        grow(page.bitmap, page.width, page.height, page.pageColor);
        lines.append(line);
    }
    for (Line &line : lines) {
        if (!line.item.explicitX) {
            switch (line.item.align) {
            case kAlignRight: line.item.x = page.width - line.item.width; break;
            case kAlignCenter: line.item.x = halfEven(page.width - line.item.width); break;
            default: line.item.x = 3; break;
            }
        }
        drawLine(line, page);
    }
    // Drawing may have raised page.width after the last grow, so the bitmap has to catch up.
    grow(page.bitmap, page.width, page.height, page.pageColor);
    frame.bitmap = page.bitmap;
    frame.delay = page.delay;
    *pageWidth = page.width;
    *pageHeight = page.height;
}

// The order of the steps matters: position tags first, then web texts parked behind marks, then
// character variables, then images, and font tags last. Fetched text comes back only after the
// step that could have misread it.
void TSigGenerator::parseLine(QString text, Line &line, PageState &page)
{
    TLineItem &item = line.item;
    item.interval = ExtractIntTag(text, QStringLiteral("[INTERVAL]"), settings.interval);
    // -1 stands for "no tag", so a literal [XPOS] of -1 counts as absent too. An explicit x
    // overrides [ALIGN].
    const int x = ExtractIntTag(text, QStringLiteral("[XPOS]"), -1);
    const QString align = ExtractTag(text, QStringLiteral("[ALIGN]")).trimmed().toLower();
    if (x == -1) {
        item.align = align == u"center" ? kAlignCenter : align == u"right" ? kAlignRight : kAlignLeft;
        item.explicitX = false;
    } else {
        item.align = kAlignLeft;
        item.x = x;
        item.explicitX = true;
    }
    item.y = ExtractIntTag(text, QStringLiteral("[YPOS]"), item.y);
    // Bounds the position before picture and text sizes are added to it. Negative values pass and
    // are clipped when drawn.
    checkSize(item.x, item.y);

    QStringList fetched;
    // Each round swaps one [URL] tag for a numbered mark and ends when none is left. Outside live
    // mode a fixed placeholder stands in and no connection is made.
    for (;;) {
        bool found = false;
        const QString address =
            ExtractTag(text, QStringLiteral("[URL]"), QString(), QStringLiteral("%URL%"), &found);
        if (!found)
            break;
        QString value = live ? FetchUrl(address.trimmed()) : QStringLiteral("<URL>");
        // The pair goes first, so that a Windows line end becomes one space, not two. Line breaks
        // have to go because the page was already split into lines.
        value.replace(QLatin1String("\r\n"), QStringLiteral(" "));
        value.replace(u'\n', u' ');
        value.replace(u'\r', u' ');
        text.replace(QLatin1String("%URL%"), QChar(kFetchOpen) + QString::number(fetched.size()) + QChar(kFetchClose),
                     Qt::CaseInsensitive);
        fetched << value;
    }

    text = ReplaceCharacterVariables(text, m_facts ? &*m_facts : nullptr, live, [this] { return ProbeServer(); });

    item.image = ExtractTag(text, QStringLiteral("[IMG]"));
    item.imageAuto = ExtractTag(text, QStringLiteral("[IMGT1]"));
    item.imageKeyed = ExtractTag(text, QStringLiteral("[IMGT2]"));
    // One image per line: IMGT1 comes before IMGT2, and that before IMG. All three tags are
    // extracted beforehand, so the ones passed over don't turn up as text.
    QString *chosen = !item.imageAuto.isEmpty()    ? &item.imageAuto
                      : !item.imageKeyed.isEmpty() ? &item.imageKeyed
                      : !item.image.isEmpty()      ? &item.image
                                                   : nullptr;
    if (chosen) {
        const QString name = restoreFetched(*chosen, fetched);
        // A missing file turns the line into an error message, and clearing the three names makes
        // it go through the text path. A file that exists but can't be decoded keeps its name, so
        // the line stays an image line and draws nothing.
        if (!QFileInfo::exists(imagePath(name))) {
            text = QStringLiteral("file not found: ") + name;
            item.imageAuto.clear();
            item.imageKeyed.clear();
            item.image.clear();
        } else {
            text.clear();
            line.picture = loadImage(name);
            line.skipLowerLeft = chosen == &item.imageAuto;
            line.skipKey = chosen == &item.imageKeyed;
            grow(page.bitmap, item.x + line.picture.width(), item.y + line.picture.height(), page.pageColor);
            // The line counts as large as the whole bitmap, not as its picture. A picture 100 wide
            // at x = 3 on an empty page gives a width of 103.
            item.width = page.bitmap.width();
            item.height = page.bitmap.height();
        }
    }
    const bool hasImage = !item.imageAuto.isEmpty() || !item.imageKeyed.isEmpty() || !item.image.isEmpty();

    TSigFont surface = settings.font;
    // Split before the fetched texts return, so a font tag inside a web page is shown as plain
    // text.
    item.segments = SplitFontSegments(text, FontToTag(surface));
    for (TSigSegment &segment : item.segments)
        segment.text = restoreFetched(segment.text, fetched);

    if (hasImage)
        return;
    if (settings.eveFont) {
        item.height = TPixelFont::kLineHeight;
        // Measured now, so that right and centre alignment see the line's real width.
        int width = 0;
        for (const TSigSegment &segment : std::as_const(item.segments))
            width += TPixelFont::TextWidth(segment.text);
        item.width = width;
        return;
    }
    // Widths add up over the segments, while the height is that of the last one. A segment's font
    // tag works on top of the earlier ones through `surface`; page.font is left at the last font
    // for renderPage.
    item.width = 0;
    for (const TSigSegment &segment : std::as_const(item.segments)) {
        ApplyFontTag(segment.fontTag, surface);
        page.font = qfont(surface);
        const QFontMetrics metrics(page.font);
        item.height = metrics.height();
        item.width += metrics.horizontalAdvance(segment.text);
        // Checked within the loop, so that the sum is stopped long before it could overflow.
        if (item.width > kMaxSide)
            checkSize(item.width, item.height);
    }
}

void TSigGenerator::drawLine(Line &line, PageState &page)
{
    TLineItem &item = line.item;
    if (!line.picture.isNull() || !item.imageAuto.isEmpty() || !item.imageKeyed.isEmpty() || !item.image.isEmpty()) {
        if (line.picture.isNull())
            return;
        grow(page.bitmap, item.x + line.picture.width(), item.y + line.picture.height(), page.pageColor);
        // IMGT1 leaves out the colour of the picture's lower-left pixel, IMGT2 the fixed key
        // colour, and plain IMG copies everything.
        const QRgb lowerLeft = line.picture.pixel(0, line.picture.height() - 1);
        copyOver(page.bitmap, line.picture, item.x, item.y, line.skipLowerLeft || line.skipKey,
                 line.skipLowerLeft ? lowerLeft : ToRgb(kSigKeyColor));
        return;
    }
    if (settings.eveFont) {
        int pen = item.x;
        int right = 0;
        for (const TSigSegment &segment : std::as_const(item.segments)) {
            if (segment.text.isEmpty())
                continue;
            // A cell is 8 wide whatever the advance, so the right edge comes from the cells, not
            // the pen. "Il" at x = 3: 'I' reaches 11, the pen moves to 5, 'l' reaches 13, and the
            // page becomes at least 16 wide.
            int travel = pen;
            for (const QChar c : segment.text) {
                right = std::max(right, travel + TPixelFont::kCellWidth);
                travel += TPixelFont::GlyphOf(c).advance;
            }
            // grow replaces the image, so it must run before a painter is opened on it. The
            // painter ends with each round, which frees the bitmap for the next grow.
            grow(page.bitmap, right, item.y + TPixelFont::kCellHeight, page.pageColor);
            QPainter painter(&page.bitmap);
            pen = glyphs.Draw(painter, pen, item.y, segment.text);
        }
        // The drawn cells plus a margin of 3; measured from what this line drew, not from the bitmap,
        // which already has the width carried over from earlier pages (else each page grew by 3).
        if (right > 0)
            page.width = std::max(page.width, right + 3);
        return;
    }
    // Replays the font tags from the script font just as parseLine did, so that the drawn widths
    // match the measured ones.
    TSigFont surface = settings.font;
    const QFont scriptFont = qfont(settings.font);
    // Reference for the vertical shift: with a script font of 16 pixels, a run of 24 pixels on a
    // line at y = 40 starts at 32.
    const int scriptPixels = QFontInfo(scriptFont).pixelSize();
    int pen = item.x;
    for (const TSigSegment &segment : std::as_const(item.segments)) {
        ApplyFontTag(segment.fontTag, surface);
        page.font = qfont(surface);
        const QFontMetrics metrics(page.font);
        // Larger runs sit higher, so that the bottoms of the runs line up.
        const int top = item.y + scriptPixels - QFontInfo(page.font).pixelSize();
        const int textWidth = metrics.horizontalAdvance(segment.text);
        const QRect box(pen, top, textWidth + 2, metrics.height() + 1);
        // QRect::right() is the last column inside the box, hence the + 1: a box at 3 that is 52
        // wide ends at column 54 and needs a width of 55.
        grow(page.bitmap, box.right() + 1, box.bottom() + 1, page.pageColor);
        QPainter painter(&page.bitmap);
        if (!settings.fontTransparent)
            painter.fillRect(box, QColor(ToRgb(settings.backgroundColor)));
        painter.setFont(page.font);
        painter.setPen(QColor(ToRgb(surface.color)));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, segment.text);
        // The pen moves by the text alone, so the next box overlaps the two extra columns of this
        // one.
        pen += textWidth;
    }
}

// Returns the page's text or a readable error, which then appears in the picture; a failed fetch
// doesn't stop the run.
QString TSigGenerator::FetchUrl(const QString &address) const
{
    const QString scheme = address.section(u':', 0, 0).toLower();
    if (scheme != u"http" && scheme != u"https")
        return QStringLiteral("HTTP error: only http and https addresses are fetched");
    try {
        TCurlSession::GlobalInit();
        TCurlSession session(ThreadList());
        CURL *easy = static_cast<CURL *>(session.handle());
        const QByteArray url = address.toUtf8();
        QByteArray body;
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are held to the same two schemes, since the test above sees just the first
        // address.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Makes a status of 400 or above a failure, so the server's error page isn't drawn as
        // text.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(networkTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(networkTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        const int code = session.perform();
        if (code != CURLE_OK)
            return QStringLiteral("HTTP error: ") + session.errorText(code);
        return QString::fromUtf8(body);
    } catch (const std::exception &e) {
        return QStringLiteral("HTTP error: ") + QString::fromUtf8(e.what());
    }
}

// Asks the server and words the answer for the script's variables. A player number comes with
// "server up" alone; the other states give 0.
TSigServerState TSigGenerator::ProbeServer() const
{
    const TProbeResult result = ProbeServerNow(serverAddress, networkTimeoutMs);
    switch (result.status) {
    case kServerUp: return {QStringLiteral("server up"), result.number};
    case kServerStarting: return {QStringLiteral("starting"), 0};
    case kServerDown: return {QStringLiteral("server down"), 0};
    default: return {QStringLiteral("error"), 0};
    }
}
