#pragma once

// A character's trained skills (`TSkillSet`) and the character-level training arithmetic.
//
// The character owns the inputs and passes them in; nothing here is cached between calls. The
// expected wrappers on TCharacter, with `skills` its TSkillSet and the character deriving from
// TTrainingState (so `trainingSkill`, `trainingToLevel`, `trainingEnd`, `trainingEndText` are its
// own fields):
//
//   int LearningLevel() const          { return skills.LearningLevel(); }
//   int LearningSkillBonus(TAttribute a) const { return skills.LearningSkillBonus(a); }
//   TAttributes GetAttributes() const  { return skills.GetAttributes(baseAttributes, implants); }
//   qint64 SecondsToTrainSkill(const TSkill &s, int level) const
//       { return ::SecondsToTrainSkill(s, level, GetAttributes(), LearningLevel(), *this); }
//   qint64 LiveTrainingPoints() const
//       { return ::LiveTrainingPoints(GetAttributes(), LearningLevel(), *this); }
//   qint64 TotalSkillPoints() const
//       { return skills.TotalSkillPoints(trainingSkill, LiveTrainingPoints()); }
//   void SetTrainingEnd(const QString &text, int level)
//       { if (::SetTrainingEnd(text, level, GetAttributes(), LearningLevel(), *this))
//             /* finished: the training history records the end */; }
//   bool IsTrainingNow() const         { return ::IsTrainingNow(visible, *this); }
//
// SkillLevel, SkillPointsOf, HasSkillAtLevel, CategorySkillPoints/Count and SkillCountAtLevel
// forward to `skills` the same way (the category points with trainingSkill and LiveTrainingPoints()).
//
// The queue's step times call ::SecondsToTrainSkill with its projected attributes and learning
// level instead, and the character's TTrainingState. A TSkill's own SecondsToLevel / TimeToLevelText
// take the owner's GetAttributes() and LearningLevel() from the caller.
//
// Per call the cost is a few hash lookups (attributes) or one pass over the set (totals); "now"
// is read from Clock::instance() once per call.

#include "attributes.h"
#include "skill.h"
#include "util/datetime.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class TBaseSkillSet;
class TCharacter;

// Trained skills by name: case-insensitive (A-Z, as the database), in insertion order, several
// entries of one name allowed (skill books). Owns its TSkill objects; their addresses stay put.
class TSkillSet {
public:
    explicit TSkillSet(const TBaseSkillSet *database = nullptr, TCharacter *owner = nullptr);
    ~TSkillSet();
    TSkillSet(const TSkillSet &) = delete;
    TSkillSet &operator=(const TSkillSet &) = delete;

    // Null for a name the database does not know. Reuses the first entry of the name unless
    // `forceNew`; a new entry is filed under the database's spelling and gets the set's owner.
    TSkill *PutSkill(const QString &name, qint64 points, bool forceNew = false);
    // The first entry of the name (trimmed, any letter case), or null.
    TSkill *FindSkill(const QString &name) const;
    // Frees the first entry of the name; an unknown name does nothing.
    void RemoveSkill(const QString &name);
    void RemoveAt(qsizetype index);
    void Clear();
    qsizetype IndexOfSkill(const TSkill *skill) const;

    qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    TSkill *at(qsizetype index) const { return m_entries[static_cast<size_t>(index)].skill.get(); }
    // The key the entry is filed under: the database's spelling.
    const QString &nameAt(qsizetype index) const { return m_entries[static_cast<size_t>(index)].name; }

    // Level of "learning", 0 when absent.
    int LearningLevel() const;
    // Sum of the levels of the attribute's two learning skills; 0 for a code that selects none.
    int LearningSkillBonus(TAttribute attribute) const;
    TAttributes LearningSkillBonuses() const;
    TAttributes GetAttributes(const TAttributes &baseAttributes, const TAttributes &implants) const;

    // -1 when absent.
    int SkillLevel(const QString &name) const;
    // 0 when absent.
    int SkillLevelOrZero(const QString &name) const;
    qint64 SkillPointsOf(const QString &name) const;
    // Trained to at least `level`; `currentLevel` (optional) gets the level, 0 when absent.
    bool HasSkillAtLevel(const QString &name, int level, int *currentLevel = nullptr) const;

    // Stored points, except that `trainingSkill` (when in this set) counts `liveTrainingPoints`.
    qint64 TotalSkillPoints(const TSkill *trainingSkill, qint64 liveTrainingPoints) const;
    // The same over skills of one category (argument trimmed, compared lower-cased).
    qint64 CategorySkillPoints(const QString &category, const TSkill *trainingSkill,
                               qint64 liveTrainingPoints) const;
    int CategorySkillCount(const QString &category) const;
    int SkillCountAtLevel(int level) const;

    const TBaseSkillSet *database = nullptr;   // shared, not owned
    TCharacter *owner = nullptr;               // not owned

private:
    struct Entry {
        QString name;
        std::unique_ptr<TSkill> skill;
    };
    void rebuildIndex();
    TSkill *findFolded(const QString &foldedName) const;

    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_firstByName;   // A-Z lower-cased name -> first index
};

// The character's fields that describe its training; TCharacter derives from this.
struct TTrainingState {
    TSkill *trainingSkill = nullptr;   // an entry of the character's skills, or none
    qint32 trainingToLevel = 0;
    TDateTime trainingEnd;             // local time
    QString trainingEndText;           // GMT, "dd/mm/yyyy hh:nn:ss", as received
};

// Seconds until `skill` reaches `level`. For the training skill, counted from the clock to its end
// (negative once the end has passed) plus any levels beyond the one in training; for another skill,
// from its points, or from its step's `fromLevel` when that differs from its level. -1 when an
// attribute it needs is 0 or less.
qint64 SecondsToTrainSkill(const TSkill &skill, int level, const TAttributes &attributes, int learningLevel,
                           const TTrainingState &training);

// 0 without a training skill; else its points now (see TSkill::LivePoints).
qint64 LiveTrainingPoints(const TAttributes &attributes, int learningLevel, const TTrainingState &training);

// Stores a training report's end ("dd/mm/yyyy hh:nn:ss", GMT) and brings the training skill's
// points up to now. When the end has passed, the skill gets the level's points, its step is
// cleared and so is `trainingSkill`: then the result is true, so the character can record the
// end in its history. Nothing happens (false) without a training skill. Throws EConvertError,
// changing nothing, for numbers that make no date or time; pieces that are no numbers give an end
// of -1 (long past).
bool SetTrainingEnd(const QString &endText, int level, const TAttributes &attributes, int learningLevel,
                    TTrainingState &training);

// Visible, has a training skill, and the clock is before the end.
bool IsTrainingNow(bool visible, const TTrainingState &training);
