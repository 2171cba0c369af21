#pragma once

#include "model/attributes.h"
#include "model/queue.h"
#include "model/queueowner.h"
#include "model/skillset.h"
#include "storage/scriptprovider.h"
#include "util/datetime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TAccount;
struct TBaseSkill;
class TBaseSkillSet;
class TCFG;

// Corporation upload settings, section "corpLink." + name.
struct TCorpLink {
    // What `key` holds until the character's settings are read; never saved, never used as a key.
    static constexpr const char *kPlaceholderKey = "<corporation key not loaded>";

    // The choice lists, in the window's order; stored as "name=1#name=0#...".
    static QStringList SendChoices();
    static QStringList RetrieveChoices();
    // Whether the stored text checks the choice: it holds the name followed by "=1".
    static bool Checked(const QString &choices, const QString &name) { return choices.contains(name + QStringLiteral("=1")); }
    static QString ChoiceText(const QStringList &names, const QList<bool> &checked);
    // The deciphered shared key; empty for no key and for the placeholder.
    QString SharedKey() const;

    bool enabled = false;
    QString user;
    QString pass;
    QString host;
    qint32 port = 21;
    bool useProxy = false;
    QString include;
    QString retrieve;
    QString key = QString::fromLatin1(kPlaceholderKey);
    QString folder;
    qint32 interval = 60;
    QString email;
    TDateTime lastUpload{0}; // run-time only
};

// One row of the clone window.
struct TCloneGrade {
    QString name;
    QString skillpoints;   // as shown, "." grouped
    QString basePrice;     // empty for the basic clone
};

// One game character as the program keeps it. Owned by its account; main thread only.
class TCharacter : public TTrainingState, public TQueueOwner {
public:
    // `manualImplantExpiration`: hand-set implants survive the next sheet download only.
    static constexpr double kKeepManualImplants = -2147483647;

    TCharacter(const QString &name, const TCFG &cfg, const TBaseSkillSet *database, TAccount *account = nullptr);
    ~TCharacter() override;
    TCharacter(const TCharacter &) = delete;
    TCharacter &operator=(const TCharacter &) = delete;

    // Identity and account.
    QString name;
    qint32 characterID = 0;
    QString race;
    QString bloodline;
    QString corporation;
    QString gender;
    TAccount *account = nullptr;
    bool visible = true;
    bool valid = true;
    bool deleted = false;
    // A character list downloaded during this run named the character (not saved).
    bool namedByDownloadedList = false;

    // Attributes.
    TAttributes baseAttributes;
    TAttributes implants;
    TDateTime manualImplantExpiration{-1};

    // Skills and training (the rest of the training is TTrainingState).
    TSkillSet skills;
    TSkillSet books;
    TQueue queue;   // after the skills: its steps may borrow the training skill
    QString lastTrainingSkillName;
    qint64 lastTrainingPoints = 0;
    qint64 totalSkillPoints = 0;
    QStringList skillPriorities;   // "skill=priority"
    TScriptProvider skillNotes;    // one section per skill, plus "character notes"

    // Money, standing and clone.
    qint64 isk = 0;
    qint32 standing = 0;
    qint32 equipment = 30000;
    qint32 yieldConstant = 37500;
    qint32 clone = 0;

    // Files, texts and histories. The documents are kept as the bytes received.
    QString sheetFile;
    QString trainingFile;
    QString portraitFile;
    QByteArray sheetText;
    QByteArray trainingText;
    QStringList iskHistory;
    QStringList spHistory;
    QStringList trainingHistory;
    QStringList signatureScript;   // the default script from the start
    QString signatureFile;
    TCorpLink corpLink;

    // Download state.
    TDateTime lastUpdate;
    qint32 sheetCacheTime = -1;
    qint32 trainingCacheTime = -1;
    qint32 implantCacheTime = -1;
    qint32 retryCount = 0;

    const TCFG &cfg() const { return m_cfg; }
    const TBaseSkillSet *database() const { return skills.database; }

    // Persistence. Errors of the settings keys come as "[mainLoop] ...", of the sheet files as
    // "[loadSkills#n] ...". Side files follow the "logging" switches of the configuration.
    void LoadFromSettings(const QString &characterName);
    void SaveToSettings(bool anonymised);
    // Section "character." + name and friends erased, side files, sheet and training file deleted.
    void MarkDeleted();

    // Sheets and training.
    void loadSkills();
    void ReloadSheetFiles();
    void ParseSheetText(const QByteArray &text, bool isTraining);
    // An empty name stops the training.
    void SetTrainingSkill(const QString &skillName);
    // A training report read from a document: the skill, its target level and end (GMT text), and
    // then the history line, so it holds the target level and the live points.
    void TakeTrainingReport(const QString &skillName, int toLevel, const QString &endText);
    void RecordTrainingHistory();
    bool CacheExpired() const;
    TSkill *SetSkillPoints(const QString &skillName, qint64 points);
    // Rebuilds the book list from the lines of section "SkillBooks." + name.
    void parseFavorites(const QStringList &lines);

