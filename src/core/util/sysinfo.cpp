/*
 * Gathers texts about the running system for reports. The version text combines the os-release
 * file with the answers of uname, each covering for gaps in the other where it can. The theme text
 * comes from a callback kept in a global behind a mutex, so it can be installed and asked for on
 * different threads.
 */
#include "sysinfo.h"

#include <QFile>
#include <QStringList>

#include <sys/utsname.h>

#include <mutex>

namespace {

std::mutex g_themeMutex;
std::function<QString()> g_themeProvider;

QByteArray readOsRelease()
{
    // The first is the administrator's, the second the distribution's fallback.
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

// Strips quotes only when the same mark stands at both ends. Inside double quotes a backslash is
// dropped and the next character kept; inside single quotes it is ordinary text.
QString unquote(QStringView value)
{
    if (value.size() < 2 || (value.front() != u'"' && value.front() != u'\'') || value.back() != value.front())
        return value.toString();
    const bool escapes = value.front() == u'"';
    value = value.mid(1, value.size() - 2);
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (escapes && value.at(i) == u'\\' && i + 1 < value.size())
            ++i;
        result += value.at(i);
    }
    return result;
}

} // namespace

QString OsReleaseField(const QByteArray &osRelease, const QString &key)
{
    const QString text = QString::fromUtf8(osRelease);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        const qsizetype eq = trimmed.indexOf(u'=');
        // Skips comments, lines without "=" and lines with nothing before it. The first line with
        // exactly this key wins, even if its value is empty.
        if (trimmed.startsWith(u'#') || eq <= 0 || trimmed.left(eq) != key)
            continue;
        return unquote(trimmed.mid(eq + 1));
    }
    return {};
}

QString OsVersionText()
{
    struct utsname names {};
    // When uname fails, its fields aren't used; the texts below fall back to fixed or empty ones.
    const bool haveNames = uname(&names) == 0;
    auto local = [](const char *text) { return QString::fromLocal8Bit(text); };
    const QString sysname = haveNames ? local(names.sysname) : QStringLiteral("Unknown system");

    const QByteArray osRelease = readOsRelease();
    QString product = OsReleaseField(osRelease, QStringLiteral("PRETTY_NAME"));
    if (product.isEmpty())
        product = sysname;
    QString edition = OsReleaseField(osRelease, QStringLiteral("VARIANT"));
    if (edition.isEmpty() && haveNames)
        edition = sysname + u' ' + local(names.machine);
    const QString serviceLevel = haveNames ? local(names.version) : QString();
    const QString build = haveNames ? local(names.release) : QString();

    // Empty parts are kept as empty lines, so each part stays at its place.
    return QStringList{product, edition, serviceLevel, QStringLiteral("(Build ") + build + u')'}.join(u'\n');
}

void SetThemeTextProvider(std::function<QString()> provider)
{
    const std::lock_guard lock(g_themeMutex);
    g_themeProvider = std::move(provider);
}

QString ThemeText()
{
    std::function<QString()> provider;
    {
        // Held only for the copy. The provider runs unlocked, so it may call SetThemeTextProvider
        // itself without a deadlock, and replacing it meanwhile doesn't disturb the running call.
        const std::lock_guard lock(g_themeMutex);
        provider = g_themeProvider;
    }
    const QString text = provider ? provider() : QString();
    return text.isEmpty() ? QStringLiteral("no theme active") : text;
}
