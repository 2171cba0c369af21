/*
 * Reads a GIF from memory and flattens it into plain structs that tests can compare pixel by
 * pixel. DecodeGif() feeds the bytes to giflib through a callback and copies size, palette,
 * indices, delay and transparency of each frame before the giflib handle is closed. When giflib
 * rejects the data, ok stays false and there are no frames.
 */
#pragma once

// Reads a GIF back with giflib's decoder (DGifSlurp), independent of our encoder's bookkeeping.

#include <gif_lib.h>

#include <QByteArray>
#include <QImage>
#include <QList>

struct DecodedFrame {
    int width = 0;
    int height = 0;
    // Stays -1 when the frame has no graphics control block.
    int delay = -1;             // hundredths
    int transparentIndex = -1;
    QList<QRgb> palette;
    QList<int> indices;
    // Both lookups tolerate bad positions: an index outside the list reads as 0 and so gives the
    // first palette entry. An x past the width lands in the next row.
    QRgb colorAt(int x, int y) const { return palette.value(indices.value(y * width + x)); }
    int indexAt(int x, int y) const { return indices.value(y * width + x); }
};

struct DecodedGif {
    bool ok = false;
    int screenWidth = 0;
    int screenHeight = 0;
    int loopCount = -1; // from the NETSCAPE2.0 extension; -1 when absent
    QList<DecodedFrame> frames;
};

inline DecodedGif DecodeGif(const QByteArray &bytes)
{
    struct Source {
        const QByteArray *bytes;
        qsizetype at = 0;
    } source{&bytes};
    // The lambda captures nothing, so it can serve as giflib's C callback, and its position
    // travels in UserData. With 10 bytes left and 255 asked for, it hands over 10, and 0 at the
    // end.
    auto read = [](GifFileType *gif, GifByteType *out, int n) -> int {
        auto *s = static_cast<Source *>(gif->UserData);
        const int take = int(std::min<qsizetype>(n, s->bytes->size() - s->at));
        memcpy(out, s->bytes->constData() + s->at, size_t(take));
        s->at += take;
        return take;
    };
    DecodedGif result;
    int error = 0;
    GifFileType *gif = DGifOpen(&source, read, &error);
    if (!gif)
        return result;
    if (DGifSlurp(gif) != GIF_OK) {
        // The handle is open even when reading fails, so it must be closed on this path too.
        DGifCloseFile(gif, &error);
        return result;
    }
    result.ok = true;
    result.screenWidth = gif->SWidth;
    result.screenHeight = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage &image = gif->SavedImages[i];
        DecodedFrame frame;
        frame.width = image.ImageDesc.Width;
        frame.height = image.ImageDesc.Height;
        // A frame's own colour table takes precedence over the global one.
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int k = 0; map && k < map->ColorCount; ++k)
            frame.palette << qRgb(map->Colors[k].Red, map->Colors[k].Green, map->Colors[k].Blue);
        for (int k = 0; k < frame.width * frame.height; ++k)
            frame.indices << image.RasterBits[k];
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
            frame.delay = gcb.DelayTime;
            frame.transparentIndex = gcb.TransparentColor;
        }
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock &block = image.ExtensionBlocks[e];
            // The loop count sits in the block after the 11-byte name: one id byte, then the
            // count, low byte first. Bytes 1, 5, 1 give 5 + 256 = 261.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
                const ExtensionBlock &data = image.ExtensionBlocks[e + 1];
                if (data.ByteCount >= 3)
                    result.loopCount = data.Bytes[1] | (data.Bytes[2] << 8);
            }
        }
        result.frames << frame;
    }
    DGifCloseFile(gif, &error);
    return result;
}
