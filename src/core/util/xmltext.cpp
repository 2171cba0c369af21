/*
 * Prepares text for generated XML and HTML by escaping markup, encoding to Latin-1 bytes and
 * joining lines.
 */
#include "xmltext.h"

QString XmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QByteArray Latin1WithReferences(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text.at(i).unicode();
        if (c < 0x100) {
            bytes.append(char(c));
            continue;
        }
        char32_t code = c;
        // A character beyond U+FFFF takes two QChars but needs one reference: D83D and DE00
        // combine to 128512. The extra increment skips the second half.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        bytes += "&#" + QByteArray::number(quint32(code)) + ';';
    }
    return bytes;
}

QString JoinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}
