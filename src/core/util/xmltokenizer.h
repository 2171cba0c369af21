#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

struct TXmlAttribute {
    QString name;
    QString value;
};

struct TXmlToken {
    enum class Kind { StartTag, EmptyTag, EndTag, Text, CData, Comment };

    Kind kind = Kind::Text;
    QString name;                      // tags only
    QList<TXmlAttribute> attributes;   // start and empty tags, in document order
    QString value;                     // text, CDATA and comment contents
};

// Streams an XML document as tokens in document order, on top of expat.
// `<a/>` comes out as one EmptyTag; contiguous character data as one Text token.
// External entities are never loaded; entity expansion is bounded by expat's amplification limit.
// The XML declaration, processing instructions and the document type are not reported.
class TXmlTokenizer {
public:
    // The token is only valid during the call; copy what must outlive it.
    using Visitor = std::function<void(const TXmlToken &)>;

    // normalise: surrounding white space of Text is trimmed and white-space-only Text dropped.
    // CDATA and comments are always passed as written.
    explicit TXmlTokenizer(bool normalise = true) : m_normalise(normalise) {}

    // Feeds the whole document; false when it is not well-formed. Tokens up to the fault have
    // been delivered by then.
    bool parse(QByteArrayView document, const Visitor &visitor);
    // The same, collecting the tokens.
    bool tokenize(QByteArrayView document);
    const QList<TXmlToken> &tokens() const { return m_tokens; }

    bool failed() const { return !m_error.isEmpty(); }
    QString errorMessage() const { return m_error; }
    int errorLine() const { return m_errorLine; }

private:
    bool m_normalise;
    QList<TXmlToken> m_tokens;
    QString m_error;
    int m_errorLine = 0;
};
