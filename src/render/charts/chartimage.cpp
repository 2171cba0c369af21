/*
 * Turns chart data into a Qt chart, paints it off screen into an image and saves that as a JPEG
 * file. chartImage picks the data for an export content and passes it to DrawChart, which lets
 * BuildChart create the series and axes, places the chart in a temporary scene and renders it
 * above an optional footer. Dates come in as day numbers and pass through the same local-time
 * conversion for points and axis ranges, so both line up.
 */
#include "charts/chartimage.h"

#include "export/exportcontent.h"
#include "export/exportrenderer.h"
#include "model/character.h"
#include "util/versioninfo.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QFile>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

#include <algorithm>

namespace {

constexpr int kFooterHeight = 18;

qreal msecs(double days)
{
    return qreal(TDateTime(days).toLocal().toMSecsSinceEpoch());
}

// Expects 0xRRGGBB without alpha. Callers test for negative values first, which leave the series
// in the colour Qt gives it.
QColor colourOf(int rgb)
{
    return QColor::fromRgb(QRgb(0xFF000000u | quint32(rgb)));
}

QAbstractAxis *dateAxis(double from, double to, const QString &format)
{
    auto *axis = new QDateTimeAxis;
    axis->setFormat(QtDateFormat(format.isEmpty() ? QStringLiteral("dd/mm/yy") : format));
    axis->setRange(TDateTime(from).toLocal(), TDateTime(to).toLocal());
    axis->setTickCount(6);
    return axis;
}

QValueAxis *valueAxis(double from, double to)
{
    auto *axis = new QValueAxis;
    // A zero span would give Qt an empty range: widen it so nothing divides by zero.
    if (!(to > from))
        to = from + 1;
    // With from 5 and to 5 the range becomes 5 to 6; a reversed pair such as 5 and 3 gives the
    // same.
    axis->setRange(from, to);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

void addBars(QChart *chart, const TChartData &data, const TChartSeries &s)
{
    auto *set = new QBarSet(s.title);
    QStringList labels;
    for (const TChartPoint &p : s.points) {
        *set << p.y;
        labels << p.label;
    }
    if (s.colour >= 0)
        set->setColor(colourOf(s.colour));
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(labels);
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    QValueAxis *values = valueAxis(data.yMin, data.yMax);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
}

void addPie(QChart *chart, const TChartSeries &s)
{
    auto *series = new QPieSeries;
    for (const TChartPoint &p : s.points)
        series->append(p.label, p.y);
    // Percentages are final only once all slices are in, hence a second loop. The values 1 and 3
    // give labels ending in 25% and 75%.
    for (QPieSlice *slice : series->slices()) {
        slice->setLabel(QStringLiteral("%1 %2%").arg(slice->label()).arg(slice->percentage() * 100, 0, 'f', 0));
        slice->setLabelVisible(true);
    }
    chart->addSeries(series);
}

QLineSeries *lineSeries(const TChartData &data, const TChartSeries &s)
{
    auto *series = new QLineSeries;
    series->setName(s.title);
    const auto x = [&](const TChartPoint &p) { return data.dateAxis ? msecs(p.x) : p.x; };
    const auto y = [&](const TChartPoint &p) { return data.yFormat.isEmpty() ? p.y : msecs(p.y); };
    const TChartPoint *previous = nullptr;
    for (const TChartPoint &p : s.points) {
        if (p.null)
            continue;   // only reaches the axis, which the data's range already does
        // A step holds the old height up to the new x: (1, 10) and (3, 20) become (1, 10), (3,
        // 10), (3, 20).
        if (s.kind == TChartSeries::StairStep && previous)
            series->append(x(p), y(*previous));
        series->append(x(p), y(p));
        previous = &p;
    }
    if (s.colour >= 0)
        series->setColor(colourOf(s.colour));
    return series;
}

} // namespace

// Delphi writes months as m and minutes as n, so "dd/mm/yy hh:nn" becomes "dd/MM/yy hh:mm". Going
// through the characters once keeps an m made from n from turning into M.
QString QtDateFormat(const QString &delphi)
{
    QString qt;
    for (QChar c : delphi) {
        if (c == u'm')
            qt += u'M';
        else if (c == u'n')
            qt += u'm';
        else
            qt += c;
    }
    return qt;
}

QChart *BuildChart(const TChartData &data)
{
    auto *chart = new QChart;
    chart->setTitle(data.title);
    chart->legend()->setVisible(data.legend);
    // A message stands in for the data: the chart stays empty and DrawChart writes the text over
    // it.
    if (!data.message.isEmpty())
        return chart;
    QList<QLineSeries *> lines;
    for (const TChartSeries &s : data.series) {
        switch (s.kind) {
        case TChartSeries::HorizontalBar: addBars(chart, data, s); break;
        case TChartSeries::Pie: addPie(chart, s); break;
        case TChartSeries::Line:
        case TChartSeries::StairStep:
            lines << lineSeries(data, s);
            chart->addSeries(lines.last());
            break;
        }
    }
    if (lines.isEmpty())
        return chart;
    QAbstractAxis *x = data.dateAxis ? dateAxis(data.xMin, data.xMax, data.xFormat) : valueAxis(data.xMin, data.xMax);
    // One tick per unit where it fits: a span of 5 gives 6 ticks, while a span of 30 is held to
    // 12. The cast holds because an x axis without dates comes from valueAxis.
    if (!data.dateAxis)
        static_cast<QValueAxis *>(x)->setTickCount(std::clamp(int(data.xMax - data.xMin) + 1, 2, 12));
    // A date axis for y spans at least one hour, as the values count days and 1.0 / 24 is an hour.
    QAbstractAxis *y = data.yFormat.isEmpty() ? static_cast<QAbstractAxis *>(valueAxis(data.yMin, data.yMax))
                                              : dateAxis(data.yMin, std::max(data.yMax, data.yMin + 1.0 / 24),
                                                         data.yFormat);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries *s : lines) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    return chart;
}

