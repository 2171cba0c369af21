// libFuzzer target: any bytes as the pages of a signature, rendered in memory with the pixel font
// and a system font. Each run ends with a picture or error 1401, never a crash.
#include "signature/siggenerator.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char *font : {"font=EVE", "font=DejaVu Sans"}) {
        TSigGenerator generator;
        generator.keepPicture = true;
        generator.scriptText = QLatin1String(font) + QStringLiteral("\nimageType=GIF\nscriptLine=1#") + text;
        generator.Run();
        if (generator.resultCode != 0 && generator.resultCode != TSigGenerator::kErrorCode) {
            std::fprintf(stderr, "unexpected result %d\n", generator.resultCode);
            std::abort();
        }
    }
    return 0;
}
