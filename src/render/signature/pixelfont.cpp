/*
 * Writes text with glyphs cut out of three strip images. GlyphOf maps a character to a strip, a
 * cell index, a drop and an advance; TextWidth and Draw both walk the text through it, so measured
 * and drawn widths agree. Load or SetStrip must fill the strips first, otherwise Draw leaves black
 * cells.
 */
#include "signature/pixelfont.h"

#include <QDir>
#include <QPainter>

#include <algorithm>

TPixelFont::Glyph TPixelFont::GlyphOf(QChar qc)
{
    const char16_t c = qc.unicode();
    // The cell index is the digit itself. '5' sits one pixel lower than the others and '1' moves
    // the pen 4 instead of 6, so "15" is 10 wide.
    if (c >= u'0' && c <= u'9')
        return {kDigits, c - u'0', c == u'5' ? 2 : 1, c == u'1' ? 4 : 6};
    if (c == u',')
        return {kDigits, 10, 1, 2};
    if (c >= u'A' && c <= u'Z') {
        int advance = 6;
        switch (c) {
        case u'E': case u'F': case u'L': advance = 5; break;
        case u'I': advance = 2; break;
        case u'M': case u'W': advance = 8; break;
        case u'Q': advance = 7; break;
        default: break;
        }
        return {kUpper, c - u'A', 0, advance};
    }
    if (c >= u'a' && c <= u'z') {
        int advance = 5;
        switch (c) {
        case u'f': advance = 4; break;
        case u'i': case u'l': advance = 2; break;
        case u'j': case u'r': case u't': advance = 3; break;
        case u'm': advance = 8; break;
        case u'v': case u'w': case u'x': advance = 6; break;
        default: break;
        }
        return {kLower, c - u'a', 0, advance};
    }
    switch (c) {
    case u'(': return {kLower, 26, 0, 4};
    case u')': return {kLower, 27, 0, 4};
    case u'-': return {kLower, 28, 0, 5};
    case u'.': return {kLower, 29, 0, 2};
    case u'/': return {kLower, 30, 0, 5};
    case 0x2122: // the trade-mark sign, code 153 of Windows-1252
    case 0x0099: return {kLower, 31, 0, 6};
    case u'@': return {kLower, 32, 0, 8};
    case u'\'': return {kLower, 33, 0, 2};
    case u';': return {kLower, 34, 0, 3};
    case u'"': return {kLower, 36, 1, 4};
    case u':': return {kLower, 37, 0, 2};
    case u'!': return {kLower, 38, 0, 2};
    // A space or an unmapped character gets no strip and the default advance of 3, so it shows as
    // a black gap.
    default: return {};
    }
}

int TPixelFont::CellWidth(Strip strip)
{
    return strip == kDigits ? 6 : strip == kUpper ? 10 : 7;
}

int TPixelFont::CellHeight(Strip strip)
{
    return strip == kDigits ? 11 : 13;
}

int TPixelFont::TextWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += GlyphOf(c).advance;
    return width;
}

const char *TPixelFont::FileName(Strip strip)
{
    switch (strip) {
    case kDigits: return "sigfont-digits.png";
    case kUpper: return "sigfont-upper.png";
    default: return "sigfont-lower.png";
    }
}

bool TPixelFont::Load(const QString &folder)
{
    const QDir dir(folder);
    // A strip that can't be read stays a null image through the conversion, which IsLoaded then
    // reports.
    for (const Strip s : {kDigits, kUpper, kLower})
        m_strips[s] = QImage(dir.filePath(QLatin1String(FileName(s)))).convertToFormat(QImage::Format_RGB32);
    return IsLoaded();
}

int TPixelFont::Draw(QPainter &painter, int x, int y, const QString &text) const
{
    if (text.isEmpty())
        return x;
    painter.fillRect(x - 1, y, 2, kCellHeight, Qt::black);
    for (const QChar c : text) {
        const Glyph g = GlyphOf(c);
        // The next cell starts at the advance and so blacks out the tail of this one: after an 'a'
        // (advance 5) it covers columns 5 to 7.
        painter.fillRect(x, y, kCellWidth, kCellHeight, Qt::black);
        if (g.strip != kNone && !m_strips[g.strip].isNull()) {
            // Ink never reaches past the black cell; the rest of a wide strip cell is background.
            const int w = CellWidth(g.strip);
            // The strip's own cell width is the source pitch even when just 8 columns are copied:
            // 'C' (index 2) reads from column 20.
            painter.drawImage(QPoint(x, y + g.dy), m_strips[g.strip],
                              QRect(g.index * w, 0, std::min(w, kCellWidth), CellHeight(g.strip)));
        }
        x += g.advance;
    }
    return x;
}
