#include "inifile.h"

#include "util/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <atomic>

#include <sys/stat.h>

namespace {

// The Windows functions read a value into a 2048-character buffer and the key names of a section
// into a 16384-byte one; callers depend on what comes back, so the limits are kept.
constexpr qsizetype kValueBufferChars = 2048;
constexpr qsizetype kNamesBufferBytes = 16384;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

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

QString folded(const QString &name)
{
    return name.toCaseFolded();
}

// Lines keep a CR of their own, so lines nobody writes come back byte for byte in any mix of line ends.
struct Section {
    QByteArray header; // empty for the lines before the first section
    QString name;
    QList<QByteArray> lines;
    // Folded key name -> index of its first line; built on first use.
    QHash<QString, qsizetype> keys;
    bool indexed = false;

    void index()
    {
        if (indexed)
            return;
        keys.clear();
        QString name;
        QByteArrayView raw;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (parseKeyLine(lines[i], &name, &raw))
                if (const QString k = folded(name); !keys.contains(k))
                    keys.insert(k, i);
        }
        indexed = true;
    }

    qsizetype find(const QString &key)
    {
        index();
        return keys.value(folded(key), -1);
    }

    void insert(qsizetype at, const QString &key, const QByteArray &line)
    {
        lines.insert(at, line);
        if (!indexed)
            return;
        if (at < lines.size() - 1) {
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                if (it.value() >= at)
                    ++it.value();
            }
        }
        keys.insert(folded(key), at);
    }
};

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileIdentity &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileIdentity identityOf(const QByteArray &path, bool *isFolder)
{
    FileIdentity id;
    struct stat st {};
    *isFolder = false;
    if (::stat(path.constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    *isFolder = S_ISDIR(st.st_mode);
    return id;
}

} // namespace

class TIniDocument {
public:
    explicit TIniDocument(QString path) : m_path(std::move(path)), m_localPath(QFile::encodeName(m_path)) {}

    QMutex mutex;
    std::atomic<bool> pending{false};
    int depth = 0;

    // Caller holds the mutex.
    void refresh()
    {
        if (depth > 0)
            return;
        bool isFolder = false;
        const FileIdentity now = identityOf(m_localPath, &isFolder);
        if (m_loaded && now == m_identity)
            return;
        // Our own unsaved changes win over whatever replaced the file meanwhile.
        if (m_loaded && pending)
            return;
        load(now, isFolder);
    }

    // Caller holds the mutex.
    void requireReadable() const
    {
        // Writing over a file we could not read would throw away everything else in it.
        if (m_unreadable)
            throw EFileError(QStringLiteral("cannot read the file \"%1\"").arg(m_path));
    }

    Section *section(const QString &name)
    {
        const qsizetype i = m_sectionIndex.value(folded(name), -1);
        return i < 0 ? nullptr : &m_sections[i];
    }

    Section &appendSection(const QString &name)
    {
        Section s;
        s.header = newLine('[' + name.toUtf8() + ']');
        s.name = name;
        s.indexed = true;
        m_sections.append(std::move(s));
        m_sectionIndex.insert(folded(name), m_sections.size() - 1);
        return m_sections.last();
    }

    // Removes every section of that name; false when there was none.
    bool eraseSections(const QString &name)
    {
        const QString key = folded(name);
        if (!m_sectionIndex.contains(key))
            return false;
        m_sections.removeIf([&](const Section &s) { return !s.header.isEmpty() && folded(s.name) == key; });
        rebuildSectionIndex();
        return true;
    }

    QStringList sectionNames() const
    {
        QStringList names;
        QSet<QString> seen;
        for (const Section &s : m_sections) {
            if (s.header.isEmpty() || s.name.isEmpty() || seen.contains(folded(s.name)))
                continue;
            seen.insert(folded(s.name));
            names.append(s.name);
        }
        return names;
    }

    // A line this program writes, in the file's own line-end style.
    QByteArray newLine(const QByteArray &content) const { return m_crlf ? content + '\r' : content; }

    // Caller holds the mutex. Throws EFileError; the changes stay pending then.
    void commit()
    {
        if (!pending)
            return;
        QByteArray bytes;
        qsizetype size = m_bom ? 3 : 0;
        for (const Section &s : m_sections) {
            size += s.header.isEmpty() ? 0 : s.header.size() + 1;
            for (const QByteArray &line : s.lines)
                size += line.size() + 1;
        }
        bytes.reserve(size);
        if (m_bom)
            bytes += kUtf8Bom;
        for (const Section &s : m_sections) {
            if (!s.header.isEmpty()) {
                bytes += s.header;
                bytes += '\n';
            }
            for (const QByteArray &line : s.lines) {
                bytes += line;
                bytes += '\n';
            }
        }
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw EFileError(QStringLiteral("cannot write the file \"%1\": %2").arg(m_path, file.errorString()));
        // Unbuffered and checked here: Qt 6.4 takes a short write (full disk) for success and would
        // commit the cut file.
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            throw EFileError(QStringLiteral("cannot write the file \"%1\": the disk may be full").arg(m_path));
        }
        if (!file.commit())
            throw EFileError(QStringLiteral("cannot write the file \"%1\": %2").arg(m_path, file.errorString()));
        pending = false;
        bool isFolder = false;
        m_identity = identityOf(m_localPath, &isFolder);
    }

    const QList<Section> &sections() const { return m_sections; }

private:
    void load(const FileIdentity &identity, bool isFolder)
    {
        m_sections.clear();
        m_sectionIndex.clear();
        m_sections.append(Section{});
        m_bom = m_crlf = m_unreadable = false;
        m_identity = identity;
        m_loaded = true;
        if (!identity.exists)
            return;
        QFile file(m_path);
        QByteArray data;
        if (isFolder || !file.open(QIODevice::ReadOnly) || (data = file.readAll(), file.error() != QFileDevice::NoError)) {
            m_unreadable = true;
            return;
        }
        parse(data);
    }

    void parse(const QByteArray &data)
    {
        QByteArrayView view(data);
        if (view.startsWith(kUtf8Bom)) {
            m_bom = true;
            view = view.sliced(3);
        }
        const qsizetype firstEnd = view.indexOf('\n');
        m_crlf = firstEnd > 0 && view[firstEnd - 1] == '\r';
        qsizetype start = 0;
        QString name;
        while (start < view.size()) {
            const qsizetype nl = view.indexOf('\n', start);
            const qsizetype end = nl < 0 ? view.size() : nl;
            const QByteArrayView line = view.sliced(start, end - start);
            if (parseSectionLine(line, &name)) {
                Section s;
                s.header = line.toByteArray();
                s.name = name;
                m_sections.append(std::move(s));
            } else {
                m_sections.last().lines.append(line.toByteArray());
            }
            if (nl < 0)
                break;
            start = nl + 1;
        }
        rebuildSectionIndex();
    }

    void rebuildSectionIndex()
    {
        m_sectionIndex.clear();
        for (qsizetype i = 1; i < m_sections.size(); ++i)
            if (const QString k = folded(m_sections[i].name); !m_sectionIndex.contains(k))
                m_sectionIndex.insert(k, i);
    }

    const QString m_path;
    const QByteArray m_localPath;
    // [0] holds the lines before the first section header.
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> first section of that name
    FileIdentity m_identity;
    bool m_loaded = false;
    bool m_unreadable = false;
    bool m_bom = false;
    bool m_crlf = false;
};

