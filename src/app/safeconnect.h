#pragma once

#include "storage/serversettings.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <utility>

class TAccounts;
class TCFG;

// What the "'safe' EVE insider connect" window does with the pages its browser shows: the person logs
// in at the game's site in the browser, picks characters, and the character documents the browser
// loads are stored as an update would store them. No widget here; the window feeds it addresses and
// document texts and follows the addresses it returns.
class SafeConnect {
public:
    SafeConnect(TCFG &cfg, const TServerSettings &servers);

    // The accounts that receive the documents (null: nothing is stored).
    void setAccounts(TAccounts *accounts) { m_accounts = accounts; }

    QString message() const { return m_message; }
    int sid() const { return m_sid; }
    // True once a document was stored: the window's owner refreshes the characters on closing.
    bool stored() const { return m_stored; }
    // The flag for one opening of the window: read and cleared.
    bool takeStored() { return std::exchange(m_stored, false); }

    // The window shows its start page.
    void Started();
    // "EVE Insider": the skill tree page to open.
    QUrl EveInsider();
    void BeforeNavigation();
    // A navigation completed: the address to open next, or an empty one.
    QUrl NavigationCompleted(const QUrl &address);
    // Whether a completed document is a character document; `training` tells which kind. Sets the
    // "saving" message when it is.
    bool DocumentCompleted(const QUrl &address, bool *training);

    struct Saved {
        QString error;       // empty when stored
        QString information; // for the information dialog ("saved XML for character %s")
        QUrl next;           // where the browser goes next
    };
    // Stores the document `address` showed; `text` is its source (or the browser's rendering of it).
    Saved SaveDocument(const QUrl &address, const QByteArray &text);

    // The ID after "&characterid=" (any case), or the text up to the next "&"; -1 when neither is one.
    static qint32 CharacterIDOf(const QString &address);
    // A folded rendering of an XML document loses its "- " marks and double blanks; a source text
    // (beginning with "<") is kept as it is.
    static QByteArray Unfold(const QByteArray &text);

private:
    TCFG &m_cfg;
    const TServerSettings &m_servers;
    TAccounts *m_accounts = nullptr;
    QString m_message;
    int m_sid = -1;
    bool m_stored = false;
};
