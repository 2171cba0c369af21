// libFuzzer target: any bytes as a signature script, and each of its pages through the tag parsing.
// Nothing may crash or hang, and a written script must read back to the same settings.
#include "signature/sigscript.h"
#include "signature/sigvariables.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The abort is what libFuzzer sees as a failure; the message only tells which promise broke.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const TSettings settings = ParseScript(text);
    // Parsed settings are compared rather than texts, because the input may hold things that
    // ParseScript does not keep.
    const TSettings again = ParseScript(WriteScript(settings, QString()));
    // A script is made of lines, so a page with a line break inside cannot be written back whole.
    // Such input is let through; all pages are joined to look for breaks at once.
    check(again.pages == settings.pages || settings.pages.join(QString()).contains(u'\n') ||
              settings.pages.join(QString()).contains(u'\r'),
          "pages survive a write");
    check(again.font.color == settings.font.color && again.interval == settings.interval, "numbers survive a write");

    static const TSigCharacterFacts facts = [] {
        TSigCharacterFacts f;
        f.name = QStringLiteral("Fuzz");
        f.categoryPoints.insert(QStringLiteral("gunnery"), 1234);
        return f;
    }();
    for (const QString &page : settings.pages) {
        // Empty parts are kept so that blank lines are parsed too: "a#lf##LF#b" gives "a", "" and
        // "b".
        for (QString line : page.split(QStringLiteral("#LF#"), Qt::KeepEmptyParts, Qt::CaseInsensitive)) {
            TLineItem item;
            line = ReplaceCustomVariables(item.ParseVars(line), item.variables);
            for (const char *tag : {"[INTERVAL]", "[XPOS]", "[YPOS]"})
                ExtractIntTag(line, QLatin1String(tag), 0);
            ExtractTag(line, QStringLiteral("[ALIGN]"));
            bool found = true;
            // The loop ends only if each call uses up the tag it finds. A [URL] left in the line
            // would keep it running, which libFuzzer reports as a timeout.
            while (found)
                ExtractTag(line, QStringLiteral("[URL]"), QString(), QStringLiteral("<URL>"), &found);
            line = ReplaceCharacterVariables(line, &facts, false, {});
            for (const char *tag : {"[IMG]", "[IMGT1]", "[IMGT2]"})
                ExtractTag(line, QLatin1String(tag));
            const QString base = FontToTag(settings.font);
            qsizetype total = 0;
            for (const TSigSegment &segment : SplitFontSegments(line, base)) {
                // Each segment starts from a copy of the script's font, so one segment's tag does
                // not carry over to the next.
                TSigFont font = settings.font;
                ApplyFontTag(segment.fontTag, font);
                total += segment.text.size();
            }
            // Splitting may take tags out but never add or repeat text: a line of 10 characters
            // must not give segments of 6 and 5.
            check(total <= line.size(), "segments hold no more than the line");
        }
    }
    return 0;
}
