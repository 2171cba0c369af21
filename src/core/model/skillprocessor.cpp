/*
 * Turns the XML skill database into TBaseSkill entries in a single streaming pass. The tokenizer
 * hands each token to Flattener, which tracks the open elements and sends attribute lists, texts,
 * CDATA and comments to TSkillprocessor::Extract along with the flags of their path. Extract keeps
 * the current category, skill and prerequisite names between nodes, so document order matters: a
 * category name before its skills, a skill name before its other elements, a prerequisite's name
 * before its level. Prerequisites are stored as text first and resolved once the whole document
 * has been read.
 */
#include "skillprocessor.h"

#include "baseskillset.h"
#include "util/xmltokenizer.h"

#include <QFile>

#include <vector>

namespace {

int strToIntDef(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// A distinct path of the document. Elements repeat the same few paths thousands of times, so
// each is built and classified once and then shared by every node under it.
struct PathNode {
    QString name;
    QString path;
    quint8 flags = 0;
    // Indices into Flattener's m_paths, not pointers, because that vector moves its elements as it
    // grows.
    std::vector<size_t> children;
};

// Keeps a tree of the distinct paths and a stack of the open elements. m_open holds at least index
// 0, the empty path, so m_open.back() stays valid even after surplus end tags.
class Flattener {
public:
    explicit Flattener(TSkillprocessor &processor) : m_processor(processor)
    {
        m_paths.emplace_back();
        m_open.reserve(16);
        m_open.push_back(0);
    }

    void take(const TXmlToken &t)
    {
        using Kind = TXmlToken::Kind;
        switch (t.kind) {
        case Kind::StartTag:
        case Kind::EmptyTag:
            m_lastName = t.name;
            // Sent before descending, so the node carries the parent's path together with the
            // tag's own name and a null value.
            if (!t.attributes.isEmpty()) {
                QStringList attributes;
                attributes.reserve(t.attributes.size());
                for (const TXmlAttribute &a : t.attributes)
                    attributes.append(a.name + u'=' + a.value);
                pass(QString(), std::move(attributes));
            }
            // An empty tag has no end tag to pop it, so it must not be pushed.
            if (t.kind == Kind::StartTag)
                descend(t.name);
            break;
        case Kind::EndTag:
            // Text after the end tag of rank is therefore passed with the name rank but the path
            // of the enclosing element.
            m_lastName = t.name;
            if (m_open.size() > 1)
                m_open.pop_back();
            break;
        case Kind::Text:
        case Kind::CData:
            pass(t.value, {});
            break;
        case Kind::Comment:
            pass(t.value.trimmed(), {});
            break;
        }
    }

private:
    void descend(const QString &name)
    {
        const size_t parent = m_open.back();
        for (size_t child : m_paths[parent].children) {
            if (m_paths[child].name == name) {
                m_open.push_back(child);
                return;
            }
        }
        PathNode node;
        node.name = name;
        node.path = m_paths[parent].path + name + u'\\';
        node.flags = TSkillprocessor::FlagsOfPath(node.path);
        m_paths.push_back(std::move(node));
        m_paths[parent].children.push_back(m_paths.size() - 1);
        m_open.push_back(m_paths.size() - 1);
    }

    void pass(const QString &value, QStringList attributes)
    {
        // The reference holds during the call because Extract adds no paths; only descend grows
        // m_paths.
        const PathNode &at = m_paths[m_open.back()];
        m_node.value = value;
        m_node.path = at.path;
        m_node.name = m_lastName;
        m_node.attributes = std::move(attributes);
        m_processor.Extract(m_node, at.flags);
    }

    TSkillprocessor &m_processor;
    std::vector<PathNode> m_paths;   // [0] is the empty path above the root
    std::vector<size_t> m_open;      // path of each open element, outermost first
    QString m_lastName;   // end tags count as seen too
    TElementNode m_node;
};

} // namespace

int TSkillprocessor::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return 101;
    return LoadFromBytes(file.readAll());
}

int TSkillprocessor::LoadFromBytes(QByteArrayView document)
{
    m_target.FreeAll();
    m_target.history.clear();
    m_target.version = -1;
    m_category.clear();
    // A pointer left by an earlier load refers to an entry of the set that was just emptied.
    m_skill = nullptr;
    m_requiredNames.clear();

    // Nodes are extracted as they are flattened: extraction never looks ahead.
    Flattener flattener(*this);
    TXmlTokenizer tokenizer(true);
    tokenizer.parse(document, [&flattener](const TXmlToken &t) { flattener.take(t); });
    m_parseError = tokenizer.errorMessage();
    m_parseErrorLine = tokenizer.errorLine();
    return m_target.ResolveRequirements();
}

