/*
 * Turns text into RC4-enciphered Base64 and back, and reads and writes whole files in that form.
 * Encipher runs text to UTF-8, RC4 and Base64; Decipher takes the same steps backwards with its
 * own tolerant Base64 reader. ReadFile and WriteFile add the line handling and the error reports
 * around them. The default passphrase is shared by the whole process behind a mutex, while each
 * TSecure works with the copy it received at construction.
 */
#include "storage/secure.h"

#include "util/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <array>
#include <cstdint>

namespace {

// The default of settings.dat `security`/`dataFilePassphrase`; the shipped .bfs files are made with it.
QString &configuredPassphrase()
{
    // A function-local static is built at the first call, so it is ready even for objects
    // constructed during another file's static initialization. The returned reference must be used
    // with passphraseMutex held.
    static QString passphrase = QStringLiteral("Amber Otter Quilts; ten lanterns hum beneath moss 1987zq");
    return passphrase;
}

QMutex &passphraseMutex()
{
    static QMutex mutex;
    return mutex;
}

// Volatile stores so that the wipe is not dropped as a dead store at the end of a scope.
void wipe(uint8_t *bytes, std::size_t size, uint8_t fill)
{
    volatile uint8_t *p = bytes;
    for (std::size_t i = 0; i < size; ++i)
        p[i] = fill;
}

void wipe(QByteArray &bytes)
{
    // data() detaches a shared array first, so the wipe reaches the real bytes only if no other
    // QByteArray shares them.
    if (!bytes.isEmpty())
        wipe(reinterpret_cast<uint8_t *>(bytes.data()), std::size_t(bytes.size()), 0);
}

// The key-dependent permutation and the two positions in it. Each crypt call goes on where the
// last one stopped, so a new value needs a new object.
class Rc4State {
public:
    // The key must not be empty, since its length is the divisor of the modulo below; Rc4 returns
    // early in that case.
    explicit Rc4State(const QByteArray &key)
    {
        for (int i = 0; i < 256; ++i)
            m_s[std::size_t(i)] = uint8_t(i);
        uint8_t j = 0;
        const auto *k = reinterpret_cast<const uint8_t *>(key.constData());
        const auto keyLength = std::size_t(key.size());
        for (std::size_t i = 0; i < 256; ++i) {
            // The sum wraps at 256 through the cast. With key bytes 1, 2, 3 the first round gives
            // j = 0+0+1 = 1 and swaps entries 0 and 1; the second gives j = 1+0+2 = 3.
            j = uint8_t(j + m_s[i] + k[i % keyLength]);
            std::swap(m_s[i], m_s[j]);
        }
    }
    Rc4State(const Rc4State &) = delete;
    Rc4State &operator=(const Rc4State &) = delete;
    ~Rc4State()
    {
        wipe(m_s.data(), m_s.size(), 0xFF);
        m_i = m_j = 0xFF;
    }

    void crypt(uint8_t *data, std::size_t size)
    {
        for (std::size_t n = 0; n < size; ++n) {
            m_i = uint8_t(m_i + 1);
            m_j = uint8_t(m_j + m_s[m_i]);
            std::swap(m_s[m_i], m_s[m_j]);
            // The two entries can add up to 510, so the cast brings the index back into the table.
            // As the keystream is XORed in, the same routine enciphers and deciphers.
            data[n] ^= m_s[uint8_t(m_s[m_i] + m_s[m_j])];
        }
    }

private:
    std::array<uint8_t, 256> m_s{};
    uint8_t m_i = 0;
    uint8_t m_j = 0;
};

int base64Digit(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    // Padding, line breaks and foreign characters all end up here.
    return 0;
}

// Lines as the file holds them: CR LF, lone LF and lone CR all end a line; no empty last line.
QList<QByteArray> splitLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(bytes.mid(start));
    return lines;
}

} // namespace

