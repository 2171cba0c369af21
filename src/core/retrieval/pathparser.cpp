/*
 * Turns an XML document into a flat list of "path=value" lines, edits that list, and writes it
 * back as ISO-8859-1 XML. CollectNodes streams tokens through a collector that hands out nodes,
 * AddNode makes one line of each node, and AddEndMarkers closes the list once the last node is in.
 * The edits search and change m_lines as plain text, so they depend on the exact form and escaping
 * that AddNode writes. BuildXML keeps no tree: it recovers the nesting by comparing each line's
 * path with the elements still open, which makes the order of lines significant.
 */
#include "pathparser.h"

#include "util/errors.h"
#include "util/usermessage.h"
#include "util/xmltokenizer.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

// Used to build the lines of added skills and of skill values. FindSkillBlock does not use it; it
// recognises a skill by its typeName attribute and by "\skill\" in the line.
const QString kSkillPath = QStringLiteral("charactersheet\\characters\\character\\skills\\skillGroup\\skill");
const QString kTypeNameQuote = QStringLiteral("typeName=\"");

// Every node repeats its full path, so a deep document costs its depth times its size. The paths
// collected may add up to this many times the document's size (plus a floor for small documents)
// before collection stops.
constexpr qsizetype kPathBudgetFactor = 16;
// Equals 16 times 65,536, so documents below 65,536 bytes get this floor and larger ones the
// factor. Both are compared with counts of characters.
constexpr qsizetype kPathBudgetFloor = 1 << 20;

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The tokenizer trims; inner runs of white space are made one blank here.
QString collapseSpaces(const QString &text)
{
    // Copying is needed only for white space other than a blank, or for a blank followed by more
    // white space; other text is returned as it came.
    bool needed = false;
    for (qsizetype i = 0; i < text.size() && !needed; ++i) {
        const QChar c = text[i];
        needed = (c != u' ' && isXmlSpace(c)) || (c == u' ' && i + 1 < text.size() && isXmlSpace(text[i + 1]));
    }
    if (!needed)
        return text;
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isXmlSpace(c)) {
            if (!inRun)
                out += u' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

// Text in its written form; see the class comment. Line breaks are escaped too, so that a value
// never splits a line of the list.
QString escaped(const QString &text, bool leaf)
{
    // These characters are replaced on entry to the list, and BuildXML copies the references
    // through unchanged, so a value must pass through here exactly once.
    const auto special = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'\t' || c == u'\n' || c == u'\r';
    };
    // BuildXML takes a value that starts with "[" for an attribute list. A leaf text "[x]" is
    // therefore stored as "&#91;x]"; a bracket further on, or inside an attribute, needs no
    // change.
    const bool bracket = leaf && text.startsWith(u'[');
    if (!bracket && std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += u"&amp;"; break;
        case '<': out += u"&lt;"; break;
        case '>': out += u"&gt;"; break;
        case '"': out += u"&quot;"; break;
        case '\'': out += u"&apos;"; break;
        case '\t': out += u"&#9;"; break;
        case '\n': out += u"&#10;"; break;
        case '\r': out += u"&#13;"; break;
        case '[':
            if (i == 0 && bracket) {
                out += u"&#91;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
    return out;
}

// The name of a line (text before its first "=") equals `key`, with or without a trailing backslash.
bool nameIs(QStringView line, QStringView key)
{
    // Values may hold "=" themselves, so only the first one separates. A line without "=" is an
    // end marker and has no name.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    QStringView name = line.first(eq);
    if (name.endsWith(u'\\'))
        name.chop(1);
    return name == key;
}

// The result is a view into the caller's text and must not outlive it. At most one backslash is
// dropped, matching what nameIs does to the line.
QStringView withoutTrailingBackslash(QStringView key)
{
    return key.endsWith(u'\\') ? key.chopped(1) : key;
}

// Follows the open elements and passes each attribute list, text and comment to the visitor with
// its path. The visitor is held by reference and must outlive the collector. The node passed is
// one reused object, so a visitor that wants to keep it has to copy it.
class NodeCollector {
public:
    NodeCollector(const TPathParser::NodeVisitor &visit, qsizetype budget) : m_visit(visit), m_budget(budget)
    {
        // Index 0 is the empty path and stays at the bottom of m_open, so m_open.back() is valid
        // even outside the root element.
        m_paths.push_back({});
        m_open.push_back(0);
    }

    bool overflowed() const { return m_overflow; }

    void take(const TXmlToken &t)
    {
        // Once the budget is spent, descend no longer pushes, so m_open would stop matching the
        // document; later tokens are therefore ignored altogether.
        if (m_overflow)
            return;
        using Kind = TXmlToken::Kind;
        switch (t.kind) {
        case Kind::StartTag:
        case Kind::EmptyTag:
            m_lastName = t.name;
            // Attributes are passed before descending, so the node carries the parent's path and
            // the element's own name separately: for c inside a\b the path is "a\b\" and the name
            // "c". An element with neither attributes nor content yields no node.
            if (!t.attributes.isEmpty()) {
                QStringList attributes;
                attributes.reserve(t.attributes.size());
                for (const TXmlAttribute &a : t.attributes)
                    attributes.append(a.name + u'=' + a.value);
                pass(false, QString(), std::move(attributes));
            }
            if (t.kind == Kind::StartTag)
                descend(t.name);
            break;
        case Kind::EndTag:
            m_lastName = t.name;
            // The entry for the empty path is never popped.
            if (m_open.size() > 1)
                m_open.pop_back();
            break;
        case Kind::Text:
            pass(false, collapseSpaces(t.value), {});
            break;
        case Kind::CData:
            pass(false, t.value, {});
            break;
        case Kind::Comment:
            pass(true, t.value.trimmed(), {});
            break;
        }
    }

private:
    // Each distinct path is built once and shared by every node under it.
    void descend(const QString &name)
    {
        // Paths are identified by the parent's index and the name. A thousand sibling "row"
        // elements thus share one stored path, and only the first is charged for it here.
        const qsizetype parent = m_open.back();
        const auto found = m_children.constFind({parent, name});
        if (found != m_children.cend()) {
            m_open.push_back(*found);
            return;
        }
        QString path = m_paths[parent] + name + u'\\';
        if (!spend(path.size()))
            return;
        m_paths.push_back(std::move(path));
        const qsizetype child = qsizetype(m_paths.size()) - 1;
        m_children.insert({parent, name}, child);
        m_open.push_back(child);
    }

    void pass(bool comment, QString value, QStringList attributes)
    {
        // The path is charged again for each node, since a visitor that stores nodes as lines
        // repeats it every time.
        const QString &path = m_paths[m_open.back()];
        if (!spend(path.size() + value.size()))
            return;
        m_node.value = std::move(value);
        m_node.path = path;
        m_node.name = m_lastName;
        m_node.attributes = std::move(attributes);
        // Comments go out under the fixed key "comment", while the node still tells the path of
        // the enclosing element.
        m_visit(comment ? m_commentKey : path, m_node);
    }

    bool spend(qsizetype size)
    {
        // The budget only falls, so an overflow once set stays set.
        m_budget -= size;
        m_overflow = m_budget < 0;
        return !m_overflow;
    }

    const TPathParser::NodeVisitor &m_visit;
    qsizetype m_budget;
    bool m_overflow = false;
    std::vector<QString> m_paths;   // [0] is the empty path above the root
    QHash<std::pair<qsizetype, QString>, qsizetype> m_children;
    std::vector<qsizetype> m_open;   // path of each open element, outermost first
    QString m_lastName;              // end tags count as read too
    const QString m_commentKey = QStringLiteral("comment");
    TElementNode m_node;
};

// Appends ISO-8859-1 output. Characters beyond it become character references in values and "_" in
// names (a reference is not allowed there); characters XML forbids become "?".
class Latin1Writer {
public:
    explicit Latin1Writer(QByteArray &out) : m_out(out) {}

    // One step is two blanks.
    void indent(qsizetype steps) { m_out.append(2 * steps, ' '); }
    void raw(const char *text) { m_out.append(text); }
    void name(QStringView text)
    {
        for (const QChar c : text)
            m_out.append(c.unicode() <= 0xFF ? char(c.unicode()) : '_');
    }
    void value(QStringView text)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            i = valueChar(text, i);
    }
    // ` a="1" b="2"`: names outside the quotes, values inside.
    void attributes(QStringView text)
    {
        // A quotation mark inside a value is already "&quot;", so each plain one opens or closes a
        // value. The blanks and "=" between values pass through name() unchanged.
        bool quoted = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'"') {
                quoted = !quoted;
                m_out.append('"');
            } else if (quoted) {
                i = valueChar(text, i);
            } else {
                name(text.sliced(i, 1));
            }
        }
    }
    void endLine() { m_out.append("\r\n"); }