quint8 TSkillprocessor::FlagsOfPath(QStringView path)
{
    quint8 flags = 0;
    if (path.contains(u"version\\"))
        flags |= InVersion;
    if (path.contains(u"typeCategory\\") || path.contains(u"skillCategory\\"))
        flags |= InCategory;
    if (path.contains(u"type\\") || path.contains(u"skill\\"))
        flags |= InSkill;
    if (path.contains(u"requiredSkills\\"))
        flags |= InRequiredSkills;
    if (path.contains(u"bonus\\"))
        flags |= InBonus;
    return flags;
}

void TSkillprocessor::Extract(const TElementNode &node, quint8 flags)
{
    const QString &name = node.name;
    if (flags & InVersion) {
        if (name == u"version")
            m_target.version = strToIntDef(node.value, -1);
        else if (name == u"comment")
            m_target.history.append(node.value);
        return;
    }
    if (!(flags & InCategory))
        return;
    if (name == u"typeCategoryName" || name == u"skillCategoryName") {
        m_category = node.value;
        return;
    }
    if (!(flags & InSkill))
        return;
    if (flags & InRequiredSkills) {
        extractRequirement(node);
        return;
    }
    if (name == u"typeName" || name == u"skillName") {
        // Names left from the previous skill must go, or a level given here could pair with one of
        // them.
        m_requiredNames.clear();
        auto skill = std::make_unique<TBaseSkill>();
        skill->name = node.value;
        skill->category = m_category;
        m_skill = m_target.Append(std::move(skill));
        return;
    }
    // No skill name has been seen yet. m_skill is not reset at a skill's end tag, so the name has
    // to lead: anything ahead of it would land on the previous skill.
    if (!m_skill)
        return;
    // InBonus is tested last, so an element with one of the names before it fills its own field
    // even below bonus; any other element there becomes a "name=value" entry.
    if (name == u"rank")
        m_skill->rank = static_cast<quint16>(strToIntDef(node.value, -1));
    else if (name == u"typeID")
        m_skill->typeID = strToIntDef(node.value, -1);
    else if (name == u"description")
        m_skill->description = node.value;
    else if (name == u"primaryAttribute")
        m_skill->primaryAttribute = AttributeFromName(node.value);
    else if (name == u"secondaryAttribute")
        m_skill->secondaryAttribute = AttributeFromName(node.value);
    else if (flags & InBonus)
        m_skill->bonuses.append(name + u'=' + node.value);
}

// Pairs a prerequisite's name with the level that follows it. With requiredSkill1 as Gunnery and
// requiredSkill1Level as 3 it adds the requirement "Gunnery=3", its skill pointer still null until
// ResolveRequirements runs.
void TSkillprocessor::extractRequirement(const TElementNode &node)
{
    if (!m_skill)
        return;
    const QString &name = node.name;
    const bool named = name.startsWith(u"requiredSkill");
    const auto stored = [this](QStringView key) {
        for (qsizetype i = 0; i < m_requiredNames.size(); ++i) {
            if (key.compare(m_requiredNames[i].first, Qt::CaseInsensitive) == 0)
                return i;
        }
        return qsizetype(-1);
    };
    if (!named || !name.contains(u"Level")) {
        if (!named)
            return;
        const qsizetype i = stored(name);
        // An empty name withdraws the stored one, so a following level finds nothing to pair with.
        if (node.value.isEmpty()) {
            if (i >= 0)
                m_requiredNames.removeAt(i);
        } else if (i >= 0) {
            m_requiredNames[i].second = node.value;
        } else {
            m_requiredNames.append({name, node.value});
        }
        return;
    }
    // A level element: requiredSkill1Level pairs with requiredSkill1.
    const qsizetype i = stored(QStringView(name).chopped(5));
    // A level whose name was absent or empty is dropped.
    if (i < 0)
        return;
    const QString &skillName = m_requiredNames[i].second;
    const QString level = node.value.trimmed();
    if (!skillName.trimmed().isEmpty() && !level.isEmpty() && level != u"0")
        m_skill->requirements.append({skillName + u'=' + level, nullptr});
}
