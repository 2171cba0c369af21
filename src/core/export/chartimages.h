#pragma once

#include <QString>

class TCharacter;

// Draws the chart contents of the exports. Core has no painter: the render layer implements it and
// the export service hands it to the renderer.
class TChartImages {
public:
    virtual ~TChartImages() = default;
    // The JPEG file of a chart content (spgraph, iskgraph, spgrowth) for the character, drawn into
    // "<base>.bmp" first, which is deleted afterwards; empty when no image could be made. `days` is
    // the chart's period.
    virtual QString chartImage(int content, const TCharacter &character, int days, const QString &base) const = 0;
};

// "%stmp.%s.%s.SP" (folder, file-safe name, compact time) and its "SPG" and "ISK" siblings; empty for
// any other content.
QString ChartImageBase(int content, const QString &folder, const QString &fileSafeName, const QString &stamp);
