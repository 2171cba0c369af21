#include "inifile.h"

#include "util/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <array>

namespace {

// The Windows functions read a value into a 2048-character buffer and the key names of a section
// into a 16384-byte one; callers depend on what comes back, so the limits are kept.
constexpr qsizetype kValueBufferChars = 2048;
constexpr qsizetype kNamesBufferBytes = 16384;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

struct Text {
    QByteArray data; // owns the bytes the line views point into
    QList<QByteArrayView> lines;
    bool crlf = false;
    bool bom = false;
};

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlankByte(char(c.unicode()));
}

QString trimBlanks(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

QByteArrayView trimBlanks(QByteArrayView s)
{
    while (!s.isEmpty() && isBlankByte(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlankByte(s.back()))
        s.chop(1);
    return s;
}

// UTF-8; a line that is not valid UTF-8 comes from an older Windows program's code page and is read
// as Latin-1 rather than turned into replacement characters.
QString decode(QByteArrayView bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "[name]" with optional blanks before; text after the bracket is ignored. A line without the
// closing bracket is no section header.
bool parseSectionLine(QByteArrayView line, QString *name)
{
    line = trimBlanks(line);
    if (line.isEmpty() || line.front() != '[')
        return false;
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return false;
    if (name)
        *name = trimBlanks(decode(line.sliced(1, close - 1)));
    return true;
}

bool isSectionLine(QByteArrayView line)
{
    return parseSectionLine(line, nullptr);
}

// "key=value"; lines without "=", with an empty key, comments (";") and section headers are not keys.
bool parseKeyLine(QByteArrayView line, QString *name, QByteArrayView *rawValue)
{
    const QByteArrayView trimmed = trimBlanks(line);
    if (trimmed.isEmpty() || trimmed.front() == ';' || trimmed.front() == '[')
        return false;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq <= 0)
        return false;
    const QString key = trimBlanks(decode(trimmed.first(eq)));
    if (key.isEmpty())
        return false;
    *name = key;
    *rawValue = trimmed.sliced(eq + 1);
    return true;
}

QString cutToBuffer(QString s)
{
    if (s.size() >= kValueBufferChars) {
        qsizetype keep = kValueBufferChars - 1;
        if (s[keep - 1].isHighSurrogate())
            --keep;
        s.truncate(keep);
    }
    return s;
}

QString cleanValue(QByteArrayView raw)
{
    QString value = trimBlanks(decode(raw));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return cutToBuffer(value);
}

bool isBlankLine(QByteArrayView line)
{
    return trimBlanks(line).isEmpty();
}

// Lines keep a CR of their own, so lines nobody writes come back byte for byte in any mix of line ends.
void splitLines(Text &text)
{
    QByteArrayView view(text.data);
    if (view.startsWith(kUtf8Bom)) {
        text.bom = true;
        view = view.sliced(3);
    }
    const qsizetype firstEnd = view.indexOf('\n');
    text.crlf = firstEnd > 0 && view[firstEnd - 1] == '\r';
    qsizetype start = 0;
    while (start < view.size()) {
        const qsizetype nl = view.indexOf('\n', start);
        const qsizetype end = nl < 0 ? view.size() : nl;
        text.lines.append(view.sliced(start, end - start));
        if (nl < 0)
            break;
        start = nl + 1;
    }
}

// A line this program writes, in the file's own line-end style.
QByteArray newLine(const QByteArray &content, const Text &text)
{
    return text.crlf ? content + '\r' : content;
}

// False when the file exists but cannot be read; an absent file is an empty text.
bool loadText(const QString &path, Text *text)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text->data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    splitLines(*text);
    return true;
}

Text loadForWrite(const QString &path)
{
    Text text;
    // Writing over a file we could not read would throw away everything else in it.
    if (!loadText(path, &text))
        throw EFileError(QStringLiteral("cannot read the file \"%1\"").arg(path));
    return text;
}

void saveText(const QString &path, const Text &text)
{
    QByteArray bytes;
    if (text.bom)
        bytes += kUtf8Bom;
    for (QByteArrayView line : text.lines) {
        bytes += line;
        bytes += '\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFileError(QStringLiteral("cannot write the file \"%1\": %2").arg(path, file.errorString()));
    // Unbuffered and checked here: Qt 6.4 takes a short write (full disk) for success and would
    // commit the cut file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw EFileError(QStringLiteral("cannot write the file \"%1\": the disk may be full").arg(path));
    }
    if (!file.commit())
        throw EFileError(QStringLiteral("cannot write the file \"%1\": %2").arg(path, file.errorString()));
}

qsizetype findSection(const QList<QByteArrayView> &lines, const QString &name)
{
    QString found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (parseSectionLine(lines[i], &found) && sameName(found, name))
            return i;
    }
    return -1;
}

qsizetype sectionEnd(const QList<QByteArrayView> &lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && !isSectionLine(lines[i]))
        ++i;
    return i;
}

struct Entry {
    QString name;
    QByteArrayView rawValue;
};

// The section's keys in file order, each name once (its first value), cut to the names buffer.
QList<Entry> sectionEntries(const Text &text, const QString &section)
{
    QList<Entry> entries;
    const qsizetype header = findSection(text.lines, section);
    if (header < 0)
        return entries;
    const qsizetype end = sectionEnd(text.lines, header);
    QSet<QString> seen;
    qsizetype used = 0;
    Entry entry;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!parseKeyLine(text.lines[i], &entry.name, &entry.rawValue))
            continue;
        const QString folded = entry.name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        // The buffer also ends in one extra zero byte after the last name.
        const qsizetype cost = entry.name.toUtf8().size() + 1;
        if (used + cost > kNamesBufferBytes - 1)
            break;
        used += cost;
        seen.insert(folded);
        entries.append(entry);
    }
    return entries;
}