QString TSecure::DefaultPassphrase()
{
    // The result is copied before the lock is released, so a concurrent SetDefaultPassphrase
    // cannot change it midway.
    QMutexLocker lock(&passphraseMutex());
    return configuredPassphrase();
}

void TSecure::SetDefaultPassphrase(const QString &passphrase)
{
    QMutexLocker lock(&passphraseMutex());
    // Reaches only TSecure objects created afterwards with the default; existing ones keep their
    // copy.
    configuredPassphrase() = passphrase;
}

TSecure::TSecure(QString passphrase) : m_passphrase(std::move(passphrase)) {}

QByteArray TSecure::key() const
{
    // The digest is 20 bytes whatever the passphrase length, so the empty-key branch of Rc4 is not
    // taken from Encipher or Decipher.
    return QCryptographicHash::hash(m_passphrase.toUtf8(), QCryptographicHash::Sha1);
}

QByteArray TSecure::Rc4(const QByteArray &key, const QByteArray &data)
{
    if (key.isEmpty())
        return data;
    QByteArray out = data;
    Rc4State state(key);
    state.crypt(reinterpret_cast<uint8_t *>(out.data()), std::size_t(out.size()));
    return out;
}

QByteArray TSecure::DecodeBase64Groups(const QString &text)
{
    QByteArray out;
    const qsizetype groups = text.size() / 4;
    out.reserve(groups * 3);
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype g = 0; g < groups; ++g, c += 4) {
        // Four 6-bit digits make 24 bits: "TWFu" is 19, 22, 5, 46, or 0x4D616E, which gives the
        // bytes of "Man". "TQ==" stops after its first byte, "M".
        const uint32_t bits = uint32_t(base64Digit(c[0])) << 18 | uint32_t(base64Digit(c[1])) << 12
                              | uint32_t(base64Digit(c[2])) << 6 | uint32_t(base64Digit(c[3]));
        out.append(char(bits >> 16));
        if (c[2] == u'=')
            continue;
        out.append(char(bits >> 8));
        if (c[3] == u'=')
            continue;
        out.append(char(bits));
    }
    return out;
}

QString TSecure::Encipher(const QString &plain) const
{
    if (plain.isEmpty())
        return {};
    QByteArray k = key();
    QByteArray bytes = Rc4(k, plain.toUtf8());
    wipe(k);
    const QString result = QString::fromLatin1(bytes.toBase64());
    wipe(bytes);
    return result;
}

QString TSecure::Decipher(const QString &enciphered) const
{
    if (enciphered.isEmpty())
        return {};
    QByteArray k = key();
    QByteArray bytes = Rc4(k, DecodeBase64Groups(enciphered));
    wipe(k);
    const QString result = QString::fromUtf8(bytes);
    wipe(bytes);
    return result;
}

QString TSecure::ReadFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("unable to read file ") + path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so the error state must be asked separately or
    // a truncated file would pass as complete.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("unable to read file ") + path + QStringLiteral(": ") + file.errorString());
    // Each line gets its CR LF back: the break after the Base64 line then falls into an ignored short
    // group, while a break inside the Base64 shifts the grouping (such a file must not decode).
    QByteArray joined;
    joined.reserve(bytes.size() + 2);
    for (const QByteArray &line : splitLines(bytes))
        joined += line + "\r\n";
    // Latin-1 maps each byte to one character, which keeps every position in the four-character
    // grouping.
    return Decipher(QString::fromLatin1(joined));
}

QByteArray TSecure::FileBytes(const QString &plain) const
{
    const QString line = Encipher(plain);
    return line.isEmpty() ? QByteArray() : line.toLatin1() + "\r\n";
}

void TSecure::WriteFile(const QString &plain, const QString &path) const
{
    const QByteArray bytes = FileBytes(plain);
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write counts as a failure, so the incomplete temporary file is dropped and the
    // target stays as it was.
    if (ok && !bytes.isEmpty())
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok)
        throw EFileError(QStringLiteral("unable to write file ") + path + QStringLiteral(": ") + file.errorString());
}
