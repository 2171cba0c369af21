/*
 * Reads and writes the signature script and handles the tags inside its page texts. ParseScript
 * turns key=value lines into a TSettings and WriteScript turns one back into lines; the option
 * lists tie the two together, since a text's position in its list is the enum value. The functions
 * from FontToTag on work on page text: ParseVars and ExtractIntTag are built on ExtractTag, which
 * cuts a tag pair out of the string it is given. ParseVars collects variables in the form
 * ReplaceCustomVariables takes, and SplitFontSegments returns font tags in the form ApplyFontTag
 * reads.
 */
#include "signature/sigscript.h"

#include "model/character.h"
#include "util/strings.h"
#include "util/textutil.h"

#include <QDir>
#include <QFileInfo>

namespace {

// `otherValue` is used when the text is not readable as a number, not when the key is missing; a
// missing key never gets here.
int readInt(const QString &value, int otherValue)
{
    int n = 0;
    return ReadInteger(value, &n) ? n : otherValue;
}

// The position in `texts` is the result, so the list must keep the order of its enum. The
// comparison is exact, and a different letter case gives `otherValue`.
int readChoice(const QString &value, const QStringList &texts, int otherValue)
{
    const qsizetype index = texts.indexOf(value);
    return index < 0 ? otherValue : int(index);
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Red sits in the low byte, so the digits come out as BBGGRR: 255, pure red, gives "0000FF". The
// mask keeps the text at six digits even for a negative number.
QString colorHex(int color) { return QStringLiteral("%1").arg(quint32(color) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper(); }

// The value after `word` in an upper-cased font tag: blanks skipped, then a quoted text.
bool tagValue(const QString &tag, const QString &word, QString *value)
{
    // `word` has to be in upper case, as the tag is. For SIZE "10" the result is 10 without the
    // quotes; when the quoted text is missing or not closed, `*value` is left untouched.
    qsizetype at = tag.indexOf(word);
    if (at < 0)
        return false;
    at += word.size();
    while (at < tag.size() && tag.at(at) == u' ')
        ++at;
    if (at >= tag.size() || tag.at(at) != u'"')
        return false;
    const qsizetype close = tag.indexOf(u'"', at + 1);
    if (close < 0)
        return false;
    *value = tag.mid(at + 1, close - at - 1);
    return true;
}

} // namespace

// With eveFont only useBackground decides, and the plain colour is 0, black. Otherwise
// fontTransparent decides between the key colour and backgroundColor.
int TSettings::PageColor() const
{
    if (eveFont)
        return useBackground ? kSigKeyColor : 0;
    return fontTransparent ? kSigKeyColor : backgroundColor;
}

// Only the first character is looked at: "1#Hello" counts, "0#Hello" and an empty page do not.
int TSettings::EnabledPageCount() const
{
    int n = 0;
    for (const QString &page : pages)
        if (page.startsWith(u'1'))
            ++n;
    return n;
}

// The order must match TSigDither, because ParseScript stores the position and WriteScript looks
// the text up by it. The texts themselves are part of the file format, so a changed word no longer
// matches scripts already saved.
const QStringList &SigDitherTexts()
{
    static const QStringList texts{QStringLiteral("nearest"), QStringLiteral("FloydSteinberg"),
                                   QStringLiteral("Stucki"),  QStringLiteral("Sierra"),
                                   QStringLiteral("JaJuNI"),  QStringLiteral("SteveArche"),
                                   QStringLiteral("Burkes")};
    return texts;
}

// Positions are the values of TSigColorReduction: "quantize" stands at 7, which is
// kReduceQuantize. A new entry belongs at the same place in both.
const QStringList &SigColorReductionTexts()
{
    static const QStringList texts{QStringLiteral("none"),
                                   QStringLiteral("Windows 20 color"),
                                   QStringLiteral("Windows 256 color"),
                                   QStringLiteral("Windows grayscale"),
                                   QStringLiteral("monochrome"),
                                   QStringLiteral("grayscale"),
                                   QStringLiteral("Netscape"),
                                   QStringLiteral("quantize"),
                                   QStringLiteral("quantize Windows"),
                                   QStringLiteral("palette")};
    return texts;
}

// WriteScript takes its words from here, but ParseScript compares "center" and "right" itself, so
// a change has to be made in both places.
const QStringList &SigAlignTexts()
{
    static const QStringList texts{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center")};
    return texts;
}

const QStringList &SigAntiAliasTexts()
{
    static const QStringList texts{QStringLiteral("none"), QStringLiteral("font"), QStringLiteral("all")};
    return texts;
}

const QStringList &SigTransparencyTexts()
{
    static const QStringList texts{QStringLiteral("none"), QStringLiteral("auto"), QStringLiteral("manual")};
    return texts;
}

const QStringList &SigImageTypeTexts()
{
    static const QStringList texts{QStringLiteral("JPG"), QStringLiteral("GIF"), QStringLiteral("BMP")};
    return texts;
}

// Chopping the carriage return makes files with either line ending read alike. Left in place, it
// would turn a flag into "1\r", which no longer equals "1".
TSettings ParseScript(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return ParseScript(lines);
}

// A key that is absent keeps the default of TSettings, which can differ from the value used for an
// unreadable one: interval is 0 when missing but 2000 when it is no number, and imageType is JPG
// when missing but GIF for an unknown word.
TSettings ParseScript(const QStringList &lines)
{
    TSettings s;
    for (const QString &line : lines) {
        // Only the first "=" separates, so a page text may contain more of them, as in a [VAR]
        // definition. Lines without one, such as the heading WriteScript puts first, are skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        // Keys are compared exactly and unknown ones are ignored. A repeated key overwrites the
        // earlier value, except scriptLine, which adds a page each time. The flags are on only for
        // "1", but backgroundClips is on for everything other than "0".
        if (key == u"textAlign")
            s.textAlign = value == u"center" ? kAlignCenter : value == u"right" ? kAlignRight : kAlignLeft;
        else if (key == u"minWidth")
            s.minWidth = readInt(value, 0);
        else if (key == u"minHeight")
            s.minHeight = readInt(value, 0);
        else if (key == u"interval")
            s.interval = readInt(value, 2000);
        else if (key == u"font") {
            // "EVE" is a switch and not a font name, so the name already held in s.font stays as
            // it is.
            s.eveFont = value == u"EVE";
            if (!s.eveFont)
                s.font.name = value;
        } else if (key == u"font.color")
            s.font.color = readInt(value, kSigWhite);
        else if (key == u"font.bold")
            s.font.bold = value == u"1";
        else if (key == u"font.italic")
            s.font.italic = value == u"1";
        else if (key == u"font.underline")
            s.font.underline = value == u"1";
        else if (key == u"font.strikeout")
            s.font.strikeout = value == u"1";
        else if (key == u"font.size")
            s.font.size = readInt(value, 8);
        else if (key == u"font.transparent")
            s.fontTransparent = value == u"1";
        else if (key == u"font.BGcolor")
            s.backgroundColor = readInt(value, 0);
        else if (key == u"useBackground")
            s.useBackground = value == u"1";
        else if (key == u"backgroundIMG")
            s.backgroundImage = value;
        else if (key == u"backgroundClips")
            s.backgroundClips = value != u"0";
        else if (key == u"XPos")
            s.xPos = readInt(value, 0);
        else if (key == u"YPos")
            s.yPos = readInt(value, 0);
        else if (key == u"AntiAlias")
            s.antiAlias = readChoice(value, SigAntiAliasTexts(), kSmoothNone);
        else if (key == u"DitherMode")
            s.ditherMode = readChoice(value, SigDitherTexts(), kDitherFloydSteinberg);
        else if (key == u"GIFcompression")
            s.gifCompression = value == u"RLE" ? 1 : 0;
        else if (key == u"ColorReduction")
            s.colorReduction = readChoice(value, SigColorReductionTexts(), kReduceQuantize);
        else if (key == u"transparency")
            s.transparency = readChoice(value, SigTransparencyTexts(), kTransparencyNone);
        else if (key == u"transparentColor")
            s.transparentColor = readInt(value, kSigKeyColor);
        else if (key == u"scriptLine")
            s.pages << value;
        else if (key == u"imageType")
            s.imageType = readChoice(value, SigImageTypeTexts(), kImageGif);
    }
    return s;
}

// Option numbers outside their list are written as the default word given beside them, so a line
// never ends up with an empty option.
QStringList WriteScript(const TSettings &s, const QString &sigFolder)
{
    QStringList out{QStringLiteral("# Skillwright signature script file")};
    auto put = [&out](const char *key, const QString &value) {
        out << QLatin1String(key) + QLatin1Char('=') + value;
    };
    auto putInt = [&put](const char *key, int value) { put(key, QString::number(value)); };
    put("textAlign", SigAlignTexts().value(s.textAlign, QStringLiteral("left")));
    putInt("minWidth", s.minWidth);
    putInt("minHeight", s.minHeight);
    putInt("interval", s.interval);
    put("font", s.eveFont ? QStringLiteral("EVE") : s.font.name);
    putInt("font.color", s.font.color);
    put("font.bold", flag(s.font.bold));
    put("font.italic", flag(s.font.italic));
    put("font.underline", flag(s.font.underline));
    put("font.strikeout", flag(s.font.strikeout));
    putInt("font.size", s.font.size);
    put("font.transparent", flag(s.fontTransparent));
    putInt("font.BGcolor", s.backgroundColor);
    put("useBackground", flag(s.useBackground));
    QString background = s.backgroundImage;
    // Only an absolute path whose folder is sigFolder itself is shortened: with "/sigs/" as the
    // folder, "/sigs/back.png" becomes "back.png", while "/sigs/old/back.png" stays whole. Both
    // sides are cleaned first, so the separator at the end of sigFolder does not matter.
    if (!background.isEmpty() && !sigFolder.isEmpty()) {
        const QFileInfo info(background);
        if (info.isAbsolute() &&
            QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QFileInfo(sigFolder).absoluteFilePath()))
            background = info.fileName();
    }
    put("backgroundIMG", background);
    put("backgroundClips", flag(s.backgroundClips));
    putInt("XPos", s.xPos);
    putInt("YPos", s.yPos);
    put("AntiAlias", SigAntiAliasTexts().value(s.antiAlias, QStringLiteral("none")));
    put("DitherMode", SigDitherTexts().value(s.ditherMode, QStringLiteral("FloydSteinberg")));
    put("GIFcompression", s.gifCompression == 1 ? QStringLiteral("RLE") : QStringLiteral("LZW compatible"));
    put("ColorReduction", SigColorReductionTexts().value(s.colorReduction, QStringLiteral("quantize")));
    // ParseScript does not read this key; it collects the pages from the scriptLine lines alone.
    putInt("lines", int(s.pages.size()));
    put("transparency", SigTransparencyTexts().value(s.transparency, QStringLiteral("none")));
    putInt("transparentColor", s.transparentColor);
    for (const QString &page : s.pages)
        out << QStringLiteral("scriptLine=") + page;
    // The override affects only what is written, and `s` keeps its own type. With kImageJpg and
    // two enabled pages the file says GIF, with one enabled page JPG.
    const int type = s.EnabledPageCount() > 1 ? kImageGif : s.imageType;
    put("imageType", SigImageTypeTexts().value(type, QStringLiteral("JPG")));
    return out;
}

QStringList DefaultScript() { return TCharacter::DefaultSignatureScript(); }

// A font without styles gets STYLE "", which ApplyFontTag reads as all four styles off.
QString FontToTag(const TSigFont &font)
{
    QStringList styles;
    if (font.bold)
        styles << QStringLiteral("B");
    if (font.italic)
        styles << QStringLiteral("I");
    if (font.underline)
        styles << QStringLiteral("U");
    if (font.strikeout)
        styles << QStringLiteral("S");
    // The four texts go into a single arg call, which fills all places at once, so a "%1" inside a
    // font name is not taken for a place marker.
    return QStringLiteral("[FONT COLOR \"$%1\" SIZE \"%2\" NAME \"%3\" STYLE \"%4\"]")
        .arg(colorHex(font.color), QString::number(font.size), font.name, styles.join(u','));
}

// Upper-casing lets keywords and style letters match in either case. A part that is missing, or a
// number that cannot be read, leaves that field of `font` as it was.
void ApplyFontTag(const QString &tagText, TSigFont &font)
{
    const QString tag = tagText.toUpper().trimmed();
    if (!tag.startsWith(QLatin1String("[FONT ")))
        return;
    QString value;
    int n = 0;
    if (tagValue(tag, QStringLiteral("COLOR"), &value) && ParseIniInteger(value.trimmed(), &n))
        font.color = n;
    if (tagValue(tag, QStringLiteral("SIZE"), &value) && ReadInteger(value.trimmed(), &n))
        font.size = n;
    if (tagValue(tag, QStringLiteral("NAME"), &value))
        font.name = value;
    // A STYLE that is present sets all four flags, so STYLE "B" on an underlined font gives bold
    // without underline. Without STYLE the flags are kept.
    if (tagValue(tag, QStringLiteral("STYLE"), &value)) {
        font.bold = value.contains(u'B');
        font.italic = value.contains(u'I');
        font.underline = value.contains(u'U');
        font.strikeout = value.contains(u'S');
    }
}

// For "a[X]5[/X]b" with the tag "[X]" and the replacement "-", the result is "5" and the text
// becomes "a-b". An empty value looks like an empty default, so callers that must tell them apart
// pass `found`.
QString ExtractTag(QString &text, const QString &tag, const QString &defaultValue, const QString &replacement,
                   bool *found)
{
    if (found)
        *found = false;
    const qsizetype open = text.indexOf(tag);
    if (open < 0 || tag.size() < 2)
        return defaultValue;
    // The slash goes in after the first character, turning "[VAR]" into "[/VAR]". The size test
    // above makes sure there is something on both sides of it.
    const QString closing = tag.left(1) + QLatin1Char('/') + tag.mid(1);
    const qsizetype start = open + tag.size();
    const qsizetype close = text.indexOf(closing, start);
    if (close < 0)
        return defaultValue;
    // The value is copied out before the replacement, which shifts the positions in `text`.
    const QString value = text.mid(start, close - start);
    text.replace(open, close + closing.size() - open, replacement);
    if (found)
        *found = true;
    return value;
}

// The tag pair is taken out of `text` even when its value is no number and the default is
// returned.
int ExtractIntTag(QString &text, const QString &tag, int defaultValue)
{
    bool found = false;
    const QString value = ExtractTag(text, tag, QString(), QString(), &found);
    int n = 0;
    return found && ReadInteger(value.trimmed(), &n) ? n : defaultValue;
}

// Definitions are added to those already in `variables`, which is not cleared.
// "[VAR]a=1[/VAR]x[VAR]a=2[/VAR]" leaves "x" and a single variable a with the value 2.
QString TLineItem::ParseVars(const QString &text)
{
    QString rest = text;
    // Each round cuts a tag pair out and puts nothing in its place, so the text shrinks and the
    // loop ends.
    for (;;) {
        bool found = false;
        const QString definition = ExtractTag(rest, QStringLiteral("[VAR]"), QString(), QString(), &found);
        if (!found)
            break;
        const QString name = NameOf(definition);
        // A definition without "=" gives the variable an empty value.
        const QString value = definition.contains(u'=') ? ValueOf(definition) : QString();
        bool replaced = false;
        for (auto &v : variables)
            if (v.first == name) {
                // The value changes in place, so the variable keeps its first position, which
                // matters to ReplaceCustomVariables.
                v.second = value;
                replaced = true;
            }
        if (!replaced)
            variables.append({name, value});
    }
    return rest;
}

// With the base tag T, "ab[FONT X]cd[/FONT]ef" gives the runs T with "ab", "[FONT X]" with "cd",
// and T with "ef". The first closing tag ends a run, so runs do not nest.
QList<TSigSegment> SplitFontSegments(const QString &text, const QString &baseTag)
{
    static const QString kOpen = QStringLiteral("[FONT");
    static const QString kClose = QStringLiteral("[/FONT]");
    QList<TSigSegment> segments;
    QString rest = text;
    qsizetype at = rest.indexOf(kOpen);
    if (at > 0) {
        segments.append({baseTag, rest.left(at)});
        rest = rest.mid(at);
    }
    // Each pass drops at least the opening "[FONT" from `rest`, which is what ends the loop.
    while ((at = rest.indexOf(kOpen)) >= 0) {
        rest = rest.mid(at);
        const qsizetype tagEnd = rest.indexOf(u']');
        const qsizetype close = tagEnd < 0 ? -1 : rest.indexOf(kClose, tagEnd + 1);
        if (close >= 0) {
            segments.append({rest.left(tagEnd + 1), rest.mid(tagEnd + 1, close - tagEnd - 1)});
            rest = rest.mid(close + kClose.size());
        } else {
            // Not a complete tag: from its blank on, the rest is plain text.
            rest = rest.mid(kOpen.size() + 1);
        }
        const qsizetype next = rest.indexOf(kOpen);
        // Text before the next tag has to be stored here, because the next pass cuts `rest` at
        // that tag and would lose it.
        if (next > 0) {
            segments.append({baseTag, rest.left(next)});
            rest = rest.mid(next);
        }
    }
    if (!rest.isEmpty())
        segments.append({baseTag, rest});
    return segments;
}

QString ReplaceCustomVariables(QString text, const QList<QPair<QString, QString>> &variables)
{
    // List order matters: with a = "$b" followed by b = "1", "$a" ends up as "1", but with b
    // listed first it stays "$b". An empty name is skipped, since it would replace every "$".
    for (const auto &v : variables)
        if (!v.first.isEmpty())
            text.replace(QLatin1Char('$') + v.first, v.second, Qt::CaseInsensitive);
    return text;
}
