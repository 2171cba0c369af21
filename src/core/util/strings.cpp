/*
 * Parses, decodes, splits, pads and folds short texts, reporting bad input through return values.
 * ReadInteger is the strict number reader beneath other parsers, and HexDigitValue serves the URL
 * decoder. The routines keep no state between calls, so they can be used in any order. Digit,
 * letter and case tests cover ASCII only and don't depend on the locale.
 */
#include "strings.h"

#include "textutil.h"

#include <algorithm>
#include <limits>

namespace {

bool isAsciiAlnum(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

// Writes `*out` only on success, so a value the caller has set beforehand survives a failure.
bool ReadInteger(QStringView text, int *out)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        ++i;
    // Refuses the empty text and a lone sign.
    if (i == text.size())
        return false;
    qint64 value = 0;
    // The digits are gathered as a positive number, so the negative side needs a limit one higher:
    // "-2147483648" passes, "2147483648" doesn't. Checking after each digit also keeps the 64-bit
    // value from overflowing on long texts.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit)
            return false;
    }
    *out = static_cast<int>(negative ? -value : value);
    return true;
}

QString NameOf(const QString &line)
{
    const qsizetype at = line.indexOf(u'=');
    return at < 0 ? QString() : line.left(at);
}

QString ValueOf(const QString &line)
{
    const qsizetype at = line.indexOf(u'=');
    return at < 0 ? line : line.mid(at + 1);
}

QString DecodeUrlText(const QString &text)
{
    // Before the escapes are decoded, so that a plus sign written as "%2B" stays a plus sign.
    QString s = ReplaceTextCI(text, QStringLiteral("+"), QStringLiteral(" "));
    // The pair goes first; replacing "%0A" alone would leave "%0D" behind to be decoded as a
    // carriage return.
    s = ReplaceTextCI(s, QStringLiteral("%0D%0A"), QStringLiteral("<br>"));
    s = ReplaceTextCI(s, QStringLiteral("%0A"), QStringLiteral("<br>"));
    // Backwards, so a decoded character only ever sits at or after the position being looked at and
    // cannot start another escape.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s.at(i) != u'%' || i + 2 >= s.size())
            continue;
        const int high = HexDigitValue(s.at(i + 1));
        const int low = HexDigitValue(s.at(i + 2));
        const QChar decoded = (high < 0 || low < 0) ? QChar(u'?') : QChar(char16_t(high * 16 + low));
        // Three characters become one. "%2541" ends as "%41", not "A", because the loop has
        // already passed the digits behind the new percent sign.
        s.replace(i, 3, decoded);
    }
    return s;
}

QString BreaksToLines(const QString &text)
{
    return ReplaceTextCI(text, QStringLiteral("<br>"), QStringLiteral("\r\n"));
}

QString BlankOutSymbols(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        if (c != u' ' && !isAsciiAlnum(c))
            c = u' ';
    }
    return s;
}

QString TrimControls(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

bool IsPrintable(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 5; });
}

int SocketErrorNumber(const QString &message)
{
    const qsizetype at = message.indexOf(u'#');
    int number = 0;
    // Trimmed because ReadInteger takes no blanks: "Socket Error # 10061" gives 10061. Other text
    // after the number makes the result -1.
    if (at < 0 || !ReadInteger(QStringView(message).mid(at + 1).trimmed(), &number))
        return -1;
    return number;
}

QStringList Split(const QString &separator, const QString &text)
{
    QStringList pieces;
    qsizetype from = 0;
    // An empty separator would be found at the same place forever; without one the whole text is a
    // single piece.
    if (!separator.isEmpty()) {
        for (qsizetype at; (at = text.indexOf(separator, from)) >= 0; from = at + separator.size())
            pieces.append(text.mid(from, at - from));
    }
    if (from < text.size())
        pieces.append(text.mid(from));
    return pieces;
}

QString PadRight(const QString &text, int width)
{
    constexpr int kMaxBlanks = 84;
    const QString padded = text + QString(kMaxBlanks, u' ');
    // A 3-character text with width 100 comes out 87 long, as the blanks run out. The lower bound
    // of 0 matters because left() returns the whole text for a negative length.
    return padded.left(std::max(width, 0));
}

QString PadLeft(const QString &text, QChar fill, int width)
{
    return text.rightJustified(width, fill);
}

QString PadNumber(qint64 value, QChar fill, int width)
{
    return PadLeft(QString::number(value), fill, width);
}

QString InsertText(const QString &text, int position, const QString &insert)
{
    // Positions below 1 insert at the front, those past the end append; position 2 in "abc"
    // inserts after "a".
    const qsizetype at = std::clamp<qsizetype>(qsizetype(position) - 1, 0, text.size());
    return text.left(at) + insert + text.mid(at);
}

int HexDigitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

QString AsciiLower(const QString &s)
{
    const auto upper = [](QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; };
    const auto first = std::find_if(s.cbegin(), s.cend(), upper);
    // Text without capitals is returned as it is, sharing its data instead of copying it.
    if (first == s.cend())
        return s;
    QString out = s;
    // Carried over as an offset, since `first` points into `s` while begin() gives `out` its own
    // copy of the data.
    for (auto it = out.begin() + (first - s.cbegin()); it != out.end(); ++it) {
        if (upper(*it))
            *it = QChar(it->unicode() + (u'a' - u'A'));
    }
    return out;
}
