/*
 * Reads and writes the three server addresses as plain text and derives the program's request URLs
 * from them. Loading and saving do not check the values; each helper judges its own value at the
 * time of use and falls back to the built-in default. The page URLs all start from SiteBase, so
 * one bad site value is handled in one place. Portrait and status values have their own checks.
 */
#include "storage/serversettings.h"

#include "storage/inifile.h"
#include "util/versioninfo.h"

#include <QUrl>

namespace {

constexpr char kServers[] = "servers";
// "%d" marks where PortraitURL puts the character number; PortraitFormat accepts no stored format
// without this ending.
constexpr char kPortraitTail[] = "serv.asp?s=64&c=%d";

QString section() {
    return QString::fromLatin1(kServers);
}

} // namespace

QString TServerSettings::DefaultSite() {
    return QStringLiteral("https://myeve.eve-online.com");
}

QString TServerSettings::DefaultPortrait() {
    return QStringLiteral("https://img.eve-online.com/serv.asp?s=64&c=%d");
}

QString TServerSettings::DefaultStatus() {
    return QStringLiteral("87.237.38.200");
}

TServerSettings LoadServerSettings(const TIniFile &settings) {
    TServerSettings s;
    // The freshly built struct already holds the defaults, so each member serves as the fallback
    // for its own key.
    s.site = settings.ReadString(section(), QStringLiteral("site"), s.site);
    s.portrait = settings.ReadString(section(), QStringLiteral("portrait"), s.portrait);
    s.status = settings.ReadString(section(), QStringLiteral("status"), s.status);
    return s;
}

void SaveServerSettings(TIniFile &settings, const TServerSettings &servers) {
    settings.WriteString(section(), QStringLiteral("site"), servers.site);
    settings.WriteString(section(), QStringLiteral("portrait"), servers.portrait);
    settings.WriteString(section(), QStringLiteral("status"), servers.status);
}

QString SiteBase(const TServerSettings &servers) {
    QString site = servers.site.trimmed();
    // Slashes go before the URL is parsed; otherwise a lone trailing "/" would count as a path and
    // the site would be refused.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QUrl url(site, QUrl::StrictMode);
    const bool usable = url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() &&
                        !url.hasFragment() &&
                        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    return usable ? site : TServerSettings::DefaultSite();
}

QString LoginURL(const TServerSettings &servers) {
    return SiteBase(servers) + QStringLiteral("/login.asp");
}

QString ClientIdentifier() {
    return QStringLiteral("SW") + VersionString(QStringLiteral("FileVersion")).remove(QLatin1Char('.'));
}

QString CharacterXmlURL(const TServerSettings &servers, qint32 characterID, bool training,
                        const QString &source) {
    QString url = SiteBase(servers) + QStringLiteral("/character/xml.asp?client=") + ClientIdentifier();
    if (characterID != 0)
        url += QStringLiteral("&characterID=") + QString::number(characterID);
    if (training)
        url += QStringLiteral("&m=t");
    // The source is appended as it stands, so the caller must pass text already fit for a query
    // string.
    if (!source.isEmpty())
        url += QStringLiteral("&source=") + source;
    return url;
}

QString SkillTreeURL(const TServerSettings &servers) {
    return SiteBase(servers) + QStringLiteral("/character/skilltree.asp");
}

QString MotdURL(const TServerSettings &servers) {
    return SiteBase(servers) + QStringLiteral("/motd.asp");
}

QString PortraitFormat(const TServerSettings &servers) {
    const QString format = servers.portrait.trimmed();
    // With exactly one "%" in the format, the "%d" of the tail is the only placeholder PortraitURL
    // can replace.
    const bool usable =
        format.endsWith(QLatin1String(kPortraitTail)) && format.count(QLatin1Char('%')) == 1 &&
        (format.startsWith(QLatin1String("http://")) || format.startsWith(QLatin1String("https://")));
    return usable ? format : TServerSettings::DefaultPortrait();
}

QString PortraitURL(const TServerSettings &servers, qint32 characterID) {
    QString url = PortraitFormat(servers);
    return url.replace(QStringLiteral("%d"), QString::number(characterID));
}

QString StatusHost(const TServerSettings &servers) {
    const QString status = servers.status.trimmed();
    const qsizetype colon = status.lastIndexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? status : status.left(colon);
    // A value such as ":27000" has no host, so the default status supplies one. The recursion ends
    // after one step because that default is not empty and has no colon. StatusPort still takes
    // 27000 from the same value.
    return host.isEmpty() ? StatusHost(TServerSettings{}) : host;
}

int StatusPort(const TServerSettings &servers) {
    const QString status = servers.status.trimmed();
    const qsizetype colon = status.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return TServerSettings::kDefaultStatusPort;
    bool ok = false;
    const int port = status.mid(colon + 1).toInt(&ok);
    // "host:" and "host:abc" fail the conversion, and 0 or 70000 fall outside the range; all four
    // give the default port.
    return ok && port > 0 && port <= 65535 ? port : TServerSettings::kDefaultStatusPort;
}
