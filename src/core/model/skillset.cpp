/*
 * Keeps a character's skills in insertion order and works out levels, attributes, point totals and
 * training times from them. A vector owns the skills, and a hash maps each lower-cased name to the
 * index of its first entry, so the two must change together. The learning skills in the set raise
 * the attributes, and the free functions at the end use those attributes and the learning level to
 * convert between points and seconds. They recognise the training skill by address, not by name.
 */
#include "skillset.h"

#include "util/strings.h"

#include "baseskill.h"
#include "baseskillset.h"
#include "util/stamps.h"

#include <algorithm>

namespace {

// Both names must be in lower case, because LearningSkillBonus passes them to findFolded, which
// does no folding of its own.
struct BonusSkills {
    TAttribute attribute;
    QString first, second;
};

// Built once: the per-second tick looks these up for every character.
const QString &learningName()
{
    static const QString name = QStringLiteral("learning");
    return name;
}

const BonusSkills *bonusSkillsOf(TAttribute attribute)
{
    static const BonusSkills table[] = {
        {kIntelligence, QStringLiteral("analytical mind"), QStringLiteral("logic")},
        {kPerception, QStringLiteral("spatial awareness"), QStringLiteral("clarity")},
        {kCharisma, QStringLiteral("empathy"), QStringLiteral("presence")},
        {kWillpower, QStringLiteral("iron will"), QStringLiteral("focus")},
        {kMemory, QStringLiteral("instant recall"), QStringLiteral("eidetic memory")},
    };
    for (const BonusSkills &b : table) {
        if (b.attribute == attribute)
            return &b;
    }
    return nullptr;
}

// A skill without a database entry belongs to no category. Callers trim `category` beforehand.
bool inCategory(const TSkill &skill, const QString &category)
{
    return skill.baseSkill && skill.baseSkill->category.compare(category, Qt::CaseInsensitive) == 0;
}

} // namespace

TSkillSet::TSkillSet(const TBaseSkillSet *database, TCharacter *owner) : database(database), owner(owner) {}

TSkillSet::~TSkillSet() = default;

// A reused skill gets new points but keeps its fromLevel and toLevel. After forceNew adds a second
// entry of a name, FindSkill still returns the first.
TSkill *TSkillSet::PutSkill(const QString &name, qint64 points, bool forceNew)
{
    const TBaseSkill *base = database ? database->FindSkill(name) : nullptr;
    if (!base)
        return nullptr;
    const QString key = AsciiLower(base->name);
    TSkill *skill = forceNew ? nullptr : findFolded(key);
    if (!skill) {
        auto created = std::make_unique<TSkill>();
        created->owner = owner;
        skill = created.get();
        // count() is still the size before the push_back below, which makes it the new entry's
        // index. A key already present is left alone so that it goes on pointing at the first
        // entry.
        if (!m_firstByName.contains(key))
            m_firstByName.insert(key, count());
        m_entries.push_back({base->name, std::move(created)});
    }
    skill->baseSkill = base;
    skill->skillPoints = points;
    return skill;
}

TSkill *TSkillSet::FindSkill(const QString &name) const
{
    return findFolded(AsciiLower(name.trimmed()));
}

void TSkillSet::RemoveSkill(const QString &name)
{
    const qsizetype index = IndexOfSkill(FindSkill(name));
    if (index >= 0)
        RemoveAt(index);
}

// Frees the skill, so a pointer to it held elsewhere, such as TTrainingState::trainingSkill, must
// be dropped by the caller.
void TSkillSet::RemoveAt(qsizetype index)
{
    if (index < 0 || index >= count())
        return;
    m_entries.erase(m_entries.begin() + index);
    // Erasing shifts later entries down, which makes stored indexes stale: removing index 0 of a,
    // b, a leaves b at 0 and the remaining a at 1.
    rebuildIndex();
}

void TSkillSet::Clear()
{
    m_entries.clear();
    m_firstByName.clear();
}

qsizetype TSkillSet::IndexOfSkill(const TSkill *skill) const
{
    if (!skill)
        return -1;
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [skill](const Entry &e) { return e.skill.get() == skill; });
    return it == m_entries.cend() ? -1 : it - m_entries.cbegin();
}

int TSkillSet::LearningLevel() const
{
    const TSkill *learning = findFolded(learningName());
    return learning ? learning->Level() : 0;
}

// Levels 4 and 3 give 7; a missing skill adds nothing and a negative level counts as 0.
int TSkillSet::LearningSkillBonus(TAttribute attribute) const
{
    const BonusSkills *b = bonusSkillsOf(attribute);
    if (!b)
        return 0;
    int sum = 0;
    for (const QString *name : {&b->first, &b->second}) {
        if (const TSkill *skill = findFolded(*name))
            sum += std::max(0, skill->Level());
    }
    return sum;
}

TAttributes TSkillSet::LearningSkillBonuses() const
{
    TAttributes bonuses;
    for (TAttribute code = kIntelligence; code < kUnknownAttribute; ++code)
        *bonuses.memberPtr(code) = LearningSkillBonus(code);
    return bonuses;
}

TAttributes TSkillSet::GetAttributes(const TAttributes &baseAttributes, const TAttributes &implants) const
{
    return EffectiveAttributes(baseAttributes, LearningSkillBonuses(), implants, LearningLevel());
}

int TSkillSet::SkillLevel(const QString &name) const
{
    const TSkill *skill = FindSkill(name);
    return skill ? skill->Level() : -1;
}

int TSkillSet::SkillLevelOrZero(const QString &name) const
{
    return std::max(0, SkillLevel(name));
}

qint64 TSkillSet::SkillPointsOf(const QString &name) const
{
    const TSkill *skill = FindSkill(name);
    return skill ? skill->skillPoints : 0;
}

