#pragma once

#include <QChar>
#include <QString>

// Replaces every case-insensitive hit of `search`, searching again from the start after each
// replacement until none is left. `replacement` must not contain `search` (that would never end).
QString ReplaceTextCI(const QString &text, const QString &search, const QString &replacement);

// The two separators the float routines use; settings files follow the user's locale.
struct NumberLocale {
    QChar decimal = u'.';
    QChar thousands = u',';

    static NumberLocale system();
    static NumberLocale c() { return {}; }
};

// What a tolerant float conversion returns when the text is no number; callers test for exactly this.
constexpr double kFloatFailure = -2147483647;

// Reads "1,5" and "1.5" alike: the first thousands separator (or, when absent, the "other"
// separator) is taken as the decimal separator, then the text is converted with the locale's rules.
double StrToFloatTolerant(const QString &text, const NumberLocale &locale = NumberLocale::system());

// The "#.###" family of patterns: at most `maxDecimals` decimals, no trailing zeros, no thousands
// separators, no leading zero (0.5 -> ".5"), and the empty text for a value that rounds to 0.
QString FormatFloatPattern(double value, int maxDecimals,
                           const NumberLocale &locale = NumberLocale::system());

// The settings file's integer rule: "0x1F" (longer than two characters) and "$1F" are hexadecimal,
// anything else decimal with an optional sign; 32-bit range. False for any other text.
bool ParseIniInteger(const QString &text, int *out);
