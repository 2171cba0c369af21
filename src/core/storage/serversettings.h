#pragma once

#include <QString>

class TIniFile;

// Section `servers`: where the game's web site, portrait service and status port are, so the program
// can be pointed at any compatible site. Values are kept as read; the helpers below fall back to the
// defaults for a value that is empty or unusable.
struct TServerSettings {
    QString site = DefaultSite();         // scheme, host, optional port; no path
    QString portrait = DefaultPortrait(); // ends in "serv.asp?s=64&c=%d"
    QString status = DefaultStatus();     // host or host:port

    static QString DefaultSite();
    static QString DefaultPortrait();
    static QString DefaultStatus();
    static constexpr int kDefaultStatusPort = 26000;
};

TServerSettings LoadServerSettings(const TIniFile &settings);
// Throws EFileError when the file cannot be written.
void SaveServerSettings(TIniFile &settings, const TServerSettings &servers);

// The site without a trailing "/", or the default site when the value is no http(s) address.
QString SiteBase(const TServerSettings &servers);
QString LoginURL(const TServerSettings &servers);
// "SW" and the file version without its dots (0.0.16.9 gives SW00169).
QString ClientIdentifier();
// The character XML page: the list for characterID 0, else that character's document; "&m=t" for a
// training document; "&source=" only when source is not empty.
QString CharacterXmlURL(const TServerSettings &servers, qint32 characterID, bool training,
                        const QString &source);
QString SkillTreeURL(const TServerSettings &servers);
QString MotdURL(const TServerSettings &servers);
// The portrait format as stored when it ends in "serv.asp?s=64&c=%d" and has no other "%", else the default.
QString PortraitFormat(const TServerSettings &servers);
QString PortraitURL(const TServerSettings &servers, qint32 characterID);
QString StatusHost(const TServerSettings &servers);
// The port after the last ":", 26000 when absent or not a port number.
int StatusPort(const TServerSettings &servers);
