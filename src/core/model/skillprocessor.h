#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TBaseSkillSet;
struct TBaseSkill;

// One flattened piece of the document: a text, CDATA or comment under its path, or a tag's
// attributes. Paths read "root\skillCategory\skill\rank\".
struct TElementNode {
    QString value;
    QString path;
    QString name;
    QStringList attributes;   // "name=value"
};

// Reads the XML form of the skill database into a TBaseSkillSet, which it empties first.
class TSkillprocessor {
public:
    explicit TSkillprocessor(TBaseSkillSet &target) : m_target(target) {}

    // 0, 101 (missing or unreadable) or 404 (a prerequisite names no skill). A document that is
    // not well-formed keeps what was read before the fault and still resolves.
    int LoadFromFile(const QString &path);
    int LoadFromBytes(QByteArrayView document);

    bool parseFailed() const { return !m_parseError.isEmpty(); }
    QString parseError() const { return m_parseError; }
    int parseErrorLine() const { return m_parseErrorLine; }

    // Bits telling which parts of the extraction a path reaches; computed once per path.
    enum PathFlag : quint8 {
        InVersion = 1,
        InCategory = 2,
        InSkill = 4,
        InRequiredSkills = 8,
        InBonus = 16,
    };
    static quint8 FlagsOfPath(QStringView path);

    // Takes one node in document order; `flags` are FlagsOfPath(node.path).
    void Extract(const TElementNode &node, quint8 flags);

private:
    void extractRequirement(const TElementNode &node);

    TBaseSkillSet &m_target;
    QString m_category;
    TBaseSkill *m_skill = nullptr;
    // Prerequisite names of the current skill by element name, e.g. requiredSkill1 -> "Gunnery".
    QList<std::pair<QString, QString>> m_requiredNames;
    QString m_parseError;
    int m_parseErrorLine = 0;
};