namespace {

// One document per file for the whole process. Documents nobody holds any more are dropped when the
// table grows, unless they hold changes not yet written.
std::shared_ptr<TIniDocument> documentFor(const QString &fileName)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<TIniDocument>> documents;
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QMutexLocker locker(&mutex);
    if (auto it = documents.constFind(path); it != documents.cend())
        return it.value();
    if (documents.size() >= 16) {
        documents.removeIf([](const auto &entry) { return entry.value().use_count() == 1 && !entry.value()->pending; });
    }
    auto document = std::make_shared<TIniDocument>(path);
    documents.insert(path, document);
    return document;
}

struct Entry {
    QString name;
    QByteArrayView rawValue;
};

// The section's keys in file order, each name once (its first value), cut to the names buffer.
QList<Entry> sectionEntries(const Section &section)
{
    QList<Entry> entries;
    QSet<QString> seen;
    qsizetype used = 0;
    Entry entry;
    for (const QByteArray &line : section.lines) {
        if (!parseKeyLine(line, &entry.name, &entry.rawValue))
            continue;
        const QString key = folded(entry.name);
        if (seen.contains(key))
            continue;
        // The buffer also ends in one extra zero byte after the last name.
        const qsizetype cost = entry.name.toUtf8().size() + 1;
        if (used + cost > kNamesBufferBytes - 1)
            break;
        used += cost;
        seen.insert(key);
        entries.append(entry);
    }
    return entries;
}

} // namespace