QImage DrawChart(const TChartData &data, const QSize &size, const QString &footer)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int plotHeight = footer.isEmpty() ? size.height() : size.height() - kFooterHeight;
    QGraphicsScene scene;
    QChart *chart = BuildChart(data);
    scene.addItem(chart);   // the scene owns it now
    chart->setGeometry(0, 0, size.width(), plotHeight);
    // The chart lays out its axes and series on posted events.
    QCoreApplication::sendPostedEvents();
    // This also dispatches other pending events, so their handlers can run in the middle of a
    // drawing.
    QApplication::processEvents();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(0, 0, size.width(), plotHeight);
    scene.render(&painter, plot, plot);
    if (!data.message.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, data.message);
    }
    if (!footer.isEmpty()) {
        painter.setPen(Qt::darkGray);
        QFont font = painter.font();
        font.setPointSize(7);
        painter.setFont(font);
        painter.drawText(QRectF(4, plotHeight, size.width() - 8, kFooterHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         footer);
    }
    return image;
}

QString TChartImageWriter::Footer()
{
    return QStringLiteral("generated by the Skillwright v%1 - %2")
        .arg(VersionString(QStringLiteral("FileVersion")), QLatin1String(TExportRenderer::kNotice));
}

TChartData TChartImageWriter::ChartFor(int content, const TCharacter &character, int days)
{
    switch (content) {
    case ExportContent::kSpGraph: return CategoryChart(character, true, false);
    // Zero or fewer days fall back to a week here, while IskChart gets the number unchanged.
    case ExportContent::kSpGrowth: return GrowthChart(character, days > 0 ? days : 7);
    case ExportContent::kIskGraph: return IskChart(character, days);
    default: return {};
    }
}

QString TChartImageWriter::chartImage(int content, const TCharacter &character, int days, const QString &base) const
{
    // Qt Charts needs a widgets application, so without one the answer is an empty string, as it
    // is for the failures below.
    if (base.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QString();
    const QImage image = DrawChart(ChartFor(content, character, days), QSize(kWidth, kHeight), Footer());
    const QString bitmap = base + QStringLiteral(".bmp");
    const QString jpeg = base + QStringLiteral(".jpg");
    if (!image.save(bitmap, "BMP"))
        return QString();
    // The JPEG is made from the bitmap read back from disk; the bitmap is removed whether or not
    // that works.
    const QImage back(bitmap);
    const bool saved = !back.isNull() && back.save(jpeg, "JPG");
    QFile::remove(bitmap);
    return saved ? jpeg : QString();
}
