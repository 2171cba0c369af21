/*
 * Turns request headers into the fields of the kept record: BeginRequest resets what must not
 * carry over, then ApplyHeader takes the header lines one by one, cleans each value and stores
 * those it knows, with IsHostForm deciding whether a host is kept.
 */
#include "igb/everec.h"

#include "util/strings.h"

#include <QRegularExpression>

namespace {
QString cleanValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out.append(c);
    return out.trimmed().toLower();
}
} // namespace

bool IsHostForm(const QString &host)
{
    // A name starts with a letter or digit and has at most 253 characters, with no slashes, quotes
    // or blanks; "host-1:8080" fits.
    static const QRegularExpression form(
        QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9.-]{0,252})|\\[[0-9A-Fa-f:.]{2,45}\\])(?::[0-9]{1,5})?$"));
    return form.match(host).hasMatch();
}

void TEveRec::BeginRequest()
{
    // Starts as true, so a client that sends no eve.trusted header is not asked for trust.
    trusted = true;
    client = kClientOther;
}

void TEveRec::ApplyHeader(const QString &name, const QString &value)
{
    const QString key = name.trimmed().toLower();
    const QString v = cleanValue(value);
    if (key == QLatin1String("eve.trusted")) {
        trusted = v == QLatin1String("yes");
    } else if (key == QLatin1String("eve.charname")) {
        charName = v;
    } else if (key == QLatin1String("eve.solarsystemname")) {
        solarSystemName = v;
    } else if (key == QLatin1String("eve.corprole")) {
        int role = 0;
        // Text that is not an integer is stored as -1.
        corpRole = ReadInteger(v, &role) ? role : -1;
    } else if (key == QLatin1String("eve.corpname")) {
        corpName = v;
    } else if (key == QLatin1String("eve.stationname")) {
        stationName = v;
    } else if (key == QLatin1String("eve.regionname")) {
        regionName = v;
    } else if (key == QLatin1String("user-agent")) {
        if (v == QLatin1String("eve-minibrowser/2.0a1"))
            client = kClientIGB;
        else if (v == QLatin1String("python-urllib/2.1"))
            client = kClientScript;
        else
            client = kClientOther;
    } else if (key == QLatin1String("host")) {
        // Goes back into links and the trust header: anything but a host form is dropped.
        host = IsHostForm(v) ? v : QString();
    }
}
