#pragma once

#include "baseskill.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The catalogue of every skill, in file order. Owns its skills; characters, skill sets and queues
// hold plain pointers to them, so it is never emptied while characters exist.
class TBaseSkillSet {
public:
    // Result codes of the loaders.
    static constexpr int kLoaded = 0;
    static constexpr int kFileNotFound = 101;
    static constexpr int kDuplicateSkill = 403;
    static constexpr int kUnresolvedRequirement = 404;

    TBaseSkillSet() = default;
    ~TBaseSkillSet();
    TBaseSkillSet(const TBaseSkillSet &) = delete;
    TBaseSkillSet &operator=(const TBaseSkillSet &) = delete;

    // A path containing ".bfs" is the enciphered line form (appends), else XML (replaces).
    // Throws EConvertError for a line whose number columns are not numbers.
    int LoadFromFile(const QString &path);
    // The deciphered line form: directives, skipped lines, one skill per line; stops at the first
    // line that fails. Appends to the set.
    int LoadFromLines(const QStringList &lines);
    int AddFromLine(const QString &line);
    int ResolveRequirements();

    // Case-insensitive for A-Z only; the first skill of the name wins.
    TBaseSkill *FindSkill(const QString &name) const;
    // Names compared with every character but letters, digits and blanks turned into a blank, on
    // both sides, letter case and outer blanks ignored; the first skill of the name wins.
    TBaseSkill *FindSkillCleaned(const QString &name) const;
    TBaseSkill *FindSkillByTypeID(qint32 typeID) const;
    QString NameOfTypeID(qint32 typeID) const;
    // Distinct categories in order of first appearance, one per line.
    QString CategoryText() const;
    void RebuildCategories();
    void FreeAll();
    // Takes over the skills and version of `other`, which is left empty; history stays ours.
    void ReplaceWith(TBaseSkillSet &other);
    // Throws EFileError when the file cannot be written.
    void ExportXML(const QString &path) const;

    // Appends without a duplicate test (the XML form allows them); returns the stored skill.
    TBaseSkill *Append(std::unique_ptr<TBaseSkill> skill);

    qsizetype count() const { return static_cast<qsizetype>(m_skills.size()); }
    bool isEmpty() const { return m_skills.empty(); }
    TBaseSkill *at(qsizetype i) const { return m_skills[static_cast<size_t>(i)].get(); }
    // The reason of the last 404, e.g. "skillTree integrity error: Gunnery=9".
    QString integrityError() const { return m_integrityError; }

    QStringList categories;   // distinct, case-insensitive, sorted
    qint32 version = -1;
    QStringList history;

private:
    std::vector<std::unique_ptr<TBaseSkill>> m_skills;
    QHash<QString, qsizetype> m_firstByName;   // A-Z lower-cased name -> first index
    QString m_integrityError;
};
