/*
 * Replaces text without regard to letter case and converts between text and numbers.
 * StrToFloatTolerant and FormatFloatPattern take their separators from a NumberLocale and do the
 * character work themselves. The reader first settles which character is the decimal separator,
 * then checks the text from left to right while it builds a plain copy for the conversion. The
 * formatter rounds on a string of decimal digits, with incrementDigits doing the carry.
 * ParseIniInteger depends on no locale and reports failure through its return value.
 */
#include "textutil.h"

#include "strings.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// ASCII digits alone, unlike QChar::isDigit, which takes other scripts too; the casts to char in
// StrToFloatTolerant rely on this.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Increments a run of decimal digits; true when it carried out of the first digit ("99" -> "00").
bool incrementDigits(QString &digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return false;
        }
        digits[i] = u'0';
    }
    // An empty run ends here too. FormatFloatPattern needs that when no digit is kept: 0.006 with
    // two decimals gets its 1 from the carry and gives ".01".
    return true;
}

} // namespace

QString ReplaceTextCI(const QString &text, const QString &search, const QString &replacement)
{
    // indexOf finds an empty text at position 0, so the loop below would not end.
    if (search.isEmpty())
        return text;
    const bool endless = replacement.contains(search, Qt::CaseInsensitive);
    Q_ASSERT_X(!endless, "ReplaceTextCI", "the replacement contains the search text");
    QString result = text;
    if (endless) {
        // Release builds: one pass, rather than a loop that never ends.
        return result.replace(search, replacement, Qt::CaseInsensitive);
    }
    qsizetype at = 0;
    // Starting over from 0 also catches hits that a replacement creates: removing "ab" from "aabb"
    // leaves "ab", which goes in the next round.
    while ((at = result.indexOf(search, 0, Qt::CaseInsensitive)) >= 0)
        result.replace(at, search.size(), replacement);
    return result;
}

NumberLocale NumberLocale::system()
{
    const QLocale locale = QLocale::system();
    NumberLocale result;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // The routines compare single QChars, so a separator of any other length leaves the default in
    // place.
    if (decimal.size() == 1)
        result.decimal = decimal.front();
    if (group.size() == 1)
        result.thousands = group.front();
    return result;
}

double StrToFloatTolerant(const QString &text, const NumberLocale &locale)
{
    QString s = text;
    // With '.' for decimals and ',' for thousands, "1,5" becomes "1.5". One character is changed
    // at most, so "1,234.5" turns into "1.234.5" and fails at the second point.
    qsizetype at = s.indexOf(locale.thousands);
    if (at < 0) {
        if (locale.decimal == u',')
            at = s.indexOf(u'.');
        else if (locale.decimal == u'.')
            at = s.indexOf(u',');
    }
    if (at >= 0)
        s[at] = locale.decimal;

    // The locale's rules: blanks around, optional sign, digits with one decimal separator, optional
    // exponent. Nothing else (no separators in the digits, no "inf"/"nan").
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && isBlank(s[i]))
        ++i;
    QByteArray plain;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        plain += char(s[i++].unicode());
    // Counts digits on both sides of the separator, so ".5" and "5." pass and a lone separator
    // fails.
    int mantissaDigits = 0;
    while (i < n && isDigit(s[i])) {
        plain += char(s[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && s[i] == locale.decimal) {
        plain += '.';
        ++i;
        while (i < n && isDigit(s[i])) {
            plain += char(s[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return kFloatFailure;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        plain += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            plain += char(s[i++].unicode());
        int exponentDigits = 0;
        while (i < n && isDigit(s[i])) {
            plain += char(s[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return kFloatFailure;
    }
    while (i < n && isBlank(s[i]))
        ++i;
    if (i != n)
        return kFloatFailure;

    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return kFloatFailure;
    return value;
}

QString FormatFloatPattern(double value, int maxDecimals, const NumberLocale &locale)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0.0)
        return {};
    maxDecimals = std::max(0, maxDecimals);

    // Decimal rounding (half away from zero) of the 15-significant-digit form, so 0.125 gives
    // ".13" and values typed by a person round the way they read.
    const QString sci = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    const qsizetype ePos = sci.indexOf(u'e');
    QString digits = sci.left(ePos);
    digits.remove(1, 1);
    qsizetype intDigits = sci.mid(ePos + 1).toInt() + 1; // digits before the decimal point

    // How many leading digits survive. 0.125 has the digits 125 and zeros with intDigits 0, so two
    // decimals keep "12" and the 5 after it rounds up to "13". Below zero, the first digit lies
    // too far right to round up into the last decimal.
    const qsizetype keep = intDigits + maxDecimals;
    if (keep < 0)
        return {};
    if (keep < digits.size()) {
        const bool roundUp = digits[keep] >= u'5';
        digits.truncate(keep);
        // A carry out of the front adds an integer digit: 9.996 with two decimals goes from "999"
        // to "1000" with intDigits 2, which prints as "10".
        if (roundUp && incrementDigits(digits)) {
            digits.prepend(u'1');
            ++intDigits;
        }
    }

    QString intPart;
    QString fracPart;
    if (intDigits <= 0) {
        fracPart = QString(-intDigits, u'0') + digits;
    } else {
        intPart = digits.left(intDigits);
        if (intPart.size() < intDigits)
            intPart += QString(intDigits - intPart.size(), u'0');
        fracPart = digits.mid(intDigits);
    }
    fracPart.truncate(maxDecimals);
    while (fracPart.endsWith(u'0'))
        fracPart.chop(1);
    qsizetype firstNonZero = 0;
    while (firstNonZero < intPart.size() && intPart[firstNonZero] == u'0')
        ++firstNonZero;
    intPart.remove(0, firstNonZero);
    if (intPart.isEmpty() && fracPart.isEmpty())
        return {};

    QString result;
    if (value < 0)
        result += u'-';
    result += intPart;
    if (!fracPart.isEmpty())
        result += locale.decimal + fracPart;
    return result;
}

bool ParseIniInteger(const QString &text, int *out)
{
    QString s = text;
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
        s = QChar(u'$') + s.mid(2);

    if (s.startsWith(u'$')) {
        if (s.size() == 1)
            return false;
        quint64 value = 0;
        for (qsizetype i = 1; i < s.size(); ++i) {
            const int digit = HexDigitValue(s[i]);
            if (digit < 0)
                return false;
            value = value * 16 + quint64(digit);
            if (value > 0xFFFFFFFFu)
                return false;
        }
        // Hexadecimal fills all 32 bits: $FFFFFFFF is -1.
        if (out)
            *out = static_cast<int>(static_cast<quint32>(value));
        return true;
    }

    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    if (i == s.size())
        return false;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return false;
        value = value * 10 + (s[i].unicode() - u'0');
        // One more than the largest int may pass here, so that "-2147483648" is accepted; without
        // the minus sign the check after the loop refuses it. Stopping inside the loop also keeps
        // long input from overflowing.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return false;
    if (out)
        *out = static_cast<int>(value);
    return true;
}