private:
    // Returns the index of the last code unit used, so that the caller's loop steps over the
    // second half of a surrogate pair. U+20AC becomes "&#8364;"; the pair for U+1F600 becomes
    // "&#128512;" and returns i + 1; an unpaired half becomes "?".
    qsizetype valueChar(QStringView text, qsizetype i)
    {
        const char16_t u = text[i].unicode();
        if (u <= 0xFF) {
            const bool forbidden = u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r';
            m_out.append(forbidden ? '?' : char(u));
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            reference(QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            return i + 1;
        } else if (QChar::isSurrogate(u) || u >= 0xFFFE) {
            m_out.append('?');
        } else {
            reference(u);
        }
        return i;
    }
    void reference(char32_t code)
    {
        m_out.append("&#");
        m_out.append(QByteArray::number(quint32(code)));
        m_out.append(';');
    }

    QByteArray &m_out;
};

// A line of the list as the writer reads it.
struct WrittenLine {
    // An index rather than a pointer, because the vector of components may still reallocate while
    // the lines are being gathered.
    qsizetype firstComponent;
    qsizetype componentCount;
    QStringView value;
    bool attributeLine;
};

} // namespace

// Nodes reach the visitor while parsing goes on, so a false result can follow nodes already
// delivered. An exhausted budget is reported ahead of a syntax error and without a line number.
bool TPathParser::CollectNodes(QByteArrayView document, const NodeVisitor &visit, QString *error)
{
    NodeCollector collector(visit, std::max(kPathBudgetFloor, kPathBudgetFactor * document.size()));
    TXmlTokenizer tokenizer(true);
    const bool ok = tokenizer.parse(document, [&collector](const TXmlToken &t) { collector.take(t); });
    if (error) {
        *error = collector.overflowed() ? QStringLiteral("document nested too deeply") : tokenizer.errorMessage();
        if (!ok && !collector.overflowed())
            *error += QStringLiteral(" (line %1)").arg(tokenizer.errorLine());
    }
    return ok && !collector.overflowed();
}

