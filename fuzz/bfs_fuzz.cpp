// libFuzzer target: any bytes as a ".bfs" file, as enciphered text and as the plain text of a template
// file. Nothing may crash; the cipher must give every text back and a saved template file must load
// back to the same lines.
#include "storage/scriptprovider.h"
#include "storage/secure.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

const QDir &workDir()
{
    // tmpfs where there is one: every run writes files.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/skw-bfs-fuzz-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/skw-bfs-fuzz-XXXXXX"));
    static const QDir path(dir.path());
    return path;
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "fuzz file writable");
    f.write(bytes);
}

// A tampered or damaged file: read as it is.
void readRawFile(const TSecure &cipher, const QByteArray &bytes)
{
    const QString path = workDir().filePath(QStringLiteral("raw.bfs"));
    writeRaw(path, bytes);
    (void)cipher.ReadFile(path);
    TScriptProvider provider(cipher);
    provider.FileVersion = QStringLiteral("0.0.16.9");
    try {
        (void)provider.Load(path);
    } catch (const EConvertError &) {
    }
    (void)provider.GetPage(QStringLiteral("index"));
}

void cipherPromises(const TSecure &cipher, const QByteArray &bytes)
{
    const QString asLatin1 = QString::fromLatin1(bytes);
    const QByteArray decoded = TSecure::DecodeBase64Groups(asLatin1);
    const qsizetype groups = asLatin1.size() / 4;
    check(decoded.size() >= groups && decoded.size() <= groups * 3, "one to three bytes per group");
    (void)cipher.Decipher(asLatin1);
    (void)cipher.Decipher(QString::fromUtf8(bytes));

    const QString text = QString::fromUtf8(bytes);
    const QString enciphered = cipher.Encipher(text);
    check(enciphered.isEmpty() == text.isEmpty(), "empty only for empty");
    check(cipher.Decipher(enciphered) == text, "round trip");
    check(cipher.Encipher(text) == enciphered, "same text, same result");
}

// The bytes as the plain text of a template file.
void templatePromises(const TSecure &cipher, const QByteArray &bytes)
{
    const QString path = workDir().filePath(QStringLiteral("plain.bfs"));
    cipher.WriteFile(QString::fromUtf8(bytes), path);
    TScriptProvider provider(cipher);
    provider.FileVersion = QStringLiteral("0.0.16.9");
    try {
        (void)provider.Load(path);
    } catch (const EConvertError &) {
    }
    QStringList names = {QStringLiteral("identifier"), QStringLiteral("footer"), QString()};
    for (const QString &line : provider.lines()) {
        if (line.startsWith(QStringLiteral("#:")) && names.size() < 16)
            names.append(line.mid(2));
    }
    for (const QString &name : names) {
        (void)provider.GetScript(name);
        (void)provider.GetPage(name);
    }
    provider.SetScript(names.last(), QStringLiteral("replaced"));

    const QString saved = workDir().filePath(QStringLiteral("saved.bfs"));
    provider.Save(saved);
    TScriptProvider again(cipher);
    again.FileVersion = provider.FileVersion;
    try {
        (void)again.Load(saved);
    } catch (const EConvertError &) {
    }
    check(again.lines() == provider.lines(), "saved lines load back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TSecure cipher(QStringLiteral("fuzz passphrase"));
    cipherPromises(cipher, bytes);
    readRawFile(cipher, bytes);
    templatePromises(cipher, bytes);
    return 0;
}
