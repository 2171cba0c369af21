#include "attributes.h"

#include "util/textutil.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped: a hand-edited sheet may hold any 32-bit values, and the cast must stay defined.
qint32 truncated(double value)
{
    return static_cast<qint32>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// "0.###" when `minDecimals` is 0, "0.0##" when it is 1: a leading zero, and at least that many decimals.
QString formatFloat(double value, int minDecimals)
{
    const NumberLocale locale = NumberLocale::system();
    QString text = FormatFloatPattern(value, 3, locale);
    const bool negative = text.startsWith(u'-');
    const qsizetype digitsAt = negative ? 1 : 0;
    if (text.size() == digitsAt || text.at(digitsAt) == locale.decimal)
        text.insert(digitsAt, u'0');
    if (minDecimals > 0 && !text.contains(locale.decimal))
        text += locale.decimal + QString(minDecimals, u'0');
    return text;
}

// Delphi's "%.2d": at least two digits, the sign in front.
QString twoDigits(qint64 value)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(2, u'0');
    return value < 0 ? u'-' + digits : digits;
}

} // namespace

qint32 TAttributes::member(TAttribute code) const
{
    switch (code) {
    case kIntelligence: return intelligence;
    case kPerception: return perception;
    case kWillpower: return willpower;
    case kMemory: return memory;
    case kCharisma: return charisma;
    default: return -1;
    }
}

qint32 *TAttributes::memberPtr(TAttribute code)
{
    switch (code) {
    case kIntelligence: return &intelligence;
    case kPerception: return &perception;
    case kWillpower: return &willpower;
    case kMemory: return &memory;
    case kCharisma: return &charisma;
    default: return nullptr;
    }
}

double LearningMultiplier(int learningLevel)
{
    return 1.0 + learningLevel / 50.0;
}

TAttributes EffectiveAttributes(const TAttributes &base, const TAttributes &bonuses,
                                const TAttributes &implants, int learningLevel)
{
    const double m = LearningMultiplier(learningLevel);
    // Summed in 64 bits: three hand-edited 32-bit values may not fit.
    auto one = [m](qint32 b, qint32 bonus, qint32 implant) {
        return truncated((qint64(bonus) + implant + b) * m);
    };
    TAttributes a;
    a.intelligence = one(base.intelligence, bonuses.intelligence, implants.intelligence);
    a.willpower = one(base.willpower, bonuses.willpower, implants.willpower);
    a.perception = one(base.perception, bonuses.perception, implants.perception);
    a.charisma = one(base.charisma, bonuses.charisma, implants.charisma);
    a.memory = one(base.memory, bonuses.memory, implants.memory);
    return a;
}

qint32 AttributeBeforeLearning(qint32 value, int learningLevel)
{
    // With m >= 1 each whole b truncates to its own value, so the b that gives `value` is unique and
    // lies within a step of value / m; a value that no b gives was not made by the multiplier.
    const double m = LearningMultiplier(learningLevel);
    const qint64 near = qint64(std::trunc(value / m));
    for (qint64 b = near - 1; b <= near + 2; ++b) {
        if (truncated(b * m) == value)
            return qint32(b);
    }
    return value;
}

QStringList AttributeBreakdownLines(const QString &name, const TAttributes &base, const TAttributes &bonuses,
                                    const TAttributes &implants, int learningLevel)
{
    QStringList lines;
    lines.reserve(15);
    lines << QStringLiteral("a breakdown of the attribute calculation for ") + name << QStringLiteral(" ")
          << QStringLiteral("      BA   LS   IM        LE");
    const double m = LearningMultiplier(learningLevel);
    const TAttribute order[] = {kIntelligence, kPerception, kCharisma, kWillpower, kMemory};
    for (TAttribute code : order) {
        const qint64 sum = qint64(base.member(code)) + bonuses.member(code) + implants.member(code);
        lines << QStringLiteral("%1: (%2 + %3 + %4) * (1+(%5/50)) = %6 * %7 = %8")
                     .arg(AttributeShortName(code), twoDigits(base.member(code)),
                          twoDigits(bonuses.member(code)), twoDigits(implants.member(code)),
                          QString::number(learningLevel), twoDigits(sum), formatFloat(m, 0),
                          formatFloat(sum * m, 1));
    }
    lines << QString() << QStringLiteral("BA: base attribute value")
          << QStringLiteral("LS: attribute learning skill bonus") << QStringLiteral("IM: implant bonus")
          << QStringLiteral("LE: learning skill level") << QString()
          << QStringLiteral("please note: attribute values are displayed truncated in both EVE and this "
                            "application, but their 'real' values are used in calculations");
    return lines;
}
