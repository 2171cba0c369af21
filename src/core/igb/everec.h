#pragma once

#include <QString>
#include <QtGlobal>

// What the in-game browser's request headers say about its user. The server keeps one record across
// requests: a header that a request leaves out keeps the value the last request gave it.
struct TEveRec {
    static constexpr quint8 kClientIGB = 0;    // "eve-minibrowser/2.0a1"
    static constexpr quint8 kClientScript = 1; // "python-urllib/2.1"
    static constexpr quint8 kClientOther = 2;  // any other browser

    bool trusted = true;
    QString charName;
    QString solarSystemName;
    qint32 corpRole = 0;
    QString corpName;
    QString stationName;
    QString regionName;
    quint8 client = kClientOther;
    // A checked "host[:port]" form, or empty when the request's Host header was not one.
    QString host;

    // Every request starts here: only these two are not kept from the last request.
    void BeginRequest();
    // One raw header line's name and value: the name is compared lower-cased, the value is trimmed,
    // stripped of control characters and lower-cased before it is stored.
    void ApplyHeader(const QString &name, const QString &value);
    // The IGB and the script client are asked to trust the site before they get a page.
    bool NeedsTrust() const { return client != kClientOther && !trusted; }
};

// Whether `host` has the form of a Host header: a name or IPv4 address, or a bracketed IPv6 address,
// optionally followed by ":" and a port.
bool IsHostForm(const QString &host);
