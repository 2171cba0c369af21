#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

// GIF pictures of signatures: colour reduction to at most 256 colours, error-diffusion dithering and
// the file itself (giflib). Pure functions of their inputs; any thread.

// One frame reduced to a palette.
struct TIndexedFrame {
    int width = 0;
    int height = 0;
    QList<QRgb> palette;   // at most 256 entries
    QByteArray pixels;     // width * height palette indices, rows top to bottom
    int delayHundredths = 0;
    int transparentIndex = -1;

    int indexAt(int x, int y) const { return quint8(pixels.at(qsizetype(y) * width + x)); }
};

// The palette `reduction` (TSigColorReduction) gives for `image`: fixed for the named ones,
// adaptive (median cut) for the quantizers; "none" and "palette" keep the picture's own colours
// when there are 256 or fewer and quantize otherwise.
QList<QRgb> ReductionPalette(const QImage &image, int reduction);
// `image` mapped onto `palette` with the error-diffusion kernel of `dither` (TSigDither; nearest
// is no diffusion).
TIndexedFrame MapToPalette(const QImage &image, const QList<QRgb> &palette, int dither);
// The first palette entry equal to `color` (RGB) that a pixel uses, or -1.
int UsedPaletteIndex(const TIndexedFrame &frame, QRgb color);

// The GIF file: GIF89a, every frame at (0, 0) with its own colour table, the looping extension
// (repeat for ever) before the first, a graphic-control extension with delay and transparency
// before each. `rle`: a code stream that never grows its table (literal codes, frequent clear
// codes), which every decoder reads. Throws std::runtime_error when giflib fails.
QByteArray EncodeGif(const QList<TIndexedFrame> &frames, bool rle);
