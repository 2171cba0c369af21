/*
 * Turns true-colour pictures into a GIF held in memory. ReductionPalette chooses at most 256
 * colours, fixed or taken from the picture; MapToPalette replaces each pixel by the index of a
 * near palette entry, with optional error diffusion; EncodeGif writes the indexed frames through
 * giflib, each with its own colour table. Between the last two steps, UsedPaletteIndex can tell
 * which index a colour got, for example for a frame's transparentIndex. An index is stored as one
 * byte per pixel, so a palette must not exceed 256 entries. giflib failures surface as exceptions.
 */
#include "signature/gifencoder.h"

#include "signature/sigscript.h"

#include <gif_lib.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The twenty colours Windows reserves in every 256-colour palette.
const std::array<QRgb, 20> kWindowsStatic{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),   qRgb(0, 0, 128),
    qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192), qRgb(192, 220, 192), qRgb(166, 202, 240),
    qRgb(255, 251, 240), qRgb(160, 160, 164), qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),
    qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};

QList<QRgb> cube216()
{
    QList<QRgb> colors;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colors << qRgb(r * 51, g * 51, b * 51);
    return colors;
}

// Colours that are already present are dropped, and so are new ones once the palette holds 256, so
// what is appended first has priority.
void appendNew(QList<QRgb> &palette, QRgb color)
{
    if (palette.size() < 256 && !palette.contains(color))
        palette << color;
}

QImage asRgb32(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

// The picture's own colours, or empty when there are more than `limit`.
QList<QRgb> exactColors(const QImage &img, int limit)
{
    QList<QRgb> colors;
    QHash<QRgb, bool> seen;
    QRgb last = 0;
    bool haveLast = false;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x] | 0xFF000000u;
            if (haveLast && c == last)
                continue;
            last = c;
            haveLast = true;
            if (seen.contains(c))
                continue;
            // Only a further new colour fails: a picture with exactly `limit` colours still
            // succeeds. A picture without pixels also returns an empty list.
            if (colors.size() == limit)
                return {};
            seen.insert(c, true);
            colors << c;
        }
    }
    return colors;
}

// Median cut over a 5-bit-per-channel histogram.
QList<QRgb> medianCut(const QImage &img, int count)
{
    // Holds the pixel count and the sums of the full 8-bit channel values, so that the averages at
    // the end do not lose the three bits dropped from the key.
    struct Bin {
        quint32 n = 0;
        quint64 r = 0, g = 0, b = 0;
    };
    std::vector<Bin> bins(32768);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x];
            // The colour (200, 100, 50) gives the channel values 25, 12 and 6 and so the key 25 *
            // 1024 + 12 * 32 + 6 = 25990.
            Bin &bin = bins[size_t(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3))];
            ++bin.n;
            bin.r += quint64(qRed(c));
            bin.g += quint64(qGreen(c));
            bin.b += quint64(qBlue(c));
        }
    }
    std::vector<int> used;
    for (int i = 0; i < 32768; ++i)
        if (bins[size_t(i)].n)
            used.push_back(i);
    auto channel = [](int key, int ch) { return (key >> (10 - 5 * ch)) & 31; };
    // Each box knows its widest channel and its weight from when it was made, so a cut costs only
    // the bins of the box it cuts.
    struct Box {
        size_t begin, end; // into `used`
        int channel = 0;
        double score = 0;  // spread times pixels; 0: cannot be cut
    };
    auto makeBox = [&](size_t begin, size_t end) {
        Box box{begin, end};
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        quint64 pixels = 0;
        for (size_t i = begin; i < end; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                const int v = channel(used[i], ch);
                lo[ch] = std::min(lo[ch], v);
                hi[ch] = std::max(hi[ch], v);
            }
            pixels += bins[size_t(used[i])].n;
        }
        int spread = -1;
        for (int ch = 0; ch < 3; ++ch)
            if (hi[ch] - lo[ch] > spread) {
                spread = hi[ch] - lo[ch];
                box.channel = ch;
            }
        // A box with a single bin cannot be cut, and its score of 0 keeps it from being picked.
        // Counting pixels as well as spread sends palette entries to where many pixels vary.
        box.score = end - begin < 2 || spread <= 0 ? 0 : double(spread) * double(pixels);
        return box;
    };
    std::vector<Box> boxes{makeBox(0, used.size())};
    std::vector<int> sorted;
    while (int(boxes.size()) < count) {
        size_t pick = 0;
        for (size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].score > boxes[pick].score)
                pick = i;
        if (boxes[pick].score <= 0)
            break;
        // Copied, since its slot is overwritten by the first half below and push_back can move the
        // vector.
        const Box box = boxes[pick];
        const int pickChannel = box.channel;
        // A counting sort: the channel has 32 values, and a comparison sort here was most of the time.
        std::array<size_t, 33> start{};
        // Counts are stored one place higher, so the running sum leaves in start[v] the first
        // position for value v. The values 3, 1, 3 give start[1] = 0 and start[3] = 1: the 1 goes
        // to position 0 and the 3s to positions 1 and 2.
        for (size_t k = box.begin; k < box.end; ++k)
            ++start[size_t(channel(used[k], pickChannel)) + 1];
        for (size_t v = 1; v < start.size(); ++v)
            start[v] += start[v - 1];
        sorted.resize(box.end - box.begin);
        for (size_t k = box.begin; k < box.end; ++k)
            sorted[start[size_t(channel(used[k], pickChannel))]++] = used[k];
        std::copy(sorted.begin(), sorted.end(), used.begin() + qsizetype(box.begin));
        quint64 total = 0;
        for (size_t k = box.begin; k < box.end; ++k)
            total += bins[size_t(used[k])].n;
        quint64 acc = 0;
        size_t cut = box.begin + 1;
        // Cuts after the bin where the running count reaches half of the pixels. The loop stops
        // one bin short of the end, so neither half is empty: counts 1, 1, 1, 5 put the first
        // three bins in one box and the last in the other.
        for (size_t k = box.begin; k < box.end - 1; ++k) {
            acc += bins[size_t(used[k])].n;
            cut = k + 1;
            if (acc * 2 >= total)
                break;
        }
        boxes[pick] = makeBox(box.begin, cut);
        boxes.push_back(makeBox(cut, box.end));
    }
    QList<QRgb> palette;
    for (const Box &box : boxes) {
        quint64 n = 0, r = 0, g = 0, b = 0;
        for (size_t k = box.begin; k < box.end; ++k) {
            const Bin &bin = bins[size_t(used[k])];
            n += bin.n;
            r += bin.r;
            g += bin.g;
            b += bin.b;
        }
        // Only the box of an empty picture has no pixels. Two boxes can average to the same
        // colour, and appendNew then keeps one.
        if (n)
            appendNew(palette, qRgb(int(r / n), int(g / n), int(b / n)));
    }
    if (palette.isEmpty())
        palette << qRgb(0, 0, 0);
    return palette;
}