// A line break inside a name or value would turn into lines of their own.
QString singleLine(const QString &s)
{
    QString result = s;
    result.replace(u'\r', u' ').replace(u'\n', u' ');
    return result;
}

QString writtenName(const QString &s)
{
    return trimBlanks(singleLine(s));
}

// Read-modify-write must not interleave for one file; reads need no lock because every write
// replaces the file by rename. Striped by path so the table never grows.
std::array<QMutex, 16> g_writeLocks;

QMutex &writeLock(const QString &path)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    return g_writeLocks[qHash(key) % g_writeLocks.size()];
}

} // namespace

TIniFile::TIniFile(QString fileName, NumberLocale locale)
    : m_fileName(std::move(fileName))
    , m_locale(locale)
{
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    Text text;
    if (!loadText(m_fileName, &text))
        return cutToBuffer(def);
    const qsizetype header = findSection(text.lines, trimBlanks(section));
    if (header < 0)
        return cutToBuffer(def);
    const QString wanted = trimBlanks(key);
    const qsizetype end = sectionEnd(text.lines, header);
    QString name;
    QByteArrayView raw;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (parseKeyLine(text.lines[i], &name, &raw) && sameName(name, wanted))
            return cleanValue(raw);
    }
    return cutToBuffer(def);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    int value = 0;
    return ParseIniInteger(ReadString(section, key), &value) ? value : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    return StrToFloatTolerant(ReadString(section, key, FormatFloatPattern(def, 2, m_locale)), m_locale);
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    Text text;
    QStringList names;
    if (!loadText(m_fileName, &text))
        return names;
    for (const Entry &entry : sectionEntries(text, trimBlanks(section)))
        names.append(entry.name);
    return names;
}

QStringList TIniFile::ReadSections() const
{
    Text text;
    QStringList names;
    if (!loadText(m_fileName, &text))
        return names;
    QSet<QString> seen;
    QString name;
    for (QByteArrayView line : text.lines) {
        if (!parseSectionLine(line, &name) || name.isEmpty())
            continue;
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        names.append(name);
    }
    return names;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    Text text;
    QStringList lines;
    if (!loadText(m_fileName, &text))
        return lines;
    for (const Entry &entry : sectionEntries(text, trimBlanks(section)))
        lines.append(entry.name + u'=' + cleanValue(entry.rawValue));
    return lines;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return !ReadSection(section).isEmpty();
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = writtenName(section);
    const QString keyName = writtenName(key);
    const QByteArray valueBytes = singleLine(value).toUtf8();

    QMutexLocker locker(&writeLock(m_fileName));
    Text text = loadForWrite(m_fileName);
    QByteArray headerLine;
    QByteArray keyLine;
    const qsizetype header = findSection(text.lines, sectionName);
    if (header < 0) {
        headerLine = newLine('[' + sectionName.toUtf8() + ']', text);
        keyLine = newLine(keyName.toUtf8() + '=' + valueBytes, text);
        text.lines.append(headerLine);
        text.lines.append(keyLine);
    } else {
        const qsizetype end = sectionEnd(text.lines, header);
        QString name;
        QByteArrayView raw;
        qsizetype existing = -1;
        qsizetype lastContent = header;
        for (qsizetype i = header + 1; i < end; ++i) {
            if (parseKeyLine(text.lines[i], &name, &raw) && sameName(name, keyName)) {
                existing = i;
                break;
            }
            if (!isBlankLine(text.lines[i]))
                lastContent = i;
        }
        if (existing >= 0) {
            // The file's spelling of the key stays; only the value changes.
            keyLine = newLine(name.toUtf8() + '=' + valueBytes, text);
            if (text.lines[existing] == keyLine)
                return;
            text.lines[existing] = keyLine;
        } else {
            keyLine = newLine(keyName.toUtf8() + '=' + valueBytes, text);
            text.lines.insert(lastContent + 1, keyLine);
        }
    }
    saveText(m_fileName, text);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    QString text = FormatFloatPattern(value, 13, m_locale);
    // The pattern gives nothing for zero, which would read back as the failure value.
    if (text.isEmpty())
        text = QStringLiteral("0");
    WriteString(section, key, text);
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    const QString sectionName = writtenName(section);
    const QString keyName = writtenName(key);

    QMutexLocker locker(&writeLock(m_fileName));
    Text text = loadForWrite(m_fileName);
    const qsizetype header = findSection(text.lines, sectionName);
    if (header < 0)
        return;
    qsizetype end = sectionEnd(text.lines, header);
    bool changed = false;
    QString name;
    QByteArrayView raw;
    for (qsizetype i = header + 1; i < end;) {
        if (parseKeyLine(text.lines[i], &name, &raw) && sameName(name, keyName)) {
            text.lines.removeAt(i);
            --end;
            changed = true;
        } else {
            ++i;
        }
    }
    if (changed)
        saveText(m_fileName, text);
}

void TIniFile::EraseSection(const QString &section)
{
    const QString sectionName = writtenName(section);

    QMutexLocker locker(&writeLock(m_fileName));
    Text text = loadForWrite(m_fileName);
    QList<QByteArrayView> kept;
    kept.reserve(text.lines.size());
    bool erasing = false;
    bool changed = false;
    QString name;
    for (QByteArrayView line : text.lines) {
        if (parseSectionLine(line, &name))
            erasing = sameName(name, sectionName);
        if (erasing)
            changed = true;
        else
            kept.append(line);
    }
    if (!changed)
        return;
    text.lines = std::move(kept);
    saveText(m_fileName, text);
}