// The result needs an actual entry: asking for level 0 of an absent skill gives false, with
// `currentLevel` set to 0.
bool TSkillSet::HasSkillAtLevel(const QString &name, int level, int *currentLevel) const
{
    const TSkill *skill = FindSkill(name);
    const int current = skill ? std::max(0, skill->Level()) : 0;
    if (currentLevel)
        *currentLevel = current;
    return skill && skill->Level() >= level;
}

qint64 TSkillSet::TotalSkillPoints(const TSkill *trainingSkill, qint64 liveTrainingPoints) const
{
    qint64 sum = 0;
    // Comparing addresses leaves a second entry of the training skill's name on its own stored
    // points; a null trainingSkill matches nothing.
    for (const Entry &e : m_entries)
        sum += e.skill.get() == trainingSkill ? liveTrainingPoints : e.skill->skillPoints;
    return sum;
}

qint64 TSkillSet::CategorySkillPoints(const QString &category, const TSkill *trainingSkill,
                                      qint64 liveTrainingPoints) const
{
    const QString folded = category.trimmed();
    qint64 sum = 0;
    for (const Entry &e : m_entries) {
        if (inCategory(*e.skill, folded))
            sum += e.skill.get() == trainingSkill ? liveTrainingPoints : e.skill->skillPoints;
    }
    return sum;
}

int TSkillSet::CategorySkillCount(const QString &category) const
{
    const QString folded = category.trimmed();
    const auto matches = [&folded](const Entry &e) { return inCategory(*e.skill, folded); };
    return static_cast<int>(std::count_if(m_entries.cbegin(), m_entries.cend(), matches));
}

int TSkillSet::SkillCountAtLevel(int level) const
{
    return static_cast<int>(std::count_if(m_entries.cbegin(), m_entries.cend(),
                                          [level](const Entry &e) { return e.skill->Level() == level; }));
}

void TSkillSet::rebuildIndex()
{
    m_firstByName.clear();
    for (qsizetype i = 0; i < count(); ++i) {
        const QString key = AsciiLower(nameAt(i));
        if (!m_firstByName.contains(key))
            m_firstByName.insert(key, i);
    }
}

TSkill *TSkillSet::findFolded(const QString &foldedName) const
{
    const auto it = m_firstByName.constFind(foldedName);
    return it == m_firstByName.cend() ? nullptr : m_entries[static_cast<size_t>(*it)].skill.get();
}

qint64 SecondsToTrainSkill(const TSkill &skill, int level, const TAttributes &attributes, int learningLevel,
                           const TTrainingState &training)
{
    if (&skill != training.trainingSkill) {
        // A step may start above the level reached so far: a skill at level 3 with fromLevel 4 is
        // timed from the points for level 4, as if the step before it were done. A fromLevel of -1
        // uses the stored points.
        const bool ownPoints = skill.fromLevel == -1 || skill.fromLevel == skill.Level();
        const qint64 from = ownPoints ? skill.skillPoints : skill.PointsForLevel(skill.fromLevel);
        return skill.SecondsToTrain(from, level, attributes, learningLevel);
    }
    const qint64 untilEnd = SecondsBetween(TDateTime::now(), training.trainingEnd);
    // The training end covers just the level in progress. At level 3, target 4 takes the time
    // until the end; target 5 adds the time from the points for level 4 up to level 5.
    const int next = skill.Level() + 1;
    if (next >= level)
        return untilEnd;
    // Unknown speed makes the whole time unknown, not a time one second short.
    if (!skill.CanTrainWith(attributes))
        return -1;
    return untilEnd + skill.SecondsToTrain(skill.PointsForLevel(next), level, attributes, learningLevel);
}

// Takes the time left from SecondsToTrainSkill and lets LivePoints turn it into points; the stored
// points stay as they are.
qint64 LiveTrainingPoints(const TAttributes &attributes, int learningLevel, const TTrainingState &training)
{
    const TSkill *skill = training.trainingSkill;
    if (!skill)
        return 0;
    const qint64 remaining = SecondsToTrainSkill(*skill, skill->toLevel, attributes, learningLevel, training);
    return skill->LivePoints(learningLevel, attributes, remaining, skill->toLevel);
}

bool SetTrainingEnd(const QString &endText, int level, const TAttributes &attributes, int learningLevel,
                    TTrainingState &training)
{
    TSkill *skill = training.trainingSkill;
    if (!skill)
        return false;
    const TDateTime end = GmtTextToLocal(endText); // may throw: before anything changes
    training.trainingEndText = endText;
    training.trainingToLevel = level;
    training.trainingEnd = end;
    // One clock reading serves both the finished test and the remaining time, so the two cannot
    // disagree. At exactly the end the skill still counts as training, with 0 seconds left.
    const TDateTime now = TDateTime::now();
    if (now > training.trainingEnd) {
        skill->skillPoints = skill->PointsForLevel(level);
        skill->fromLevel = -1;
        skill->toLevel = -1;
        // trainingEnd, trainingEndText and trainingToLevel keep the reported values, so the caller
        // can still read them after a true result.
        training.trainingSkill = nullptr;
        return true;
    }
    // Unknown speed: the stored points are a better guess than -1.
    if (skill->CanTrainWith(attributes)) {
        const qint64 remaining = SecondsBetween(now, training.trainingEnd);
        skill->skillPoints = skill->LivePoints(learningLevel, attributes, remaining, level);
    }
    return false;
}

// False at the exact end, when SetTrainingEnd would still keep the training skill. A past end does
// not clear trainingSkill here.
bool IsTrainingNow(bool visible, const TTrainingState &training)
{
    return visible && training.trainingSkill && TDateTime::now() < training.trainingEnd;
}