    // Books of skills the character has trained are dropped; run whenever the book list is shown.
    void PruneBooks();
    TSkill *AddBook(const QString &skillName);

    // "skill=level" entries: whether all are met; `anyMet` gets whether any one is.
    bool MeetsRequirements(const QStringList &requirements, bool *anyMet = nullptr) const;
    // "", or the priority label chosen for the skill.
    QString SkillPriority(const QString &skillName) const;
    void SetSkillPriority(const QString &skillName, const QString &priority);

    // "Refresh Character Info": the caller stops and restarts its one-second timer around it.
    void RefreshCharacterInfo();
    // "Stop Training".
    void StopTraining() { SetTrainingSkill(QString()); }
    // The "parse XML" debugging command; false after showing "XML data not present".
    bool DebugParseXML();

    // Training arithmetic over this character's own data.
    int LearningLevel() const override { return skills.LearningLevel(); }
    int LearningSkillBonus(TAttribute a) const { return skills.LearningSkillBonus(a); }
    TAttributes GetAttributes() const override { return skills.GetAttributes(baseAttributes, implants); }
    qint64 SecondsToTrainSkill(const TSkill &s, int level) const
    {
        return ::SecondsToTrainSkill(s, level, GetAttributes(), LearningLevel(), *this);
    }
    qint64 LiveTrainingPoints() const { return ::LiveTrainingPoints(GetAttributes(), LearningLevel(), *this); }
    qint64 TotalSkillPoints() const { return skills.TotalSkillPoints(trainingSkill, LiveTrainingPoints()); }
    // A training that has ended is recorded in the history.
    void SetTrainingEnd(const QString &text, int level);
    bool IsTrainingNow() const { return ::IsTrainingNow(visible, *this); }
    int SkillLevel(const QString &skillName) const { return skills.SkillLevel(skillName); }
    qint64 SkillPointsOf(const QString &skillName) const { return skills.SkillPointsOf(skillName); }
    bool HasSkillAtLevel(const QString &skillName, int level, int *currentLevel = nullptr) const
    {
        return skills.HasSkillAtLevel(skillName, level, currentLevel);
    }

    // The implants window: texts of the choices 0..7, "next update", and its OK or close.
    static QStringList ImplantChoiceTexts();
    static QString ImplantChoiceText(int value);
    TDateTime ImplantNextUpdate() const;
    void ApplyImplantChoices(const TAttributes &chosen, bool confirmed);

    // The clone window.
    static const QList<TCloneGrade> &CloneGrades();
    // The row whose skill points equal `clone`, or -1.
    int CloneRow() const;
    void SelectClone(int row);

    // Offline edits of the stored sheet (characteredits.cpp). Each reads the sheet file, changes it
    // through the sheet processor's path list and writes it back whole; on an error the character and
    // its files are left as they were. The caller refreshes the character afterwards.
    // A name the database does not know does nothing. Throws SkwError.
    void StartManualTraining(const QString &skillName);
    // Errors come as "setAsCompleted [/skill] message" and "unTrain [/skill] message".
    void setAsCompleted(const QString &skillName, int level, qint64 points);
    void unTrain(const QString &skillName);
    void DeleteTrainingFile();

    // Documents (characterdocuments.cpp): lines joined with CR LF, values escaped for XML.
    QString PropertiesXML(bool isPublic) const;
    QString QueueXML() const;
    QString BooksXML() const;
    QString SkillsXML() const;
    QString AggregateXML() const;
    QString LocationXML() const;
    // Whole documents, each line ending in CR LF.
    QString CharacterXML() const;
    QString CorpCharacterXML() const;
    QString TrainingLineXML() const;
    // A ustar archive of the character's files, replaced whole; throws EFileError.
    void WriteSnapshot(const QString &archivePath) const;
    // The name as a file name: separators cannot lead out of the folder it is put in.
    QString FileSafeName() const;

    // The ISK balance at a moment, from the .isk lines; -1 before the first line.
    qint64 IskAt(TDateTime moment) const;

    static QStringList DefaultSignatureScript();

    // File names of the side files.
    QString IskFile() const;
    QString SpFile() const;
    QString HistoryFile() const;
    QString NotesFile() const;
    QString DefaultSignatureFile() const;

    // TQueueOwner.
    QString ownerName() const override { return name; }
    const TSkillSet &ownerSkills() const override { return skills; }
    const TSkillSet &ownerBooks() const override { return books; }
    const TTrainingState &ownerTraining() const override { return *this; }
    void startTrainingFromQueue(const QString &skillName) override;
    void clearTrainingFromQueue() override;

private:
    void progress(const QString &text) const;
    void selectTrainingSkill(const QString &skillName);
    void readSheetFile(const QString &path, bool isTraining, int *step);
    void startManualTraining(const TBaseSkill &skill);
    // Histories, notes and signature script; each file is written only when its content changed.
    void saveSideFiles() const;

    const TCFG &m_cfg;
};

// The status bar's sum of ISK: "###,###,###,###,###".
QString FormatIskTotal(qint64 total);
