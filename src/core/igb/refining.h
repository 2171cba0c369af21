#pragma once

#include "storage/cfg.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// The ore refining calculator of the in-game browser pages.
namespace Refining {

constexpr int kMinerals = 8;
// In the order of the results: tritanium, pyerite, mexallon, isogen, nocxium, zydrine, megacyte, morphite.
const std::array<QString, kMinerals> &MineralNames();

struct TOre {
    QString name; // lower case
    int batch;    // units per refining batch
    std::array<int, kMinerals> perBatch;
};
const QList<TOre> &Ores();
// Letters compared without case; null for an ore not in the table.
const TOre *FindOre(const QString &name);

double Price(const TMineralPrices &prices, int mineral);
void SetPrice(TMineralPrices &prices, int mineral, double value);

// A decimal number in which "." or "," serves as the decimal mark (at most one of them), with an
// optional sign; nothing for any other text.
std::optional<double> ParseDecimal(const QString &text);
// "0.##" with the locale's decimal mark.
QString FormatUpToTwoDecimals(double value);
// A whole number with the locale's thousands separators.
QString FormatWhole(qint64 value);

struct TInput {
    const TOre *ore = nullptr;
    qint64 amount = 0;
    // Thousandths, as the character keeps them.
    qint32 standing = 0;
    qint32 equipment = 30000;
    qint32 yieldConstant = 37500;
    // The character's level in a skill, letters without case; 0 when it lacks the skill.
    std::function<int(const QString &)> skillLevel;
    TMineralPrices prices;
};

struct TResult {
    double yield = 0;
    double kept = 0; // 1 - tax
    std::array<qint64, kMinerals> units{};
    std::array<qint64, kMinerals> values{};
    qint64 total = 0;
    qint64 unrefined = 0;
    // The result lines of the page, as text (the ore name as given, not escaped).
    QStringList lines;
};
TResult Calculate(const TInput &input);

} // namespace Refining
