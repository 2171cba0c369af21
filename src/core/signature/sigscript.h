#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The signature script: its file of key=value lines, the page text's tags and the parsed line.
// Nothing here draws; measuring and drawing are the render layer's (render/signature).

// Colours are 24-bit with red in the low byte, as the script file writes them.
inline constexpr int kSigKeyColor = 32896; // 008080: transparent while a picture is being composed
inline constexpr int kSigWhite = 16777215;

// A font as the script and the "[FONT ...]" tag describe it. An empty name is the platform's
// default font; a size of 0 its default size.
struct TSigFont {
    QString name;
    int size = 0;
    int color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;

    friend bool operator==(const TSigFont &, const TSigFont &) = default;
};

enum TSigAlign : int { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };
enum TSigAntiAlias : int { kSmoothNone = 0, kSmoothFont = 1, kSmoothAll = 2 };
enum TSigTransparency : int { kTransparencyNone = 0, kTransparencyAuto = 1, kTransparencyManual = 2 };
enum TSigImageType : int { kImageJpg = 0, kImageGif = 1, kImageBmp = 2 };
enum TSigDither : int {
    kDitherNearest = 0,
    kDitherFloydSteinberg,
    kDitherStucki,
    kDitherSierra,
    kDitherJaJuNI,
    kDitherSteveArche,
    kDitherBurkes
};
enum TSigColorReduction : int {
    kReduceNone = 0,
    kReduceWindows20,
    kReduceWindows256,
    kReduceWindowsGray,
    kReduceMonochrome,
    kReduceGrayscale,
    kReduceNetscape,
    kReduceQuantize,
    kReduceQuantizeWindows,
    kReducePalette
};

// A parsed script.
struct TSettings {
    bool useBackground = false;
    QString backgroundImage;
    int xPos = 0;
    int yPos = 0;
    bool eveFont = false;
    TSigFont font;
    bool fontTransparent = false;
    int backgroundColor = 0;
    int textAlign = kAlignLeft;
    int minWidth = 0;
    int minHeight = 0;
    int antiAlias = kSmoothNone;
    int interval = 0;
    QStringList pages; // as written: flag, "#", text
    int transparency = kTransparencyNone;
    int transparentColor = 0;
    int ditherMode = kDitherFloydSteinberg;
    int colorReduction = kReduceQuantize;
    int gifCompression = 0; // 0 LZW, 1 RLE
    bool backgroundClips = false;
    int imageType = kImageJpg;

    // The background of a page: the key colour where the page is laid over something, else the
    // picture's colour.
    int PageColor() const;
    // Pages whose flag is "1".
    int EnabledPageCount() const;
};

// The option texts in their enumeration order.
const QStringList &SigDitherTexts();
const QStringList &SigColorReductionTexts();
const QStringList &SigAlignTexts();     // "left", "right", "center"
const QStringList &SigAntiAliasTexts(); // "none", "font", "all"
const QStringList &SigTransparencyTexts();
const QStringList &SigImageTypeTexts(); // "JPG", "GIF", "BMP"

TSettings ParseScript(const QString &text);
TSettings ParseScript(const QStringList &lines);
// The builder's writer: the keys in their fixed order, one scriptLine per page, and "imageType=GIF"
// whenever more than one page is enabled. `sigFolder` ends in a separator; a background image in it
// is written by its file name only.
QStringList WriteScript(const TSettings &settings, const QString &sigFolder);
QStringList DefaultScript();

// `[FONT COLOR "$BBGGRR" SIZE "n" NAME "name" STYLE "B,I,U,S"]`.
QString FontToTag(const TSigFont &font);
// Values the tag holds replace those of `font`; a tag not beginning with "[FONT " changes nothing.
void ApplyFontTag(const QString &tag, TSigFont &font);

// Takes the first "[TAG]value[/TAG]" out of `text` (putting `replacement` in its place) and gives
// the value. Without an opening tag, or without a closing tag after it, `text` stays as it is and
// the result is `defaultValue`; `found` (optional) tells which happened.
QString ExtractTag(QString &text, const QString &tag, const QString &defaultValue = QString(),
                   const QString &replacement = QString(), bool *found = nullptr);
int ExtractIntTag(QString &text, const QString &tag, int defaultValue);

// One font run of a line: the `[FONT ...]` tag that applies and its text.
struct TSigSegment {
    QString fontTag;
    QString text;
    friend bool operator==(const TSigSegment &, const TSigSegment &) = default;
};

// One parsed line of a page. `Parse` (which measures text and loads images) lives with the renderer.
struct TLineItem {
    int x = 3;
    int y = 0;
    int width = 0;
    int height = 0;
    bool explicitX = false;
    int align = kAlignLeft;
    int interval = 0;
    QList<TSigSegment> segments;
    QString image;
    QString imageAuto;
    QString imageKeyed;
    QList<QPair<QString, QString>> variables;

    // Takes every "[VAR]name=value[/VAR]" out of `text` into `variables` (a later definition of a
    // name replaces the earlier one) and gives the text without them.
    QString ParseVars(const QString &text);
};

// The text of a line cut into font runs; text outside any tag gets `baseTag`.
QList<TSigSegment> SplitFontSegments(const QString &text, const QString &baseTag);

// Replaces "$" + name of each variable by its value, letters compared without case, in list order.
// Each replacement is a single pass, so values that name variables never loop.
QString ReplaceCustomVariables(QString text, const QList<QPair<QString, QString>> &variables);
