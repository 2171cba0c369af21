#pragma once

#include "signature/pixelfont.h"
#include "signature/sigscript.h"
#include "signature/sigvariables.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class TCharacter;

// Turns a signature script and a character into a GIF (animated for several enabled pages), JPEG
// or BMP. One generator belongs to one thread at a time; it needs a QGuiApplication (fonts). A live
// run fetches "[URL]" texts and probes the game server, each bounded by `networkTimeoutMs`.
class TSigGenerator {
public:
    static constexpr int kErrorCode = 1401;
    // Pictures larger than this on either side are refused rather than allocated.
    static constexpr int kMaxSide = 4000;

    using GeneratedCallback = std::function<void(int resultCode, const QImage &picture, TSigGenerator &generator,
                                                 const QString &errorText, const TCharacter *character,
                                                 const QString &outputPath)>;

    struct Frame {
        QImage bitmap;
        int delay = 0; // ms
    };

    TSettings settings;
    const TCharacter *character = nullptr;
    // The character's values, taken where the character lives; when unset, Generate takes them
    // from `character` on its own thread.
    std::optional<TSigCharacterFacts> characterFacts;
    QString outputPath; // without extension
    QString scriptText;
    bool live = false;
    bool keepPicture = false;
    QString folder;         // for image names without folder; ends in a separator
    QString sigVarsFolder;  // where "sigVars.txt" is looked for
    QString serverAddress;  // "host:port" of the game server's status port
    int networkTimeoutMs = 5000;
    QList<QPair<QString, QString>> customVariables;
    TPixelFont glyphs;

    int resultCode = 0;
    QString errorText;
    QImage picture;         // the first frame, when keepPicture
    QList<Frame> pictures;  // every frame, when keepPicture
    QString producedPath;   // the written file, empty when none
    GeneratedCallback onGenerated;

    // GenerateFromScript with the fields above; errors become resultCode 1401 and errorText; then
    // onGenerated.
    void Run();
    void GenerateFromScript(const TCharacter *character, const QString &path, bool live, const QString &text);
    // Throws std::runtime_error.
    void Generate(const TCharacter *character, const QString &path, bool live, const TSettings &settings);

    // One HTTP(S) GET; the body as text, or "HTTP error: " and the reason.
    QString FetchUrl(const QString &address) const;
    TSigServerState ProbeServer() const;

    // Colours of the script (red in the low byte) and of Qt.
    static QRgb ToRgb(int color);
    static int FromRgb(QRgb rgb);
    // Smooths `rect` of `image` in place: each channel the truncated mean of the pixel and its right,
    // lower and lower-right neighbours, read as they stand (already smoothed above and to the left).
    // Neighbours beyond the picture's edge repeat the edge.
    static void Smooth(QImage &image, const QRect &rect);

private:
    struct Line;
    struct PageState;
    void renderPage(const QString &text, Frame &frame, int *pageWidth, int *pageHeight);
    void parseLine(QString text, Line &line, PageState &page);
    void drawLine(Line &line, PageState &page);
    QImage loadImage(const QString &name) const;
    QString imagePath(const QString &name) const;
    QFont qfont(const TSigFont &font) const;
    void loadSigVars();
    void writeOutput(QList<Frame> &frames, const QString &path);

    std::optional<TSigCharacterFacts> m_facts;
};
