#include "xmltokenizer.h"

// The amplification limit is declared only for builds with DTD support, which Debian's expat has.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <QHash>

#include <cstring>
#include <memory>

namespace {

#if XML_MAJOR_VERSION < 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION < 4)
#error "expat 2.4 or later is needed for its protection against entity expansion"
#endif

// Expanded entities may make a document at most this many times its size.
constexpr float kMaxAmplification = 100.0f;
// Below this many expanded bytes no amplification check is made (expat's default is 8 MiB).
constexpr unsigned long long kAmplificationThreshold = 1024 * 1024;
// Bounds the name cache for documents that use ever new names.
constexpr qsizetype kMaxInternedNames = 4096;

// Windows-1252 bytes 0x80-0x9F; the five unassigned ones map to the C1 controls, as Windows does.
constexpr int kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    const QByteArrayView n(name);
    if (n.compare("windows-1252", Qt::CaseInsensitive) != 0 && n.compare("cp1252", Qt::CaseInsensitive) != 0)
        return XML_STATUS_ERROR;
    for (int i = 0; i < 256; ++i)
        info->map[i] = (i >= 0x80 && i < 0xA0) ? kCp1252High[i - 0x80] : i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

class Session {
public:
    Session(XML_Parser parser, bool normalise, const TXmlTokenizer::Visitor &visitor)
        : m_parser(parser), m_normalise(normalise), m_visitor(visitor)
    {
        m_text.reserve(4096);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Session::onStart, &Session::onEnd);
        XML_SetCharacterDataHandler(parser, &Session::onText);
        XML_SetCommentHandler(parser, &Session::onComment);
        XML_SetCdataSectionHandler(parser, &Session::onCDataStart, &Session::onCDataEnd);
    }

    // After a fault: a start tag that was read whole still counts; unterminated text does not.
    void finishAfterError() { flushPending(); }

private:
    static Session *self(void *data) { return static_cast<Session *>(data); }

    static void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **atts)
    {
        Session *s = self(data);
        s->flushText();
        s->flushPending();
        TXmlToken &t = s->m_pending;
        t.kind = TXmlToken::Kind::StartTag;
        t.name = s->internedName(name);
        s->m_open.append(t.name);
        t.attributes.clear();
        for (; atts && atts[0]; atts += 2)
            t.attributes.append({QString::fromUtf8(atts[0]), QString::fromUtf8(atts[1])});
        s->m_hasPending = true;
    }

    static void XMLCALL onEnd(void *data, const XML_Char *)
    {
        Session *s = self(data);
        s->flushText();
        // expat reports only end tags that match the innermost open element.
        QString name = s->m_open.takeLast();
        // Only the pending element itself can end with nothing read since its start tag.
        if (s->m_hasPending && XML_GetCurrentByteCount(s->m_parser) == 0) {
            s->m_pending.kind = TXmlToken::Kind::EmptyTag;
            s->m_hasPending = false;
            s->m_visitor(s->m_pending);
            return;
        }
        s->flushPending();
        s->emitSimple(TXmlToken::Kind::EndTag, std::move(name), QString());
    }

    static void XMLCALL onText(void *data, const XML_Char *text, int len)
    {
        Session *s = self(data);
        s->flushPending();
        // Leading white space would be trimmed anyway: not copying it spares the indentation.
        if (s->m_normalise && !s->m_inCData && s->m_text.isEmpty()) {
            while (len > 0 && static_cast<unsigned char>(*text) <= ' ') {
                ++text;
                --len;
            }
        }
        s->m_text.append(text, len);
    }

    static void XMLCALL onComment(void *data, const XML_Char *text)
    {
        Session *s = self(data);
        s->flushText();
        s->flushPending();
        s->emitSimple(TXmlToken::Kind::Comment, QString(), QString::fromUtf8(text));
    }

    static void XMLCALL onCDataStart(void *data)
    {
        Session *s = self(data);
        s->flushText();
        s->flushPending();
        s->m_inCData = true;
    }

    static void XMLCALL onCDataEnd(void *data)
    {
        Session *s = self(data);
        s->m_inCData = false;
        s->emitSimple(TXmlToken::Kind::CData, QString(), QString::fromUtf8(s->m_text));
        s->m_text.resize(0);
    }

    // Tag names repeat throughout a document; each distinct one is decoded once.
    QString internedName(const char *name)
    {
        const QByteArray key = QByteArray::fromRawData(name, static_cast<qsizetype>(std::strlen(name)));
        const auto it = m_names.constFind(key);
        if (it != m_names.cend())
            return *it;
        QString decoded = QString::fromUtf8(key);
        if (m_names.size() < kMaxInternedNames)
            m_names.insert(QByteArray(name), decoded);
        return decoded;
    }

    void flushPending()
    {
        if (!m_hasPending)
            return;
        m_hasPending = false;
        m_visitor(m_pending);
    }

    void flushText()
    {
        if (m_inCData || m_text.isEmpty())
            return;
        QByteArrayView v(m_text);
        if (m_normalise) {
            // Trims as the stored formats always have: every byte up to the blank.
            qsizetype b = 0, e = v.size();
            while (b < e && static_cast<unsigned char>(v[b]) <= ' ')
                ++b;
            while (e > b && static_cast<unsigned char>(v[e - 1]) <= ' ')
                --e;
            v = v.sliced(b, e - b);
        }
        if (!v.isEmpty())
            emitSimple(TXmlToken::Kind::Text, QString(), QString::fromUtf8(v));
        m_text.resize(0);   // keeps the capacity
    }

    void emitSimple(TXmlToken::Kind kind, QString name, QString value)
    {
        m_token.kind = kind;
        m_token.name = std::move(name);
        m_token.value = std::move(value);
        m_visitor(m_token);
    }

    XML_Parser m_parser;
    bool m_normalise;
    const TXmlTokenizer::Visitor &m_visitor;
    TXmlToken m_pending;
    bool m_hasPending = false;
    TXmlToken m_token;
    QByteArray m_text;
    bool m_inCData = false;
    QHash<QByteArray, QString> m_names;
    QList<QString> m_open;   // names of the open elements, innermost last
};

struct ParserFree {
    void operator()(XML_Parser p) const { XML_ParserFree(p); }
};

} // namespace

bool TXmlTokenizer::parse(QByteArrayView document, const Visitor &visitor)
{
    m_error.clear();
    m_errorLine = 0;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    XML_Parser p = parser.get();
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(p, &unknownEncoding, nullptr);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(p, kMaxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(p, kAmplificationThreshold);

    Session session(p, m_normalise, visitor);
    // One call per chunk keeps the byte count within expat's int.
    constexpr qsizetype kChunk = 1 << 30;
    qsizetype offset = 0;
    do {
        const qsizetype n = std::min(kChunk, document.size() - offset);
        const bool last = offset + n == document.size();
        if (XML_Parse(p, document.data() + offset, static_cast<int>(n), last) != XML_STATUS_OK) {
            m_error = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p)));
            m_errorLine = static_cast<int>(XML_GetCurrentLineNumber(p));
            session.finishAfterError();
            return false;
        }
        offset += n;
    } while (offset < document.size());
    return true;
}

bool TXmlTokenizer::tokenize(QByteArrayView document)
{
    m_tokens.clear();
    return parse(document, [this](const TXmlToken &t) { m_tokens.append(t); });
}
