// skw-icon OUTDIR: the program's icon, an hourglass of skill points over a rising training bar, as
// skillwright.svg and skillwright-48.png, -128.png, -256.png. One drawing serves both forms.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <cstdio>

namespace {
// Builds one list of filled vector shapes and renders it twice, as SVG text and as PNG images at
// three sizes. The list runs from back to front, and both writers walk it in that order, so a
// later shape covers an earlier one. Each writer asks for the list afresh, so a change to a shape
// reaches every output file. Coordinates stay on the 256-unit canvas: the SVG states that size as
// its view box, while the PNG painter scales it to the pixels wanted.
struct Shape {
    QPainterPath path;
    QColor fill;
};

// On a 256 x 256 canvas.
QList<Shape> drawing()
{
    QList<Shape> shapes;
    QPainterPath back;
    back.addRoundedRect(QRectF(16, 16, 224, 224), 44, 44);
    shapes.append({back, QColor(0x12, 0x2b, 0x4a)});
    QPainterPath ring;
    ring.addEllipse(QPointF(128, 116), 84, 84);
    // Under the odd-even rule the area inside both circles counts as outside, which leaves a band
    // 84 - 70 = 14 units wide with the background showing through.
    ring.addEllipse(QPointF(128, 116), 70, 70);
    ring.setFillRule(Qt::OddEvenFill);
    shapes.append({ring, QColor(0x3f, 0x8f, 0xd8)});
    QPainterPath glass; // the hourglass
    glass.moveTo(92, 64);
    glass.lineTo(164, 64);
    glass.lineTo(134, 116);
    glass.lineTo(164, 168);
    glass.lineTo(92, 168);
    glass.lineTo(122, 116);
    glass.closeSubpath();
    shapes.append({glass, QColor(0xe8, 0xee, 0xf4)});
    QPainterPath sand;
    sand.moveTo(104, 160);
    sand.lineTo(152, 160);
    sand.lineTo(128, 128);
    sand.closeSubpath();
    sand.moveTo(108, 76);
    sand.lineTo(148, 76);
    sand.lineTo(128, 102);
    sand.closeSubpath();
    shapes.append({sand, QColor(0xf2, 0xb1, 0x34)});
    QPainterPath bar; // training progress
    bar.addRoundedRect(QRectF(48, 206, 160, 14), 7, 7);
    shapes.append({bar, QColor(0x27, 0x4b, 0x72)});
    QPainterPath done;
    // Same origin and height as the bar beneath, but 112 of its 160 units wide, so it reads as 70%
    // full.
    done.addRoundedRect(QRectF(48, 206, 112, 14), 7, 7);
    shapes.append({done, QColor(0x5c, 0xc8, 0x6a)});
    return shapes;
}

QString svgPath(const QPainterPath &path)
{
    QStringList parts;
    // A cubic curve is stored as three elements: one curve-to, then two data points. Only the
    // first gets the letter C; the others follow as bare pairs, giving the six numbers SVG
    // expects.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString xy = QStringLiteral("%1 %2").arg(e.x, 0, 'f', 2).arg(e.y, 0, 'f', 2);
        if (e.isMoveTo())
            parts << QStringLiteral("M") + xy;
        else if (e.isLineTo())
            parts << QStringLiteral("L") + xy;
        else if (e.isCurveTo())
            parts << QStringLiteral("C") + xy;
        else
            parts << xy;
    }
    return parts.join(u' ') + QStringLiteral(" Z");
}

bool writeSvg(const QString &file)
{
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
    for (const Shape &s : drawing())
        svg += QStringLiteral("  <path fill=\"%1\" fill-rule=\"%2\" d=\"%3\"/>\n")
                   .arg(s.fill.name(), s.path.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd")
                                                                            : QStringLiteral("nonzero"),
                        svgPath(s.path));
    svg += QStringLiteral("</svg>\n");
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(svg.toUtf8()) > 0;
}

bool writePng(const QString &file, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; clearing them also keeps the corners outside the
    // rounded square transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);
    painter.setPen(Qt::NoPen);
    for (const Shape &s : drawing()) {
        painter.setBrush(s.fill);
        painter.drawPath(s.path);
    }
    painter.end();
    return image.save(file, "PNG");
}
} // namespace

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication constructor, which picks the platform plugin; offscreen
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: skw-icon OUTDIR\n");
        return 2;
    }
    const QDir out(app.arguments().at(1));
    QDir().mkpath(out.path());
    bool ok = writeSvg(out.filePath(QStringLiteral("skillwright.svg")));
    for (int size : {48, 128, 256})
        ok = writePng(out.filePath(QStringLiteral("skillwright-%1.png").arg(size)), size) && ok;
    return ok ? 0 : 1;
}