// Nearest palette entry: a 12-bit table of the entry nearest to each cell's centre, refined by the
// entries lying in the cell itself, so that a palette colour always maps to itself. Coarse cells
// keep the table cheap to fill; the diffused error makes up for the difference.
class NearestColor {
public:
    explicit NearestColor(const QList<QRgb> &palette) : m_table(4096, -1), m_inCell(4096)
    {
        for (const QRgb c : palette) {
            m_r.push_back(qRed(c));
            m_g.push_back(qGreen(c));
            m_b.push_back(qBlue(c));
        }
        for (qsizetype i = 0; i < palette.size(); ++i)
            m_inCell[size_t(key(qRed(palette.at(i)), qGreen(palette.at(i)), qBlue(palette.at(i))))].push_back(int(i));
    }
    // The channels must lie in 0 to 255, as they form the table index. (200, 100, 50) falls in
    // cell 12, 6, 3 with key 3171, whose centre (200, 104, 56) decides the cached entry.
    int find(int r, int g, int b)
    {
        const int k = key(r, g, b);
        int &cached = m_table[size_t(k)];
        if (cached < 0)
            cached = search(((r >> 4) << 4) + 8, ((g >> 4) << 4) + 8, ((b >> 4) << 4) + 8);
        const std::vector<int> &in = m_inCell[size_t(k)];
        if (in.empty())
            return cached;
        int best = cached;
        int bestDistance = distance(size_t(best), r, g, b);
        for (const int i : in) {
            const int d = distance(size_t(i), r, g, b);
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }

private:
    static int key(int r, int g, int b) { return ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); }
    // Squared distance, with green counting most and blue least. The largest possible value, 9 *
    // 255 * 255 = 585225, fits an int.
    int distance(size_t i, int r, int g, int b) const
    {
        const int dr = m_r[i] - r, dg = m_g[i] - g, db = m_b[i] - b;
        return dr * dr * 3 + dg * dg * 4 + db * db * 2;
    }
    int search(int r, int g, int b) const
    {
        int best = 0, bestDistance = INT_MAX;
        for (size_t i = 0; i < m_r.size(); ++i) {
            const int d = distance(i, r, g, b);
            if (d < bestDistance) {
                best = int(i);
                bestDistance = d;
            }
        }
        return best;
    }
    std::vector<int> m_r, m_g, m_b;
    std::vector<int> m_table;
    std::vector<std::vector<int>> m_inCell; // by cell key
};