// Appends to `nodes` without clearing it; after a failure the nodes read up to then are still in
// it.
bool TPathParser::CollectNodes(QByteArrayView document, TNodeList &nodes, QString *error)
{
    return CollectNodes(
        document, [&nodes](const QString &key, const TElementNode &node) { nodes.push_back({key, node}); }, error);
}

void TPathParser::Clear()
{
    m_lines.clear();
    m_lastPath.clear();
}

void TPathParser::AddNode(const TElementNode &node)
{
    QString line;
    // A text node becomes "a\b\c\=text". With attributes the name is added to the parent's path,
    // giving "a\b\c\=[ x="1" y="2"]"; the blank before each attribute later separates it from the
    // tag's name.
    if (node.attributes.isEmpty()) {
        line = node.path + u'=' + escaped(node.value, true);
    } else {
        line = node.path + node.name + u"\\=[";
        for (const QString &attribute : node.attributes) {
            const qsizetype eq = attribute.indexOf(u'=');
            line += u' ';
            line += eq < 0 ? attribute : attribute.first(eq);
            line += u"=\"";
            line += eq < 0 ? QString() : escaped(attribute.sliced(eq + 1), false);
            line += u'"';
        }
        line += u']';
    }
    m_lines.append(std::move(line));
    m_lastPath = node.path;
}