TIniFile::TIniFile(QString fileName, NumberLocale locale)
    : m_fileName(std::move(fileName))
    , m_locale(locale)
    , m_doc(documentFor(m_fileName))
{
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    Section *s = m_doc->section(trimBlanks(section));
    if (!s)
        return cutToBuffer(def);
    const qsizetype line = s->find(trimBlanks(key));
    if (line < 0)
        return cutToBuffer(def);
    QString name;
    QByteArrayView raw;
    parseKeyLine(s->lines[line], &name, &raw);
    return cleanValue(raw);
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
    QStringList names;
    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    if (const Section *s = m_doc->section(trimBlanks(section))) {
        for (const Entry &entry : sectionEntries(*s))
            names.append(entry.name);
    }
    return names;
}

QStringList TIniFile::ReadSections() const
{
    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    return m_doc->sectionNames();
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    QStringList lines;
    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    if (const Section *s = m_doc->section(trimBlanks(section))) {
        for (const Entry &entry : sectionEntries(*s))
            lines.append(entry.name + u'=' + cleanValue(entry.rawValue));
    }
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

    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    m_doc->requireReadable();
    Section *s = m_doc->section(sectionName);
    if (!s) {
        Section &created = m_doc->appendSection(sectionName);
        created.insert(0, keyName, m_doc->newLine(keyName.toUtf8() + '=' + valueBytes));
    } else if (const qsizetype existing = s->find(keyName); existing >= 0) {
        // The file's spelling of the key stays; only the value changes.
        QString name;
        QByteArrayView raw;
        parseKeyLine(s->lines[existing], &name, &raw);
        const QByteArray line = m_doc->newLine(name.toUtf8() + '=' + valueBytes);
        if (s->lines[existing] == line)
            return;
        s->lines[existing] = line;
    } else {
        // After the section's last line that is not blank.
        qsizetype at = s->lines.size();
        while (at > 0 && isBlankLine(s->lines[at - 1]))
            --at;
        s->insert(at, keyName, m_doc->newLine(keyName.toUtf8() + '=' + valueBytes));
    }
    m_doc->pending = true;
    if (m_doc->depth == 0)
        m_doc->commit();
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
    const QString wanted = folded(writtenName(key));

    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    m_doc->requireReadable();
    Section *s = m_doc->section(writtenName(section));
    if (!s)
        return;
    QString name;
    QByteArrayView raw;
    const qsizetype removed = s->lines.removeIf(
        [&](const QByteArray &line) { return parseKeyLine(line, &name, &raw) && folded(name) == wanted; });
    if (removed == 0)
        return;
    s->indexed = false;
    m_doc->pending = true;
    if (m_doc->depth == 0)
        m_doc->commit();
}

void TIniFile::EraseSection(const QString &section)
{
    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    m_doc->requireReadable();
    if (!m_doc->eraseSections(writtenName(section)))
        return;
    m_doc->pending = true;
    if (m_doc->depth == 0)
        m_doc->commit();
}

void TIniFile::BeginUpdate()
{
    QMutexLocker locker(&m_doc->mutex);
    m_doc->refresh();
    ++m_doc->depth;
}

void TIniFile::EndUpdate()
{
    QMutexLocker locker(&m_doc->mutex);
    if (m_doc->depth > 0 && --m_doc->depth == 0)
        m_doc->commit();
}

TIniUpdate::TIniUpdate(TIniFile ini) : m_ini(std::move(ini))
{
    m_ini.BeginUpdate();
}

TIniUpdate::~TIniUpdate()
{
    if (!m_open)
        return;
    try {
        m_ini.EndUpdate();
    } catch (const EFileError &) {
        // Stays pending: the next commit of this file writes it.
    }
}

void TIniUpdate::Commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_ini.EndUpdate();
}
