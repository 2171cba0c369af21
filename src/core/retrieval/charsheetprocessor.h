#pragma once

#include "retrieval/pathparser.h"
#include "util/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class TBaseSkill;
class TBaseSkillSet;
class TCFG;
class TCharacter;

// A document that is not read into a character at all: not well-formed, or about another character.
class ESheetRefused : public SkwError {
public:
    using SkwError::SkwError;
};

// The processor's assertions: "fault: skill %s typeID %d != %d", "error: PathParser has no data!".
class ESheetAssertion : public SkwError {
public:
    using SkwError::SkwError;
};

// An answer of the site that is an error element instead of a document, such as
// "<error>Not your Character</error>".
bool IsErrorAnswer(QByteArrayView text);
// The error element's text, trimmed.
QString ErrorAnswerText(QByteArrayView text);

// The values of one skill while a document is read. One record serves the whole document: a new
// skill sets only typeName, typeID, pending and isTraining, so a missing child keeps the previous value.
struct TSkillRec {
    QString typeName;
    qint32 typeID = -1;
    qint32 groupID = -1;
    qint32 rank = 0;
    qint32 flag = 0;
    qint64 skillpoints = 0;
    qint32 level = 0;
    bool pending = false;
    bool isTraining = false;
    qint32 trainingToLevel = -1;
    qint32 destinationSP = -1;
    QString trainingStartTime;
    QString trainingEndTime;
    qint32 characterID = -1;
};

// Reads a character-sheet or training document into a character, lists the characters of an account's
// document, and edits a stored document through the path list. One per document; main thread only.
class TCharSheetProcessor {
public:
    // `cfg` (optional) supplies debug mode and the debug folder.
    explicit TCharSheetProcessor(const TBaseSkillSet *database = nullptr, const TCFG *cfg = nullptr);

    // Fills the character; a document without characterManager/UpdateTime is stamped and written to
    // the character's sheet or training file. Throws ESheetRefused (nothing changed), ESheetAssertion,
    // EFileError, EConvertError (an impossible training end).
    void ProcessCharacter(TCharacter &character, QByteArrayView xml, bool training);
    // "name=ID" per character element, in document order; a partial document lists what it holds.
    QStringList ListCharacters(QByteArrayView xml);
    // Throws ESheetRefused for a document that is not well-formed.
    void LoadPathList(QByteArrayView xml);

    // The edits throw ESheetAssertion while the path list is empty.
    void SetRootValue(const QString &section, const QString &elementName, const QString &value);
    void SetSkillValue(const QString &skillName, const QString &elementName, const QString &value);
    void SetSkillNumber(const QString &skillName, const QString &elementName, qint64 value);
    void AddSkill(const QString &skillName, int typeID);
    void DeleteSkill(const QString &skillName);
    void RebuildXML();
    // Throws EFileError.
    void SaveXML(const QString &fileName);
    const QByteArray &GetXML() const { return m_text; }

    const TPathParser &PathList() const { return m_parser; }
    const QString &RootName() const { return m_root; }

private:
    void collect(QByteArrayView xml, TNodeList &nodes) const;
    void takeRoot(const TElementNode &node);
    void handOver(TCharacter &character);
    const TBaseSkill *databaseSkill(const TBaseSkillSet *database, const QString &cleanedName) const;
    void requireData() const;
    bool debugMode() const;

    const TBaseSkillSet *m_database;
    const TCFG *m_cfg;
    QByteArray m_text;
    TPathParser m_parser;
    QString m_root;
    TSkillRec m_rec;
};