void TPathParser::AddEndMarkers()
{
    // After a last path of "a\b\" this appends "a\b\" and "a\". The markers have no "=", so
    // BuildXML passes over them, but SetValue uses them to find where an element ends. Call it
    // after the last AddNode, since it knows only that node's path.
    for (qsizetype i = m_lastPath.size() - 1; i >= 0; --i) {
        if (m_lastPath[i] == u'\\')
            m_lines.append(m_lastPath.first(i + 1));
    }
}

// Returns the half-open range from the line with the skill's attributes to the first later line
// that names another skill or lies outside a skill. That closing line has to exist for the block
// to count as found. The name is escaped as AddNode does it, so "A's" is looked up as "A&apos;s".
TPathParser::SkillBlock TPathParser::FindSkillBlock(const QString &skillName) const
{
    // The closing quote makes the whole value match, not a prefix of it.
    const QString needle = kTypeNameQuote + escaped(skillName, false) + u'"';
    qsizetype start = -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        if (line.contains(needle)) {
            start = i;
        } else if (start >= 0 && (line.contains(kTypeNameQuote) || !line.contains(u"\\skill\\"))) {
            return {true, start, i};
        }
    }
    return {};
}

bool TPathParser::DeleteSkill(const QString &skillName)
{
    const SkillBlock block = FindSkillBlock(skillName);
    if (!block.found)
        return false;
    m_lines.remove(block.start, block.end - block.start);
    return true;
}

// Refuses a skill that is already listed. The new line goes directly in front of the Application
// line, which then also ends the new skill's block for FindSkillBlock.
bool TPathParser::AddSkill(const QString &skillName, int typeID)
{
    if (FindSkillBlock(skillName).found)
        return false;
    qsizetype at = -1;
    for (const QStringView key : {u"charactersheet\\characters\\characterManager\\Application",
                                  u"charactersheet\\characterManager\\Application"}) {
        // The whole list is searched for the first path before the second is tried, so the first
        // wins wherever it stands.
        for (qsizetype i = 0; i < m_lines.size() && at < 0; ++i) {
            if (nameIs(m_lines[i], key))
                at = i;
        }
        if (at >= 0)
            break;
    }
    if (at < 0) {
        ShowUserMessage(QStringLiteral("oops: can't find proper end of file!"));
        return false;
    }
    // Both arguments are filled in by one call, so a "%1" within the skill's name stays as it is.
    m_lines.insert(at, kSkillPath + QStringLiteral("\\=[ typeID=\"%1\" typeName=\"%2\"]")
                                        .arg(QString::number(typeID), escaped(skillName, false)));
    return true;
}

bool TPathParser::SetSkillValue(const QString &skillName, const QString &elementName, const QString &value)
{
    const SkillBlock block = FindSkillBlock(skillName);
    if (!block.found)
        return false;
    const QString key = kSkillPath + u'\\' + elementName;
    const QString line = key + u'=' + escaped(value, true);
    for (qsizetype i = block.start; i < block.end; ++i) {
        // The new line has no backslash before "=", unlike a loaded one. nameIs accepts both forms
        // and BuildXML skips the empty part, so they mean the same.
        if (nameIs(m_lines[i], key)) {
            m_lines[i] = line;
            return true;
        }
    }
    // A missing element goes right behind the attribute line. Of two elements added one after the
    // other, the later one therefore comes first.
    for (qsizetype i = block.start; i < block.end; ++i) {
        if (m_lines[i].contains(u"typeName=")) {
            m_lines.insert(i + 1, line);
            return true;
        }
    }
    return false;
}

