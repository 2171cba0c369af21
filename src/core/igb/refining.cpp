/*
 * Works out what a stack of ore yields when refined: units of each mineral, their worth in isk and
 * the text lines that show both. Calculate takes a TOre such as FindOre returns and walks the
 * mineral slots by index. That index is shared by perBatch, MineralNames and the table of price
 * members, so all of them must keep one order. The number helpers read typed decimals and write
 * results with the system locale's marks. Apart from constant tables built on first use, nothing
 * is kept between calls.
 */
#include "igb/refining.h"

#include "util/textutil.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Refining {

const std::array<QString, kMinerals> &MineralNames()
{
    static const std::array<QString, kMinerals> names{
        QStringLiteral("tritanium"), QStringLiteral("pyerite"),  QStringLiteral("mexallon"),
        QStringLiteral("isogen"),    QStringLiteral("nocxium"),  QStringLiteral("zydrine"),
        QStringLiteral("megacyte"),  QStringLiteral("morphite")};
    return names;
}

const QList<TOre> &Ores()
{
    // The columns follow MineralNames, so the first row says that 333 units of veldspar hold 1000
    // tritanium. The list is constant and lives as long as the program, which lets FindOre hand
    // out pointers into it.
    static const QList<TOre> ores{
        {QStringLiteral("veldspar"), 333, {1000, 0, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("scordite"), 333, {833, 416, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("pyroxeres"), 333, {844, 59, 120, 0, 11, 0, 0, 0}},
        {QStringLiteral("plagioclase"), 333, {256, 512, 256, 0, 0, 0, 0, 0}},
        {QStringLiteral("omber"), 500, {307, 123, 0, 307, 0, 0, 0, 0}},
        {QStringLiteral("kernite"), 400, {386, 0, 773, 386, 0, 0, 0, 0}},
        {QStringLiteral("jaspet"), 500, {259, 259, 518, 0, 259, 0, 0, 0}},
        {QStringLiteral("hemorphite"), 500, {212, 0, 0, 212, 424, 0, 0, 0}},
        {QStringLiteral("hedbergite"), 500, {0, 0, 0, 708, 354, 0, 0, 0}},
        {QStringLiteral("gneiss"), 400, {171, 0, 171, 343, 0, 171, 0, 0}},
        {QStringLiteral("dark ochre"), 400, {250, 0, 0, 0, 500, 250, 0, 0}},
        {QStringLiteral("spodumain"), 250, {700, 140, 0, 0, 0, 0, 140, 0}},
        {QStringLiteral("crokite"), 250, {331, 0, 0, 0, 331, 663, 0, 0}},
        {QStringLiteral("bistot"), 200, {0, 170, 0, 0, 0, 341, 170, 0}},
        {QStringLiteral("arkonor"), 200, {300, 0, 0, 0, 0, 166, 333, 0}},
        {QStringLiteral("mercoxit"), 250, {0, 0, 0, 0, 0, 0, 0, 530}},
    };
    return ores;
}

const TOre *FindOre(const QString &name)
{
    for (const TOre &ore : Ores())
        if (ore.name.compare(name, Qt::CaseInsensitive) == 0)
            return &ore;
    return nullptr;
}

namespace {
// Pointers to members turn a mineral index into a price field, so Price and SetPrice need no
// switch. The index must lie in 0 to kMinerals - 1.
double TMineralPrices::*const kPriceFields[kMinerals] = {
    &TMineralPrices::tritanium, &TMineralPrices::pyerite, &TMineralPrices::mexallon, &TMineralPrices::isogen,
    &TMineralPrices::nocxium,   &TMineralPrices::zydrine, &TMineralPrices::megacyte, &TMineralPrices::morphite};
} // namespace

double Price(const TMineralPrices &prices, int mineral)
{
    return prices.*kPriceFields[mineral];
}

void SetPrice(TMineralPrices &prices, int mineral, double value)
{
    prices.*kPriceFields[mineral] = value;
}

std::optional<double> ParseDecimal(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(?:[0-9]+(?:[.,][0-9]*)?|[.,][0-9]+)$"));
    const QString t = text.trimmed();
    if (t.size() > 40 || !form.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(u',', u'.');
    bool ok = false;
    const double value = c.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString FormatUpToTwoDecimals(double value)
{
    // Trailing zeros go first, then a bare point: 12.50 gives "12.5" and 3.00 gives "3". A small
    // negative such as -0.001 comes out as "-0.00", shrinks to "-0" and is turned into "0". The
    // locale's mark goes in last because the trimming looks for a point.
    QString s = QString::number(value, 'f', 2);
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    s.replace(u'.', NumberLocale::system().decimal);
    return s;
}

QString FormatWhole(qint64 value)
{
    // Negated as unsigned, since the lowest qint64 has no positive counterpart in 64 signed bits.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    const QChar separator = NumberLocale::system().thousands;
    // Going from the right keeps the remaining positions valid after each insertion: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    if (value < 0)
        digits.prepend(u'-');
    return digits;
}

TResult Calculate(const TInput &input)
{
    TResult r;
    // The caller must have set the ore; the field is null by default.
    const TOre &ore = *input.ore;
    // Only whole batches are refined: 1000 veldspar make 3 batches of 333 and leave 1 unit over.
    const qint64 batches = input.amount / ore.batch;
    r.unrefined = input.amount % ore.batch;
    // An empty skillLevel function counts as level 0 in every skill.
    auto level = [&](const QString &skill) { return input.skillLevel ? input.skillLevel(skill) : 0; };
    // The skills scale the yield constant but not the equipment share. With the default input and
    // no skills this is (37.5 + 30) / 100 = 0.675; with the first two skills at 5 it is (37.5 *
    // 1.1 * 1.2 + 30) / 100 = 0.795.
    r.yield = (input.yieldConstant / 1000.0 * (1 + 0.02 * level(QStringLiteral("refining"))) *
                   (1 + 0.04 * level(QStringLiteral("refinery efficiency"))) *
                   (1 + 0.05 * level(ore.name + QStringLiteral(" processing"))) +
               input.equipment / 1000.0) /
              100.0;
    r.yield = std::min(r.yield, 1.0);
    // The tax starts at 5% and falls by 0.75 points per full point of standing, never below zero:
    // a standing of 4000 thousandths gives 0.05 - 0.03 = 0.02.
    const double tax = std::max(0.0, 0.05 - input.standing / 1000.0 * 0.0075);
    r.kept = 1 - tax;
    for (int m = 0; m < kMinerals; ++m) {
        // Truncated once, after all factors: 1000 veldspar at yield 0.675 and 5% tax give 1000 *
        // 0.675 * 3 * 0.95 = 1923.75, so 1923. The value is taken from the truncated units, and
        // the total from the truncated values, so the lines shown add up to it.
        r.units[m] = qint64(std::trunc(ore.perBatch[m] * r.yield * double(batches) * r.kept));
        r.values[m] = qint64(std::trunc(double(r.units[m]) * Price(input.prices, m)));
        r.total += r.values[m];
        if (r.units[m] > 0)
            r.lines << QStringLiteral("%1 %2: %3 isk<br>")
                           .arg(FormatWhole(r.units[m]), MineralNames()[m], FormatWhole(r.values[m]));
    }
    if (r.total > 0)
        r.lines << QStringLiteral("<br><b>total: %1 isk</b><br>").arg(FormatWhole(r.total));
    if (r.unrefined > 0)
        r.lines << QStringLiteral("<br>unrefined %1: %2").arg(ore.name).arg(r.unrefined);
    return r;
}

} // namespace Refining
