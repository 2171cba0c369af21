#pragma once

#include <QImage>
#include <QString>

class QPainter;

// The built-in "EVE" pixel font: three glyph strips (digits 6 x 11, upper case 10 x 13, lower case
// and symbols 7 x 13) drawn with fixed advances into 8 x 14 black cells.
class TPixelFont {
public:
    enum Strip : int { kNone = -1, kDigits = 0, kUpper = 1, kLower = 2 };
    struct Glyph {
        Strip strip = kNone;
        int index = 0;
        int dy = 0;      // drawn this far below the pen's y
        int advance = 3;
    };
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 14;
    static constexpr int kLineHeight = 15;

    static Glyph GlyphOf(QChar c);
    static int CellWidth(Strip strip);
    static int CellHeight(Strip strip);
    // The pen's travel over `text`.
    static int TextWidth(const QString &text);

    // The strip files: "sigfont-digits.png", "sigfont-upper.png", "sigfont-lower.png" in `folder`.
    bool Load(const QString &folder);
    bool IsLoaded() const { return !m_strips[0].isNull() && !m_strips[1].isNull() && !m_strips[2].isNull(); }
    void SetStrip(Strip strip, const QImage &image) { m_strips[strip] = image; }
    const QImage &strip(Strip s) const { return m_strips[s]; }

    // Draws `text` with its pen at (x, y); the painter's device must already hold every cell.
    // Returns the pen's x after the text.
    int Draw(QPainter &painter, int x, int y, const QString &text) const;

    static const char *FileName(Strip strip);

private:
    QImage m_strips[3];
};