// Replaces the first line with this path, or adds one; where siblings share the path, the others
// keep their values. `path` is given without a trailing backslash.
bool TPathParser::SetValue(const QString &path, const QString &elementName, const QString &value)
{
    QString p = path;
    // A path starting with a backslash is relative to the root, whose name is taken from the first
    // line: "\characters" becomes "charactersheet\characters" if that line starts with
    // "charactersheet\".
    if (p.startsWith(u'\\') && !m_lines.isEmpty()) {
        const qsizetype slash = m_lines.first().indexOf(u'\\');
        p.prepend(slash < 0 ? QString() : m_lines.first().first(slash));
    }
    const QString key = p + u'\\' + elementName;
    const QString line = key + u'=' + escaped(value, true);
    for (QString &existing : m_lines) {
        if (nameIs(existing, key)) {
            existing = line;
            return true;
        }
    }
    // In front of the line before the last one naming the nearest ancestor: in a loaded document,
    // among the end markers, so that successive calls keep their order.
    for (qsizetype slash = p.lastIndexOf(u'\\'); slash >= 0; slash = slash > 0 ? p.lastIndexOf(u'\\', slash - 1) : -1) {
        // The search begins at the parent of `p`, not at `p` itself. For "a\b\c" the prefixes are
        // "a\b\" and then "a\".
        const QStringView prefix = QStringView(p).first(slash + 1);
        for (qsizetype f = m_lines.size() - 1; f >= 0; --f) {
            if (m_lines[f] == prefix || nameIs(m_lines[f], withoutTrailingBackslash(prefix))) {
                m_lines.insert(std::max<qsizetype>(0, f - 1), line);
                return true;
            }
        }
    }
    return false;
}

