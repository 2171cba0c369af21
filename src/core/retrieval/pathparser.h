#pragma once

#include "model/skillprocessor.h"   // TElementNode, shared with the skill database loader

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One collected piece of a document with its key: the node's path, or "comment".
struct TNodeEntry {
    QString key;
    TElementNode node;
};
using TNodeList = std::vector<TNodeEntry>;

// A character XML document held as a flat list of lines, one per piece of data:
//   leaf line       charactersheet\characters\character\race\=Caldari
//   attribute line  charactersheet\characters\character\skills\skillGroup\skill\=[ typeName="x" typeID="1"]
//   end marker      charactersheet\characters\   (no "=")
// Lines set by SetValue/SetSkillValue read "...\Application=value"; every lookup by name and the writer
// treat that form and the one with a backslash before "=" alike.
//
// Values are held in their written form: the five XML characters, tab, CR and LF are escaped when text
// enters the list (AddNode, AddSkill, SetValue, SetSkillValue), and a leaf value that begins with "["
// has that character escaped so it cannot pass for an attribute line. Written unescaped, a name such
// as "R&D" would give XML that CollectNodes itself rejects.
class TPathParser {
public:
    using NodeVisitor = std::function<void(const QString &key, const TElementNode &node)>;

    // Flattens a document in document order, text normalised (trimmed, inner white space runs made one
    // blank). False when it is not well-formed; the nodes before the fault have been delivered then.
    static bool CollectNodes(QByteArrayView document, const NodeVisitor &visit, QString *error = nullptr);
    static bool CollectNodes(QByteArrayView document, TNodeList &nodes, QString *error = nullptr);

    struct SkillBlock {
        bool found = false;
        qsizetype start = -1;   // the skill's attribute line
        qsizetype end = -1;     // first line after the block
    };

    void Clear();
    bool HasData() const { return !m_lines.isEmpty(); }
    const QStringList &Lines() const { return m_lines; }

    void AddNode(const TElementNode &node);
    // Closes the last path: a\b\ appends a\b\ and a\.
    void AddEndMarkers();

    // The whole typeName value must equal the name: "Gunnery" never finds "Gunnery Specialization".
    SkillBlock FindSkillBlock(const QString &skillName) const;
    // Each returns whether the list changed.
    bool DeleteSkill(const QString &skillName);
    // Inserts before the characterManager Application line; shows "oops: can't find proper end of
    // file!" when there is none.
    bool AddSkill(const QString &skillName, int typeID);
    bool SetSkillValue(const QString &skillName, const QString &elementName, const QString &value);
    // path without its trailing backslash; a leading backslash stands for the root element.
    bool SetValue(const QString &path, const QString &elementName, const QString &value);

    // The list as indented XML, ISO-8859-1 with its declaration, every line ending in CR LF; empty
    // when the list names no element. With a debug folder the list is also dumped there as
    // "test<n>.txt"; a dump that cannot be written is passed over.
    QByteArray BuildXML(const QString &debugDir = QString()) const;
    // One line per line, CR LF, UTF-8, written whole or not at all. Throws EFileError.
    void SaveToFile(const QString &fileName) const;

private:
    QStringList m_lines;
    QString m_lastPath;
};
