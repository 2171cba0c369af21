// Signature images (goal: each under 20 ms): the default script to JPEG, and a three-page animated GIF
// at 400 x 100 over a background with "all" smoothing and Floyd-Steinberg dithering, each once per
// iteration to a file; plus the parts of the second (smoothing, reduction with dithering, encoding).
#include "signature/gifencoder.h"
#include "signature/siggenerator.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

namespace {

struct World {
    World()
    {
        QImage background(400, 100, QImage::Format_RGB32);
        QPainter p(&background);
        // One column per hue step: x * 359 / 400 runs from 0 to 358, which stays inside the 0 to
        // 359 that fromHsv accepts.
        for (int x = 0; x < 400; ++x)
            p.fillRect(x, 0, 1, 100, QColor::fromHsv(x * 359 / 400, 160, 200));
        // Painting has to be finished before the image is saved.
        p.end();
        // kAnimated refers to this file by name in its backgroundIMG line, and run() passes the
        // same directory as the generator's folder, so the two names must change together.
        background.save(dir.filePath(QStringLiteral("bg.bmp")));
        glyphs.Load(QStringLiteral(SKW_SOURCE_DIR "/data"));
    }
    // Runs one script on a new generator and returns the path of the file produced. The glyphs
    // come from the World, so they are not read from disk again in every iteration. A nonzero
    // result code ends the whole program, which keeps a failing script from being reported as a
    // fast one.
    QString run(const QStringList &script)
    {
        TSigGenerator g;
        g.folder = dir.path() + QLatin1Char('/');
        g.glyphs = glyphs;
        g.scriptText = script.join(QLatin1Char('\n'));
        g.outputPath = dir.filePath(QStringLiteral("sig"));
        g.Run();
        if (g.resultCode != 0)
            qFatal("signature failed: %s", qPrintable(g.errorText));
        return g.producedPath;
    }
    QTemporaryDir dir;
    TPixelFont glyphs;
};

World &world()
{
    static World w;
    return w;
}

// The three scriptLine entries are the three pages of the GIF. run() joins the list with line
// feeds, so each entry becomes one line of the script.
const QStringList kAnimated{
    "font=DejaVu Sans", "font.size=10", "font.color=16777215", "font.transparent=1", "useBackground=1",
    "backgroundIMG=bg.bmp", "backgroundClips=1", "AntiAlias=all", "DitherMode=FloydSteinberg",
    "ColorReduction=quantize", "interval=1500", "XPos=4", "YPos=4",
    "scriptLine=1#Bench Pilot - 45,123,456 skillpoints#LF#Training Gunnery V: 3 days, 4 hours",
    "scriptLine=1#[FONT COLOR \"$00FFFF\" SIZE \"14\" NAME \"DejaVu Sans\" STYLE \"B\"]Caldari State[/FONT] 312 skills",
    "scriptLine=1#[ALIGN]right[/ALIGN]Server: status here (9,999)#LF#[ALIGN]center[/ALIGN]12/12/2026 12:00"};

void BM_DefaultScript(benchmark::State &state)
{
    // Fetched before the loop, so that drawing the background and loading the glyphs are not
    // timed.
    World &w = world();
    const QStringList script{"font=EVE", "interval=2000", "font.color=0", "font.size=8", "font.transparent=1",
                             "font.BGcolor=16777215", "useBackground=0",
                             "scriptLine=1#You currently have 312 skills and 45,123,456 skillpoints"};
    for (auto _ : state)
        benchmark::DoNotOptimize(w.run(script));
}

void BM_AnimatedGif(benchmark::State &state)
{
    World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.run(kAnimated));
}

// A fixed pattern that is the same in every run. The mask wraps each channel into 0 to 255: at x =
// 100, y = 50 red is 1650 & 255 = 114, green 5000 & 255 = 136 and blue 250. It holds more than the
// 256 colours a GIF frame can have, so reduction has real work to do.
QImage noisy()
{
    QImage image(400, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixel(x, y, qRgb((x * 13 + y * 7) & 255, (x * y) & 255, (x + 3 * y) & 255));
    return image;
}

void BM_SmoothAll(benchmark::State &state)
{
    // Made once and not reset between iterations, so every pass after the first starts from what
    // the previous one left in the image.
    QImage image = noisy();
    for (auto _ : state)
        TSigGenerator::Smooth(image, image.rect());
}

void BM_QuantizeAndDither(benchmark::State &state)
{
    const QImage image = noisy();
    // The palette is computed inside the loop, so its cost is counted together with the mapping
    // and the dithering.
    for (auto _ : state)
        benchmark::DoNotOptimize(MapToPalette(image, ReductionPalette(image, kReduceQuantize), kDitherFloydSteinberg));
}

void BM_EncodeGif(benchmark::State &state)
{
    const QImage image = noisy();
    // Reduction happens before the loop, which leaves only the encoding to be timed.
    const TIndexedFrame frame = MapToPalette(image, ReductionPalette(image, kReduceQuantize), kDitherFloydSteinberg);
    const QList<TIndexedFrame> frames{frame, frame, frame};
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeGif(frames, state.range(0) != 0));
}

} // namespace

BENCHMARK(BM_DefaultScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimatedGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuantizeAndDither)->Unit(benchmark::kMicrosecond);
// The argument becomes the second parameter of EncodeGif, false for 0 and true for 1.
BENCHMARK(BM_EncodeGif)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// BENCHMARK_MAIN is not used because the application object must exist before any benchmark draws
// text.
int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, whose constructor chooses the platform plugin;
    // "offscreen" lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
