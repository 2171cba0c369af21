/*
 * Turns the addresses and documents a browser reports into stored character data, and answers with
 * a message to show and the address to open next. NavigationCompleted takes m_sid from the skill
 * tree address and, once a character is picked, returns that character's XML address.
 * DocumentCompleted recognises the XML document; SaveDocument writes it, hands it to the character
 * and names the next stop. m_sid ties the steps together: it names the account of a new character
 * and builds the way back to the selection page.
 */
#include "safeconnect.h"

#include "model/character.h"
#include "retrieval/accounts.h"
#include "retrieval/charsheetprocessor.h"
#include "storage/cfg.h"
#include "util/errors.h"
#include "util/strings.h"

#include <QDir>
#include <QSaveFile>

namespace {
const QString kSkillTreePath = QStringLiteral("/character/skilltree.asp");
const QString kXmlPath = QStringLiteral("/character/xml.asp");

// The integer at the start of `text`, or -1.
int leadingInteger(const QString &text)
{
    int value = -1;
    return ReadInteger(text, &value) ? value : -1;
}
} // namespace

SafeConnect::SafeConnect(TCFG &cfg, const TServerSettings &servers) : m_cfg(cfg), m_servers(servers) {}

void SafeConnect::Started()
{
    m_message = QStringLiteral("please connect");
}

QUrl SafeConnect::EveInsider()
{
    m_message = QStringLiteral("please login");
    return QUrl(SkillTreeURL(m_servers));
}

void SafeConnect::BeforeNavigation()
{
    m_message = QStringLiteral("(working)");
}

QUrl SafeConnect::NavigationCompleted(const QUrl &address)
{
    const QString text = address.toString().toLower();
    const QString sidMark = kSkillTreePath + QStringLiteral("?sid=");
    const QString characterMark = kSkillTreePath + QStringLiteral("?characterid=");
    // The mark includes "?", so sid must be the first parameter: "skilltree.asp?sid=42" sets m_sid
    // to 42, and an unreadable number sets it to -1. Nothing opens next, because the person has to
    // click a portrait.
    if (const qsizetype at = text.indexOf(sidMark); at >= 0) {
        m_message = QStringLiteral("select character (click on a portrait)");
        m_sid = leadingInteger(text.mid(at + sidMark.size()));
        return {};
    }
    if (const qsizetype at = text.indexOf(characterMark); at >= 0) {
        m_message = QStringLiteral("getting character info..");
        const int id = leadingInteger(text.mid(at + characterMark.size()));
        return QUrl(CharacterXmlURL(m_servers, id, false, m_cfg.special.source));
    }
    return {};
}

bool SafeConnect::DocumentCompleted(const QUrl &address, bool *training)
{
    const QString text = address.toString().toLower();
    // On false, `training` is left unwritten, so the caller must not rely on it.
    if (!text.contains(kXmlPath))
        return false;
    *training = text.contains(QLatin1String("&m=t"));
    m_message = *training ? QStringLiteral("saving training XML..") : QStringLiteral("saving XML..");
    return true;
}

qint32 SafeConnect::CharacterIDOf(const QString &address)
{
    static const QString kMark = QStringLiteral("&characterid=");
    const qsizetype at = address.indexOf(kMark, 0, Qt::CaseInsensitive);
    if (at < 0)
        return -1;
    const QString rest = address.mid(at + kMark.size());
    int id = 0;
    if (ReadInteger(rest, &id))
        return id;
    // Reached when the rest as a whole is no number: "77&m=t" is cut to "77". Without a further
    // "&", left(-1) keeps the whole text, so the result is -1.
    return leadingInteger(rest.left(rest.indexOf(QLatin1Char('&'))));
}

QByteArray SafeConnect::Unfold(const QByteArray &text)
{
    if (text.trimmed().startsWith('<'))
        return text;
    // The marks go first, then the blanks: "- <a>", a line break and "  <b/>" become "<a>", the
    // line break and "<b/>".
    QByteArray unfolded = text;
    unfolded.replace("- ", "");
    unfolded.replace("  ", "");
    return unfolded;
}

SafeConnect::Saved SafeConnect::SaveDocument(const QUrl &address, const QByteArray &source)
{
    Saved saved;
    const QString where = address.toString();
    const bool training = where.toLower().contains(QLatin1String("&m=t"));
    const qint32 id = CharacterIDOf(where);
    const QByteArray text = Unfold(source);
    if (!m_accounts) {
        saved.error = QStringLiteral("the accounts are not loaded, nothing was saved");
        return saved;
    }
    if (id <= 0) {
        saved.error = QStringLiteral("no character ID in %1, nothing was saved").arg(where);
        return saved;
    }
    QString name;
    try {
        const QStringList listed = TCharSheetProcessor().ListCharacters(text);
        // Cutting at the last "=" keeps a name that contains one: "A=B=77" gives "A=B". If the
        // listing throws, the name stays empty and the check below refuses the page.
        if (!listed.isEmpty())
            name = listed.first().left(listed.first().lastIndexOf(QLatin1Char('=')));
    } catch (const std::exception &) {
    }
    // An error page or a login form names no character: storing it would replace a good document.
    if (name.isEmpty()) {
        saved.error = QStringLiteral("the page names no character, nothing was saved");
        return saved;
    }

    // The name decides which character receives the text. Only an unknown name creates one, under
    // the account whose user name is m_sid in decimal, and that account is added on first use.
    TCharacter *character = m_accounts->FindCharacterByName(name);
    if (!character) {
        const QString userName = QString::number(m_sid);
        TAccount *account = m_accounts->FindAccount(userName);
        if (!account)
            account = m_accounts->AddAccount(userName, QString(), true, false);
        character = account->AddCharacter(name, id);
        character->visible = true;
    }
    const QString file = QDir(m_cfg.XMLDir()).filePath(
        (training ? QStringLiteral("%1.training.xml") : QStringLiteral("%1.xml")).arg(id));
    QDir().mkpath(m_cfg.XMLDir());
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous document
    // in place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        saved.error = QStringLiteral("unable to write XML file: %1").arg(file);
        return saved;
    }
    (training ? character->trainingFile : character->sheetFile) = file;
    (training ? character->trainingText : character->sheetText) = text;
    // Set before parsing, because the file is on disk even when ParseSheetText throws. In that
    // case both `error` and `next` are filled.
    m_stored = true;
    try {
        character->ParseSheetText(text, training);
    } catch (const std::exception &e) {
        // Stored as the site sent it; the character reads it again at the next start.
        saved.error = QString::fromUtf8(e.what());
    }
    // A plain sheet is followed by a second request for the same ID, with the flag that
    // NavigationCompleted passes as false now true. A training document ends the pair and leads
    // back to character selection.
    if (training) {
        saved.information = QStringLiteral("saved XML for character %1").arg(name);
        saved.next = QUrl(SkillTreeURL(m_servers) + QStringLiteral("?sid=%1").arg(m_sid));
    } else {
        saved.next = QUrl(CharacterXmlURL(m_servers, id, true, m_cfg.special.source));
    }
    return saved;
}