QByteArray TPathParser::BuildXML(const QString &debugDir) const
{
    if (!debugDir.isEmpty()) {
        try {
            SaveToFile(QDir(debugDir).filePath(QStringLiteral("test%1.txt").arg(QRandomGenerator::global()->bounded(999))));
        } catch (const EFileError &) {
            // A debugging aid only: the rebuild goes on without it.
        }
    }

    // Holds views into m_lines, as do the written lines and the stack below; the list must stay
    // unchanged until the output is finished.
    std::vector<QStringView> components;
    std::vector<WrittenLine> lines;
    lines.reserve(m_lines.size());
    for (const QString &text : m_lines) {
        const qsizetype eq = text.indexOf(u'=');
        if (eq < 0)
            continue;   // end marker
        const qsizetype first = qsizetype(components.size());
        for (const QStringView part : QStringView(text).first(eq).tokenize(u'\\', Qt::SkipEmptyParts))
            components.push_back(part);
        if (qsizetype(components.size()) == first)
            continue;   // a comment outside the root element: no element to hold it
        // The brackets are cut off but the blank after "[" stays, as it separates the tag's name
        // from the first attribute. The maximum keeps a lone "[" from giving a negative length.
        const QStringView value = QStringView(text).sliced(eq + 1);
        const bool attributeLine = value.startsWith(u'[');
        lines.push_back({first, qsizetype(components.size()) - first,
                         attributeLine ? value.sliced(1, std::max<qsizetype>(0, value.size() - 2)) : value,
                         attributeLine});
    }

    QByteArray out;
    out.reserve(m_lines.size() * 64);
    Latin1Writer w(out);
    // Without any line to write, the result is empty and lacks even the XML declaration.
    if (!lines.empty()) {
        w.raw("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        w.endLine();
    }
    // Names of the open elements, outermost first. Its size is the current depth, from which the
    // indentation follows.
    std::vector<QStringView> stack;
    const auto close = [&](qsizetype indent) {
        w.indent(indent);
        w.raw("</");
        w.name(stack.back());
        w.raw(">");
        w.endLine();
        stack.pop_back();
    };
    const auto text = [&](QStringView value) {
        if (value.isEmpty())
            return;
        w.indent(qsizetype(stack.size()));
        w.value(value);
        w.endLine();
    };
    bool groupSeen = false;

    for (size_t n = 0; n < lines.size(); ++n) {
        const WrittenLine &line = lines[n];
        const QStringView *comps = components.data() + line.firstComponent;
        const qsizetype count = line.componentCount;
        const qsizetype last = count - 1;
        // Counts the leading elements that the line shares with the stack. With a, b, c open and
        // the line "a\b\d=5", i is 2: c is closed and only d is new.
        qsizetype i = 0;
        while (i < qsizetype(stack.size()) && i < count && stack[i] == comps[i])
            ++i;
        const bool allOpen = i == count;

        if (line.attributeLine && comps[last] == u"skillGroup") {
            // The next group while a skill of the previous one is open: both close and the new group
            // opens, all three at the indentation of the open skill's children.
            if (groupSeen && allOpen && qsizetype(stack.size()) == count + 1 && stack.back() == u"skill") {
                const qsizetype indent = qsizetype(stack.size());
                w.indent(indent);
                w.raw("</skill>");
                w.endLine();
                w.indent(indent);
                w.raw("</");
                w.name(comps[last]);
                w.raw(">");
                w.endLine();
                w.indent(indent);
                w.raw("<");
                w.name(comps[last]);
                w.attributes(line.value);
                w.raw(">");
                w.endLine();
                // Only the skill is popped. The entry for the group stays and now stands for the
                // new group.
                stack.pop_back();
                continue;
            }
            groupSeen = true;
        }

        // Without closing it first, a second "a\b=[...]" would find its path fully open and start
        // no new element. Setting i to `last` makes the loop below open the element again.
        if (allOpen && line.attributeLine) {
            // A sibling with attributes follows an open element of the same name.
            while (qsizetype(stack.size()) > last)
                close(qsizetype(stack.size()));
            i = last;
        } else if (allOpen) {
            // Text of an element that is already open (mixed content, a comment): it stays open.
            while (qsizetype(stack.size()) > count)
                close(qsizetype(stack.size()) - 1);
            text(line.value);
            continue;
        }
        while (qsizetype(stack.size()) > i)
            close(qsizetype(stack.size()) - 1);

        // A leaf whose next line goes on inside it (text before children) opens like a parent.
        bool leafHoldsMore = false;
        // For "a\b=hi" followed by "a\b\c=1", b is opened, "hi" written and b left open for c.
        // Written as a finished leaf, b would be closed and the next line would start a second b.
        if (!line.attributeLine && n + 1 < lines.size() && lines[n + 1].componentCount > count) {
            const QStringView *next = components.data() + lines[n + 1].firstComponent;
            leafHoldsMore = std::equal(comps, comps + count, next);
        }
        for (qsizetype j = i; j < count; ++j) {
            // A plain leaf gets no opening tag here. It is only pushed, and is then written on one
            // line with its value.
            if (j < last || line.attributeLine || leafHoldsMore) {
                w.indent(j);
                w.raw("<");
                w.name(comps[j]);
                if (j == last && line.attributeLine)
                    w.attributes(line.value);
                w.raw(">");
                w.endLine();
            }
            stack.push_back(comps[j]);
        }
        if (line.attributeLine)
            continue;
        if (leafHoldsMore) {
            text(line.value);
            continue;
        }
        // The leaf itself is already on the stack, so it is indented one step further than an
        // opened element of the same depth. It is popped at once, which lets repeated leaves of
        // one name follow each other as siblings.
        w.indent(qsizetype(stack.size()));
        w.raw("<");
        w.name(stack.back());
        w.raw(">");
        w.value(line.value);
        w.raw("</");
        w.name(stack.back());
        w.raw(">");
        w.endLine();
        stack.pop_back();
    }
    // End markers were dropped above, so the elements still open at the end are closed here.
    while (!stack.empty())
        close(qsizetype(stack.size()) - 1);
    return out;
}

// Writes the list itself as UTF-8, one entry per line, not the XML. QSaveFile replaces the target
// only on commit, so a failed write leaves an existing file as it was; failures are thrown as
// EFileError.
void TPathParser::SaveToFile(const QString &fileName) const
{
    QByteArray bytes;
    for (const QString &line : m_lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
}