// The share w of the error goes to the pixel dx to the right and dy rows down. Pixels are handled
// from left to right, so a weight with dy 0 must have a positive dx.
struct Weight {
    int dx, dy, w;
};
struct Kernel {
    int divisor;
    std::vector<Weight> weights;
};

// Returns null for other values, which MapToPalette takes as no dithering. The weights of a kernel
// add up to its divisor, so inside the picture the whole error is passed on. No entry reaches
// further than three rows down; a taller kernel would need more error rows in MapToPalette.
const Kernel *kernelOf(int dither)
{
    static const Kernel floyd{16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    static const Kernel stucki{42,
                               {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                                {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
    static const Kernel sierra{32,
                               {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                                {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
    static const Kernel jarvis{48,
                               {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                                {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
    static const Kernel stevensonArce{200,
                                      {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16},
                                       {-2, 2, 12}, {0, 2, 26}, {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12},
                                       {1, 3, 12}, {3, 3, 5}}};
    static const Kernel burkes{32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    switch (dither) {
    case kDitherFloydSteinberg: return &floyd;
    case kDitherStucki: return &stucki;
    case kDitherSierra: return &sierra;
    case kDitherJaJuNI: return &jarvis;
    case kDitherSteveArche: return &stevensonArce;
    case kDitherBurkes: return &burkes;
    default: return nullptr;
    }
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// LSB-first bit packing into 255-byte data sub-blocks (each with its length byte).
class CodeWriter {
public:
    // Fewer than 8 bits are left over between calls, so a 9-bit code fits the accumulator easily.
    // With 3-bit codes, 4, 1 and 4 collect as 4 + 8 + 256 = 268: the byte 12 goes out and one bit
    // with the value 1 stays.
    void put(int code, int bits)
    {
        m_acc |= quint32(code) << m_bits;
        m_bits += bits;
        while (m_bits >= 8) {
            byte(quint8(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    // Pads the last partial byte with zero bits and closes the last block. The blocks are moved
    // out, so a writer serves for one image.
    std::vector<QByteArray> finish()
    {
        if (m_bits > 0)
            byte(quint8(m_acc & 0xFF));
        m_acc = 0;
        m_bits = 0;
        if (m_block.size() > 1)
            flushBlock();
        return std::move(m_blocks);
    }

private:
    void byte(quint8 b)
    {
        // Reserves the length byte, which flushBlock fills in once the size is known; a full block
        // of 256 bytes is that byte and 255 data bytes.
        if (m_block.isEmpty())
            m_block.append(char(0));
        m_block.append(char(b));
        if (m_block.size() == 256)
            flushBlock();
    }
    void flushBlock()
    {
        m_block[0] = char(quint8(m_block.size() - 1));
        m_blocks.push_back(m_block);
        m_block.clear();
    }
    quint32 m_acc = 0;
    int m_bits = 0;
    QByteArray m_block;
    std::vector<QByteArray> m_blocks;
};

// UserData is the byte array given to EGifOpen. giflib takes a return value other than the length
// as a failed write.
int writeToBuffer(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

[[noreturn]] void gifFailure(int code)
{
    const char *text = GifErrorString(code);
    throw std::runtime_error(std::string("GIF encoder: ") + (text ? text : "unknown error"));
}

void check(int rc, GifFileType *gif)
{
    if (rc != GIF_OK)
        gifFailure(gif->Error);
}

} // namespace

QList<QRgb> ReductionPalette(const QImage &source, int reduction)
{
    const QImage img = asRgb32(source);
    QList<QRgb> palette;
    switch (reduction) {
    case kReduceWindows20:
        for (const QRgb c : kWindowsStatic)
            palette << c;
        return palette;
    case kReduceWindows256:
        for (const QRgb c : kWindowsStatic)
            palette << c;
        for (const QRgb c : cube216())
            appendNew(palette, c);
        // The cube shares 8 colours with the fixed 20, so 20 + 208 = 228 entries are set and 28
        // places are left. The greys fill them from 8 up to 240, passing over 128 and 192, which
        // are already present.
        for (int v = 8; palette.size() < 256 && v < 256; v += 8)
            appendNew(palette, qRgb(v, v, v));
        return palette;
    case kReduceWindowsGray:
        return {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255)};
    case kReduceMonochrome:
        return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    case kReduceGrayscale:
        for (int v = 0; v < 256; ++v)
            palette << qRgb(v, v, v);
        return palette;
    case kReduceNetscape:
        return cube216();
    case kReduceQuantizeWindows:
        palette = exactColors(img, 236);
        if (palette.isEmpty())
            palette = medianCut(img, 236);
        for (const QRgb c : kWindowsStatic)
            appendNew(palette, c);
        return palette;
    case kReduceNone:
    case kReducePalette:
    case kReduceQuantize:
    default:
        palette = exactColors(img, 256);
        return palette.isEmpty() ? medianCut(img, 256) : palette;
    }
}

// The palette must not be empty, since dithering looks up the colour of the chosen entry.
TIndexedFrame MapToPalette(const QImage &source, const QList<QRgb> &palette, int dither)
{
    const QImage img = asRgb32(source);
    TIndexedFrame frame;
    frame.width = img.width();
    frame.height = img.height();
    frame.palette = palette;
    frame.pixels.resize(qsizetype(frame.width) * frame.height);
    NearestColor nearest(frame.palette);
    const Kernel *kernel = kernelOf(dither);
    const int w = frame.width;
    if (!kernel) {
        for (int y = 0; y < frame.height; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            char *out = frame.pixels.data() + qsizetype(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = char(nearest.find(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
        }
        return frame;
    }
    // Error rows: the current one and up to three below, each with a margin of three on both sides.
    constexpr int kMargin = 3;
    constexpr int kRows = 4;
    const size_t stride = size_t(w + 2 * kMargin) * 3;
    std::vector<int> errors(stride * kRows, 0);
    // Four rows are reused in turn: row 5 uses slot 1, which row 1 has left cleared.
    auto rowOf = [&](int y) { return errors.data() + size_t(y % kRows) * stride; };
    for (int y = 0; y < frame.height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        char *out = frame.pixels.data() + qsizetype(y) * w;
        int *current = rowOf(y);
        for (int x = 0; x < w; ++x) {
            int *e = current + size_t(x + kMargin) * 3;
            // The stored errors are sums of error times weight and are divided only here, so small
            // shares are not rounded away one by one. An error of 10 gives the right neighbour 10
            // * 7 = 70 under Floyd-Steinberg, which shifts its colour by 70 / 16 = 4. Clamping
            // keeps the values within the range that find accepts.
            const int r = clamp255(qRed(row[x]) + e[0] / kernel->divisor);
            const int g = clamp255(qGreen(row[x]) + e[1] / kernel->divisor);
            const int b = clamp255(qBlue(row[x]) + e[2] / kernel->divisor);
            const int index = nearest.find(r, g, b);
            out[x] = char(index);
            const QRgb chosen = frame.palette.at(index);
            const int er = r - qRed(chosen), eg = g - qGreen(chosen), eb = b - qBlue(chosen);
            if (er == 0 && eg == 0 && eb == 0)
                continue;
            for (const Weight &k : kernel->weights) {
                const int tx = x + k.dx;
                if (tx < 0 || tx >= w || y + k.dy >= frame.height)
                    continue;
                int *t = rowOf(y + k.dy) + size_t(tx + kMargin) * 3;
                t[0] += er * k.w;
                t[1] += eg * k.w;
                t[2] += eb * k.w;
            }
        }
        // This slot next serves row y + 4, which must start without old errors.
        std::fill(current, current + stride, 0);
    }
    return frame;
}

// Finds an entry only if some pixel uses it; the palette may hold the colour twice, and then the
// first entry in use is returned. Alpha is ignored, and -1 means not found.
int UsedPaletteIndex(const TIndexedFrame &frame, QRgb color)
{
    std::vector<bool> used(size_t(frame.palette.size()), false);
    for (const char c : frame.pixels)
        if (size_t(quint8(c)) < used.size())
            used[size_t(quint8(c))] = true;
    for (qsizetype i = 0; i < frame.palette.size(); ++i)
        if ((frame.palette.at(i) & 0xFFFFFFu) == (color & 0xFFFFFFu) && used[size_t(i)])
            return int(i);
    return -1;
}

QByteArray EncodeGif(const QList<TIndexedFrame> &frames, bool rle)
{
    QByteArray out;
    int error = 0;
    GifFileType *opened = EGifOpen(&out, writeToBuffer, &error);
    if (!opened)
        gifFailure(error);
    const auto close = [](GifFileType *g) {
        int ignored = 0;
        EGifCloseFile(g, &ignored);
    };
    // Closes the file if an exception leaves the function. It is declared after `out`, so closing
    // still has a buffer to write to.
    std::unique_ptr<GifFileType, decltype(close)> gif(opened, close);
    EGifSetGifVersion(gif.get(), true);
    int screenW = 1, screenH = 1;
    for (const TIndexedFrame &f : frames) {
        screenW = std::max(screenW, f.width);
        screenH = std::max(screenH, f.height);
    }
    if (screenW > 65535 || screenH > 65535)
        throw std::runtime_error("GIF encoder: picture too large");
    check(EGifPutScreenDesc(gif.get(), screenW, screenH, 8, 0, nullptr), gif.get());
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const TIndexedFrame &f = frames.at(i);
        if (i == 0) {
            static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            // Sub-block number 1 with a loop count of 0, which means repeat without end.
            static const GifByteType kLoopForever[] = {1, 0, 0};
            check(EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE), gif.get());
            check(EGifPutExtensionBlock(gif.get(), sizeof kNetscape, kNetscape), gif.get());
            check(EGifPutExtensionBlock(gif.get(), sizeof kLoopForever, kLoopForever), gif.get());
            check(EGifPutExtensionTrailer(gif.get()), gif.get());
        }
        GraphicsControlBlock gcb{};
        // In an animation each frame is cleared before the next, so old pixels do not show through
        // transparent parts.
        gcb.DisposalMode = frames.size() > 1 ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = f.delayHundredths;
        gcb.TransparentColor = f.transparentIndex >= 0 ? f.transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&gcb, extension);
        check(EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension), gif.get());

        // The size of a GIF colour table is a power of two: 5 colours need 3 bits, and the
        // remaining 3 of the 8 entries stay black.
        const int bits = std::max(1, GifBitSize(int(std::max<qsizetype>(2, f.palette.size()))));
        std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
        for (qsizetype k = 0; k < f.palette.size(); ++k)
            colors[size_t(k)] = GifColorType{GifByteType(qRed(f.palette.at(k))), GifByteType(qGreen(f.palette.at(k))),
                                             GifByteType(qBlue(f.palette.at(k)))};
        ColorMapObject *map = GifMakeMapObject(int(colors.size()), colors.data());
        if (!map)
            throw std::bad_alloc();
        const int rc = EGifPutImageDesc(gif.get(), 0, 0, f.width, f.height, false, map);
        // Freed before the result is checked, because check can throw; giflib keeps its own copy
        // of the map.
        GifFreeMapObject(map);
        check(rc, gif.get());
        if (!rle) {
            for (int y = 0; y < f.height; ++y)
                check(EGifPutLine(gif.get(),
                                  reinterpret_cast<GifPixelType *>(const_cast<char *>(f.pixels.constData())) +
                                      qsizetype(y) * f.width,
                                  f.width),
                      gif.get());
            continue;
        }
        // giflib has written the code size (at least 2) for this colour table; the codes stay one
        // bit wider and a clear code comes before the table could grow.
        const int codeSize = std::max(2, bits);
        const int clear = 1 << codeSize;
        const int width = codeSize + 1;
        // With 256 colours, `clear` is 256, codes are 9 bits wide and `run` is 253. A decoder then
        // has entries up to 509 before the table is cleared, short of the 512 at which codes would
        // get wider.
        const int run = std::max(1, clear - 3);
        CodeWriter codes;
        codes.put(clear, width);
        int sinceClear = 0;
        for (const char c : f.pixels) {
            if (sinceClear == run) {
                codes.put(clear, width);
                sinceClear = 0;
            }
            codes.put(quint8(c), width);
            ++sinceClear;
        }
        // The code after the clear code marks the end of the image data.
        codes.put(clear + 1, width);
        const std::vector<QByteArray> blocks = codes.finish();
        for (size_t k = 0; k < blocks.size(); ++k) {
            const auto *data = reinterpret_cast<const GifByteType *>(blocks[k].constData());
            check(k == 0 ? EGifPutCode(gif.get(), codeSize, data) : EGifPutCodeNext(gif.get(), data), gif.get());
        }
        // A null block writes the empty sub-block that ends the image.
        check(blocks.empty() ? EGifPutCode(gif.get(), codeSize, nullptr) : EGifPutCodeNext(gif.get(), nullptr),
              gif.get());
    }
    // Closing writes the GIF trailer into `out`. It is done by hand here because the deleter
    // ignores the error.
    GifFileType *raw = gif.release();
    if (EGifCloseFile(raw, &error) != GIF_OK)
        gifFailure(error);
    return out;
}
