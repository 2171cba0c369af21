/*
 * Reads the downloaded version and news texts, compares dotted versions and builds or checks the
 * addresses that go with them. Unreadable numbers in the downloaded texts become -1, while a
 * malformed version string throws from VersionWeight, and so from IsNewerVersion too.
 */
#include "retrieval/versioncheck.h"

#include <QStringList>
#include <QUrl>

TVersionFile TVersionFile::Parse(const QByteArray &text)
{
    TVersionFile file;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Zero is skipped too: a line that starts with "=" has no name.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        // Trimming also removes the carriage return that splitting at "\n" leaves in files with
        // CRLF line ends.
        const QString value = line.mid(eq + 1).trimmed();
        if (name == u"latestversion")
            file.latestversion = value;
        else if (name == u"description")
            file.description = value;
        else if (name == u"location")
            file.location = value;
        else if (name == u"versioninfo")
            file.versioninfo = value;
        else if (name == u"skillsversion") {
            bool ok = false;
            const int number = value.toInt(&ok);
            file.skillsversion = ok ? number : -1;
        } else if (name == u"skillsfile")
            file.skillsfile = value;
        else if (name == u"skillsinfo")
            file.skillsinfo = value;
    }
    return file;
}

qint64 VersionWeight(const QString &version)
{
    static constexpr qint64 kWeights[] = {16711680, 65280, 255, 1};
    const QString text = version.trimmed();
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        throw EVersionFormat(QStringLiteral("invalid version format: ") + version);
    qint64 weight = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // Nine digits at most keep the conversion and the sum within 64 bits. An empty part, as in
        // "1..2", is refused, as are signs and spaces inside the text.
        bool digits = !part.isEmpty() && part.size() <= 9;
        for (QChar ch : part)
            digits = digits && ch >= u'0' && ch <= u'9';
        if (!digits)
            throw EVersionFormat(QStringLiteral("invalid version format: ") + version);
        weight += part.toLongLong() * kWeights[i];
    }
    return weight;
}

bool IsNewerVersion(const QString &latest, const QString &current)
{
    return VersionWeight(current) < VersionWeight(latest);
}

int NewsVersion(const QByteArray &text)
{
    static const QByteArray kTag = "<version>";
    const qsizetype at = text.indexOf(kTag);
    if (at < 0)
        return -1;
    const qsizetype from = at + kTag.size();
    const qsizetype end = text.indexOf('<', from);
    // Without a closing "<" the length is -1, which makes mid take the rest of the text.
    const QByteArray number = text.mid(from, end < 0 ? -1 : end - from).trimmed();
    bool ok = false;
    const int value = number.toInt(&ok);
    return ok ? value : -1;
}

QString VersionQuery(const QString &fileVersion, bool atStart, const QString &source)
{
    QString query = QStringLiteral("?version=") + fileVersion;
    if (atStart)
        query += QStringLiteral("&start=true");
    // Encoding keeps an "&" or "=" in the source from being read as a further parameter; the file
    // version goes in as it is.
    if (!source.isEmpty())
        query += QStringLiteral("&source=") + QString::fromLatin1(QUrl::toPercentEncoding(source));
    return query;
}

bool IsWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so "HTTP" passes as well.
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http" || url.scheme() == u"https");
}

QString MakerHomePage(const QString &versionURL)
{
    const QUrl url(versionURL.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // User name and password are dropped too. The slash goes with the path and is therefore put
    // back.
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString() +
           QLatin1Char('/');
}
