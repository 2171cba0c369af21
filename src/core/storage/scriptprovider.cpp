/*
 * Holds a deciphered text as a list of lines and answers section requests by scanning that list
 * from the top each time; no index is kept. Load replaces the list and then reads the version
 * section through the same GetScript that callers use. SetScript edits the list in memory, and
 * nothing reaches the disk until Save, which joins the lines again and passes them to the cipher.
 * GetPage builds on GetScript, GetHeader and GetFooter, so its footer is itself a section of the
 * text.
 */
#include "storage/scriptprovider.h"

#include "util/errors.h"

#include <QFileInfo>

namespace {

const QString kHeaderMark = QStringLiteral("#:");
const QString kCommentMark = QStringLiteral("//");
const QString kCrLf = QStringLiteral("\r\n");

// Blanks and control characters, as the files are edited by hand and may carry stray tabs or CRs.
QString trimControl(const QString &s)
{
    // Narrows the range from both ends; a line of nothing but blanks ends with begin equal to end
    // and gives an empty text.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && s.at(end - 1).unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

QString headerFor(const QString &name)
{
    // The name is lowered but not trimmed, while file lines are both, so a name passed with a
    // trailing blank matches no header.
    return kHeaderMark + name.toLower();
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break: the LF is skipped here, otherwise every such line would be
        // followed by an empty one.
        if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // A text ending in a break leaves start equal to size, so no empty last entry arises; "a\n\nb"
    // still gives "a", "" and "b".
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// At most four numbers; parts past the fourth are not looked at.
QList<quint32> versionNumbers(const QString &version)
{
    QList<quint32> numbers;
    const QStringList parts = version.split(u'.');
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        const QString &part = parts.at(i);
        // Nine digits at most keep toUInt within 32 bits, since 999999999 fits; an empty part, as
        // in "1..2", is refused too.
        bool digits = !part.isEmpty() && part.size() <= 9;
        for (const QChar c : part)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits)
            throw EConvertError(QStringLiteral("invalid version format: ") + version);
        numbers.append(part.toUInt());
    }
    return numbers;
}

} // namespace

TScriptProvider::TScriptProvider(TSecure cipher)
    : FileVersion(QStringLiteral(SKW_VERSION))
    , m_cipher(std::move(cipher))
{
}

int TScriptProvider::Load(const QString &path)
{
    if (!QFileInfo::exists(path))
        return kFileMissing;
    // ReadFile may throw, and it does so before the assignment, so the previous lines survive an
    // unreadable file.
    m_lines = splitLines(m_cipher.ReadFile(path));

    QString applicationVersion;
    QString scriptVersion;
    const QStringList identifier = splitLines(GetScript(QStringLiteral("identifier")));
    if (identifier.isEmpty())
        return kInvalidFormat;
    for (const QString &line : identifier) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // The first non-empty value of each key wins; later repeats are ignored.
        if (name == u"applicationversion" && applicationVersion.isEmpty())
            applicationVersion = value;
        else if (name == u"scriptversion" && scriptVersion.isEmpty())
            scriptVersion = value;
    }
    if (applicationVersion.isEmpty() || scriptVersion.isEmpty())
        return kInvalidFormat;

    const QList<quint32> wanted = versionNumbers(applicationVersion);
    const QList<quint32> ours = versionNumbers(FileVersion);
    const qsizetype n = std::min(wanted.size(), ours.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (wanted.at(i) != ours.at(i))
            return kVersionMismatch;
    }
    return kLoaded;
}

QString TScriptProvider::GetScript(const QString &name) const
{
    const QString header = headerFor(name);
    QString result;
    bool inside = false;
    for (const QString &line : m_lines) {
        const QString probe = trimControl(line).toLower();
        // The exact header is tested before the general "#:" prefix, because the wanted header
        // begins with that prefix as well.
        if (probe == header) {
            if (inside)
                break;
            inside = true;
        } else if (inside && probe.startsWith(kHeaderMark)) {
            inside = false;
        } else if (inside && !probe.startsWith(kCommentMark)) {
            // The line goes out untrimmed; the trimmed, lowered probe serves the comparisons
            // alone, so indentation and letter case survive.
            result += line + kCrLf;
        }
    }
    return result;
}

QString TScriptProvider::GetPage(const QString &name) const
{
    QString body = GetScript(name);
    if (body.isEmpty())
        body = QStringLiteral("<H1>ERROR</H1>The requested script, %1, was not found in scripts.bfs").arg(name);
    return QStringLiteral("<HTML>") + GetHeader() + QStringLiteral("<BODY>") + body + GetFooter()
           + QStringLiteral("</BODY></HTML>");
}

QString TScriptProvider::GetHeader() const
{
    return QStringLiteral("<HEAD><TITLE>") + ProductName + QStringLiteral("</TITLE>@@STYLESHEET@@</HEAD>");
}

QString TScriptProvider::GetFooter() const
{
    return GetScript(QStringLiteral("footer"));
}

void TScriptProvider::SetScript(const QString &name, const QString &text)
{
    const QString header = headerFor(name);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (trimControl(m_lines.at(i)).toLower() != header)
            continue;
        qsizetype end = i + 1;
        // Finds the next header without lowering the line, as "#:" has no letter case. The range
        // from i to end then covers the old header and its body, comment lines included.
        while (end < m_lines.size() && !trimControl(m_lines.at(end)).startsWith(kHeaderMark))
            ++end;
        m_lines.remove(i, end - i);
        break;
    }
    // The name keeps the caller's letter case in the file, because lookups lower both sides.
    m_lines.append(kHeaderMark + name);
    m_lines.append(text);
}

QString TScriptProvider::plainText() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + kCrLf;
    return text;
}

void TScriptProvider::Save(const QString &path) const
{
    m_cipher.WriteFile(plainText(), path);
}

QByteArray TScriptProvider::FileBytes() const
{
    return m_cipher.FileBytes(plainText());
}
