/*
 * Keeps an ordered list of training steps in line with what the owner has already trained. Edits
 * change the entries and then rebuild the queue, which throws the helper steps away, puts the
 * remaining steps back one by one behind newly worked out prerequisites, and drops those with no
 * level left to train. Times come from walking the entries in order with a projection of what
 * earlier steps raise, so a step's time depends on its place. A rebuild can destroy steps and
 * shift positions, so look both up again after an edit. Files and ini sections share one line
 * format and one parser, and hold no helpers.
 */
#include "queue.h"

#include "baseskillset.h"
#include "projection.h"
#include "queueowner.h"
#include "skillmath.h"
#include "skillset.h"
#include "storage/inifile.h"
#include "util/durations.h"
#include "util/errors.h"
#include "util/stamps.h"
#include "util/textutil.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

const QString &header()
{
    static const QString text = QStringLiteral("#:SKILLQUEUE");
    return text;
}

// Negative results are passed on as they are: callers read -1 as an unknown time and anything
// lower as seconds past the finish.
qint64 secondsAt(const TQueueItem &step, const TProjection &projection, const TTrainingState &training)
{
    const TSkill &skill = *step.skill;
    if (skill.fromLevel >= skill.toLevel)
        return 0;
    return SecondsToTrainSkill(skill, skill.toLevel, projection.attributes(), projection.learningLevel(),
                               training);
}

// Levels beyond 0..5 have no points the arithmetic could hold.
int levelOf(const QString &text)
{
    // Text that does not parse counts as level 0, and a number such as 7 becomes 5.
    int value = 0;
    return ParseIniInteger(text, &value) ? std::clamp(value, 0, 5) : 0;
}

// The C locale keeps day and month names in English whatever the user's locale is.
QString finishText(TDateTime finish)
{
    return QLocale::c().toString(finish.toLocal(), QStringLiteral("dddd d MMM, hh:mm:ss"));
}

qint32 pixel(double x)
{
    // The clamp comes before the cast, since converting a double outside the qint32 range is
    // undefined.
    return static_cast<qint32>(std::clamp(std::trunc(x), -2147483648.0, 2147483647.0));
}

TQueueEditResult refused(const QString &message = QString())
{
    return {false, message};
}

} // namespace

QString TQueueDisplay::text() const
{
    QString out;
    for (const TQueueRow &row : rows) {
        out += QStringList{row.skill, row.level, row.percentage, row.time, row.range, row.note}.join(u'\t');
        out += u'\n';
    }
    return out + totalLine + u'\n';
}

TQueue::TQueue(const TBaseSkillSet *database, TQueueOwner *owner) : database(database), owner(owner) {}

TQueue::~TQueue() = default;

QString TQueue::SectionName(const QString &characterName)
{
    return QStringLiteral("skillqueue.") + characterName;
}

qsizetype TQueue::IndexOf(const TQueueItem *step) const
{
    for (qsizetype i = 0; i < count(); ++i) {
        if (at(i) == step)
            return i;
    }
    return -1;
}

// Among the steps of one skill, returns the one with the highest value of the kind `mode` selects:
// 0 for Level(), 1 for fromLevel, 2 for toLevel. With steps 1-2 and 2-4, mode 2 gives the second.
// On a tie the earlier step wins, and null means no match or an unknown mode.
TQueueItem *TQueue::FindStep(const QString &name, int mode) const
{
    if (mode < 0 || mode > 2)
        return nullptr;
    TQueueItem *best = nullptr;
    int bestValue = 0;
    for (const Entry &e : m_entries) {
        // Case folding keeps the length: the cheap test rules out nearly every step.
        if (e.name.size() != name.size() || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const TSkill &s = *e.item->skill;
        const int value = mode == 0 ? s.Level() : mode == 1 ? s.fromLevel : s.toLevel;
        if (!best || value > bestValue) {
            best = e.item.get();
            bestValue = value;
        }
    }
    return best;
}

// Returns null for a name the database lacks. A new step goes to the end with its levels still to
// be filled in by the caller; without `forceNew` the first step of the same skill is reused
// instead, and its points are overwritten.
TQueueItem *TQueue::AddByName(const QString &name, qint64 points, bool forceNew)
{
    changed = true;
    const TBaseSkill *base = database ? database->FindSkill(name) : nullptr;
    if (!base)
        return nullptr;
    TQueueItem *step = nullptr;
    if (!forceNew) {
        const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [base](const Entry &e) {
            return e.name.compare(base->name, Qt::CaseInsensitive) == 0;
        });
        if (it != m_entries.cend())
            step = it->item.get();
    }
    if (!step) {
        auto created = std::make_unique<TQueueItem>(std::make_unique<TSkill>(), owner);
        // Must be set before insertEntry, which stores the skill's name in the entry for later
        // searches.
        created->skill->baseSkill = base;
        step = created.get();
        insertEntry(std::move(created), -1);
    }
    step->skill->baseSkill = base;
    step->skill->skillPoints = points;
    return step;
}

// Takes ownership in every case: a step whose skill is already at level 5 is destroyed here, so
// callers must not use a pointer to it unless kInserted comes back.
int TQueue::InsertStep(std::unique_ptr<TQueueItem> step, int toLevel, int position)
{
    if (!step)
        return kInserted;
    changed = true;
    if (step->skill->Level() == 5)
        return kAlreadyLevel5;
    step->skill->toLevel = std::clamp(toLevel, 0, 5);
    insertEntry(std::move(step), position);
    return kInserted;
}

// The step works on its own copy of the trained skill, so changing its levels leaves the owner's
// skill alone. The returned pointer belongs to the queue; null means an unknown name or a skill
// already at level 5.
TQueueItem *TQueue::AddToQueue(const QString &name, int toLevel, int position)
{
    const TBaseSkill *base = database ? database->FindSkill(name) : nullptr;
    if (!base)
        return nullptr;
    auto skill = std::make_unique<TSkill>();
    if (const TSkill *trained = owner ? owner->ownerSkills().FindSkill(base->name) : nullptr) {
        skill->owner = trained->owner;
        skill->Assign(*trained);
    } else {
        skill->baseSkill = base;
    }
    auto step = std::make_unique<TQueueItem>(std::move(skill), owner);
    TQueueItem *added = step.get();
    return InsertStep(std::move(step), toLevel, position) == kInserted ? added : nullptr;
}

void TQueue::RemoveStep(qsizetype position)
{
    if (!validPosition(position))
        return;
    takeAt(position);
    changed = true;
    // Prerequisites that only the removed step needed must go too, and steps after it may now
    // start from a lower level.
    TidyQueue();
}

void TQueue::EmptyQueue(bool all)
{
    const TSkill *training = owner ? owner->ownerTraining().trainingSkill : nullptr;
    // Walks backwards so that taking a step out does not shift the positions still to be visited.
    for (qsizetype i = count() - 1; i >= 0; --i) {
        changed = true;
        // Compares skill pointers, not names, so only the step that shares the owner's training
        // skill is kept, not another step of the same skill.
        if (!all && training && at(i)->skill == training)
            continue;
        takeAt(i);
    }
    TidyQueue();
}

void TQueue::TidyQueue()
{
    for (qsizetype i = count() - 1; i >= 0; --i) {
        if (at(i)->helper)
            takeAt(i);
    }
    RebuildQueue();
}

// Empties the list and refills it in order, so while a step is being placed the queue holds only
// what comes before it. Its start is the highest of the trained level, the level queued so far and
// its own level. With level 2 trained and steps to 4, 3 and 5, the first becomes 2-4, the second
// is dropped because it would start at 4, and the third becomes 4-5.
void TQueue::RebuildQueue()
{
    const TSkill *training = owner ? owner->ownerTraining().trainingSkill : nullptr;
    std::vector<std::unique_ptr<TQueueItem>> taken;
    taken.reserve(m_entries.size());
    for (Entry &e : m_entries) {
        // A detached step belongs to no queue until insertEntry sets this again.
        e.item->m_queue = nullptr;
        if (e.item->helper)
            continue;
        // A step still borrowing a skill that no longer trains must not share its levels.
        if (!e.item->ownsSkill() && e.item->skill != training)
            e.item->takeOwnCopy();
        taken.push_back(std::move(e.item));
    }
    m_entries.clear();

    size_t next = 0;
    try {
        for (; next < taken.size(); ++next) {
            std::unique_ptr<TQueueItem> &step = taken[next];
            TSkill &skill = *step->skill;
            // Runs before the step itself is inserted, so its helpers land directly in front of
            // it.
            step->hasHelpers = skill.baseSkill && InsertPrerequisites(skill.baseSkill->requirements);
            const QString name = skill.BaseName();
            const int trained = owner ? owner->ownerSkills().SkillLevelOrZero(name) : 0;
            int queued = 0;
            // Level 0 is met by any queue; the call is made only for the queued level it reports.
            HasQueuedAtLevel(name, 0, &queued);
            skill.fromLevel = std::max({trained, queued, skill.Level()});
            if (skill.fromLevel < skill.toLevel)
                InsertStep(std::move(step), skill.toLevel, -1);
            // Destroys a step with nothing left to train; after a successful insert the pointer is
            // already empty and this does nothing.
            step.reset();
        }
    } catch (...) {
        // A requirement with an unreadable level throws from InsertPrerequisites. The steps not
        // yet placed are put back at the end so that the user's queue is not lost, then the error
        // goes on to the caller.
        for (; next < taken.size(); ++next) {
            if (taken[next])
                insertEntry(std::move(taken[next]), -1);
        }
        throw;
    }
}

// Judges by the highest level any step of the skill trains to; a skill that is not queued counts
// as level 0.
bool TQueue::HasQueuedAtLevel(const QString &name, int level, int *queuedLevel) const
{
    const TQueueItem *step = FindStep(name, 2);
    const int queued = step ? std::max(step->skill->toLevel, step->skill->Level()) : 0;
    if (queuedLevel)
        *queuedLevel = queued;
    return queued >= level;
}

bool TQueue::InsertPrerequisites(const QList<TSkillRequirement> &requirements)
{
    std::vector<const TBaseSkill *> path;
    return insertPrerequisites(requirements, path);
}

// `path` holds the skills whose prerequisites are being inserted: a database whose requirements
// form a ring must not recurse for ever.
bool TQueue::insertPrerequisites(const QList<TSkillRequirement> &requirements, std::vector<const TBaseSkill *> &path)
{
    bool added = false;
    for (const TSkillRequirement &requirement : requirements) {
        // The level is what follows the first '='. It is parsed before the skill is checked for
        // null, so a malformed level throws even when the requirement names no known skill.
        const qsizetype eq = requirement.text.indexOf(u'=');
        const QString levelText = eq < 0 ? QString() : requirement.text.mid(eq + 1);
        int level = 0;
        if (!ParseIniInteger(levelText, &level))
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(levelText));
        const TBaseSkill *required = requirement.skill;
        if (!required)
            continue;
        int trained = 0;
        int queued = 0;
        if (owner && owner->ownerSkills().HasSkillAtLevel(required->name, level, &trained))
            continue;
        if (HasQueuedAtLevel(required->name, level, &queued))
            continue;
        if (std::find(path.cbegin(), path.cend(), required) != path.cend())
            continue;
        // The helper covers only the missing levels: with level 4 required, 2 trained and 3
        // queued, it runs from 3 to 4.
        const int current = std::max(trained, queued);
        path.push_back(required);
        // Goes deeper before adding this skill, because steps are appended and each prerequisite
        // has to stand ahead of what needs it.
        insertPrerequisites(required->requirements, path);
        path.pop_back();
        if (TQueueItem *step = AddToQueue(required->name, level, -1)) {
            step->helper = true;
            step->skill->fromLevel = current;
        }
        added = true;
    }
    return added;
}

// Leaves at most one step sharing the owner's training skill, and puts it at the front, where
// SecondsWithLeadingSteps looks for it. Other sharing steps get copies of their own, so they no
// longer follow that skill's changes. With null, no step shares a skill afterwards. Nothing is
// rebuilt here, so levels and helpers stay as they were until the next rebuild.
void TQueue::SetTrainingStep(TSkill *trainingSkill)
{
    qsizetype borrowing = -1;
    for (qsizetype i = 0; i < count(); ++i) {
        TQueueItem *step = at(i);
        if (step->ownsSkill())
            continue;
        if (step->skill == trainingSkill && borrowing < 0)
            borrowing = i;
        else
            step->takeOwnCopy();
    }
    if (!trainingSkill)
        return;
    changed = true;
    if (borrowing >= 0)
        insertEntry(takeAt(borrowing), 0);
    else
        insertEntry(std::make_unique<TQueueItem>(trainingSkill, owner), 0);
}

// Passes over every step ahead of the wanted one, so use AllStepSeconds when more than one time is
// needed. Returns -1 without an owner or for a step that is not in this queue.
qint64 TQueue::StepSeconds(const TQueueItem *step) const
{
    if (!owner)
        return -1;
    TProjection projection(*owner);
    for (const Entry &e : m_entries) {
        if (e.item.get() == step)
            return secondsAt(*step, projection, owner->ownerTraining());
        projection.passOver(*e.item->skill);
    }
    return -1;
}

std::vector<qint64> TQueue::AllStepSeconds() const
{
    std::vector<qint64> seconds;
    if (!owner) {
        seconds.assign(m_entries.size(), -1);
        return seconds;
    }
    seconds.reserve(m_entries.size());
    TProjection projection(*owner);
    const TTrainingState &training = owner->ownerTraining();
    for (const Entry &e : m_entries) {
        seconds.push_back(secondsAt(*e.item, projection, training));
        // Passed over only after it is timed, since a step does not profit from its own levels: a
        // "Learning" step from 3 to 4 is timed at level 3 and the next step at level 4.
        projection.passOver(*e.item->skill);
    }
    return seconds;
}

// Times the queue as if `leading` stood right after the step in training, without touching the
// entries. The time of the step in training goes into `rest`, as do the steps behind the leading
// ones. With `leadingOnly` the walk stops early, and `rest` then covers at most the step in
// training.
TQueue::LeadTimes TQueue::SecondsWithLeadingSteps(const std::vector<TSkill> &leading, bool leadingOnly) const
{
    LeadTimes times;
    if (!owner) {
        times.leading = times.rest = -1;
        return times;
    }
    TProjection projection(*owner);
    const TTrainingState &training = owner->ownerTraining();
    // Only what is still to train counts; an unknown time makes the whole sum unknown.
    const auto add = [](qint64 &sum, qint64 seconds) {
        if (sum == -1)
            return;
        if (seconds == -1)
            sum = -1;
        else if (seconds > 0)
            sum += seconds;
    };
    const auto passStep = [&](const TQueueItem &step) {
        add(times.rest, secondsAt(step, projection, training));
        projection.passOver(*step.skill);
    };
    size_t next = 0;
    // A front step that does not own its skill is the one in training; it keeps its place ahead of
    // the leading steps.
    if (!m_entries.empty() && !m_entries.front().item->ownsSkill())
        passStep(*m_entries[next++].item);
    for (const TSkill &skill : leading) {
        add(times.leading, skill.fromLevel >= skill.toLevel
                               ? 0
                               : SecondsToTrainSkill(skill, skill.toLevel, projection.attributes(),
                                                     projection.learningLevel(), training));
        projection.passOver(skill);
    }
    if (leadingOnly)
        return times;
    for (; next < m_entries.size(); ++next)
        passStep(*m_entries[next].item);
    return times;
}

TQueueDisplay TQueue::QueueRows(const TQueueStyleOptions &options)
{
    RebuildQueue();
    TQueueDisplay display;
    display.rows.reserve(m_entries.size());
    // Read after the rebuild, so that index i in `seconds` and in the entries means the same step.
    const std::vector<qint64> seconds = AllStepSeconds();
    const TDateTime now = TDateTime::now();
    qint64 sum = 0;
    for (qsizetype i = 0; i < count(); ++i) {
        TQueueItem *step = at(i);
        const TSkill &skill = *step->skill;
        TQueueRow row;
        row.step = step;
        row.skill = nameAt(i);
        row.level = LevelToRoman(skill.toLevel);
        // Cleared first, so a step that is done, overdue or of unknown time does not keep a finish
        // time from an earlier call; StepStates relies on that.
        step->finishTime = TDateTime();
        if (skill.fromLevel >= skill.toLevel) {
            row.time = QStringLiteral("0");
            row.range = QStringLiteral("done");
        } else {
            const qint64 s = seconds[static_cast<size_t>(i)];
            step->seconds = s;
            // Has to be tested before the general negative case, because -1 marks an unknown time
            // and not one second overdue.
            if (s == -1) {
                row.time = QStringLiteral("unknown");
                row.note = QStringLiteral("invalid attribute values");
            } else if (s < 0) {
                row.time = QStringLiteral("training finished");
                row.note = QStringLiteral("for ") + FormatDuration(0, -s);
            } else {
                sum += s;
                row.counted = s;
                // Steps run one after another, so a step of 50 seconds behind one of 100 finishes
                // 150 seconds from now.
                step->finishTime = AddSeconds(now, sum);
                row.note = finishText(step->finishTime);
                row.time = FormatDuration(0, s);
                row.range = QStringLiteral("from %1 to %2").arg(skill.fromLevel).arg(skill.toLevel);
                row.percentage = QString::number(skill.PercentDone());
            }
        }
        display.rows.push_back(std::move(row));
    }
    // Styles depend on the finish times, so they are chosen once the loop above has set them.
    for (qsizetype i = 0; i < count(); ++i)
        display.rows[static_cast<size_t>(i)].style = StepStyle(i, options);
    display.totalSeconds = sum;
    display.totalLine = QStringLiteral("total: ") + FormatDuration(0, sum);
    return display;
}

// Updates the running row and the total without a rebuild, so it can be called often. The rows
// hold plain pointers to steps: `display` must come from a QueueRows call since which no step has
// been destroyed.
void TQueue::RefreshTrainingRow(TQueueDisplay &display) const
{
    if (!owner)
        return;
    const TTrainingState &training = owner->ownerTraining();
    TSkill *skill = training.trainingSkill;
    if (!skill)
        return;
    const auto row = std::find_if(display.rows.begin(), display.rows.end(),
                                  [skill](const TQueueRow &r) { return r.step && r.step->skill == skill; });
    if (row == display.rows.end())
        return;
    // Taken straight from the owner without a projection, as the skill in training gains nothing
    // from steps still waiting.
    const TAttributes attributes = owner->GetAttributes();
    const int learning = owner->LearningLevel();
    const qint64 left = SecondsToTrainSkill(*skill, skill->toLevel, attributes, learning, training);
    if (left == -1)
        return;
    row->percentage = left < 0 ? QStringLiteral("100")
                               : QString::number(skill->LivePercentDone(learning, attributes, left));
    row->time = FormatDuration(0, left);
    // An overdue skill counts as 0, so it cannot shorten the total. The other rows keep the time
    // they had: 90 seconds left here and 50 in another row make 140.
    row->counted = std::max<qint64>(0, left);
    qint64 sum = 0;
    for (const TQueueRow &r : display.rows)
        sum += r.counted;
    display.totalSeconds = sum;
    display.totalLine = QStringLiteral("total: ") + FormatDuration(0, sum);
}

// The first state is one of "helper", "hashelper" and "normal"; "nobook" and "blocked" may follow
// it. An invalid position gives an empty list.
QStringList TQueue::StepStates(qsizetype position, const TQueueStyleOptions &options) const
{
    if (!validPosition(position))
        return {};
    const TQueueItem *step = at(position);
    QStringList states{step->helper       ? QStringLiteral("helper")
                       : step->hasHelpers ? QStringLiteral("hashelper")
                                          : QStringLiteral("normal")};
    if (options.highlightBooks && owner) {
        const QString &name = nameAt(position);
        if (!owner->ownerBooks().FindSkill(name) && !owner->ownerSkills().FindSkill(name))
            states << QStringLiteral("nobook");
    }
    // `finishTime` is the value set by the last QueueRows call and is null when no finish could be
    // worked out.
    if (options.isBlocked && !step->finishTime.isNull() && options.isBlocked(step->finishTime))
        states << QStringLiteral("blocked");
    return states;
}

// Reduces the states to one, "blocked" before "nobook" before the first in the list, so a helper
// that is also blocked shows as "blocked". Without states it falls back to "normal".
QString TQueue::StepStyle(qsizetype position, const TQueueStyleOptions &options) const
{
    const QStringList states = StepStates(position, options);
    for (const QString &preferred : {QStringLiteral("blocked"), QStringLiteral("nobook")}) {
        if (states.contains(preferred))
            return preferred;
    }
    return states.value(0, QStringLiteral("normal"));
}

std::vector<qint64> TQueue::LayoutBars(int stripWidth, int daysShown, int top, int bottom)
{
    std::vector<qint64> seconds = AllStepSeconds();
    // Pixels per second, or 0 when no days are shown, which avoids dividing by zero and leaves
    // every bar without width at 120. With a strip of 860 and one day shown, a day takes 720
    // pixels, so a half-day step at the front runs from 120 to 480.
    const double scale = daysShown > 0 ? (stripWidth - 140) / (daysShown * kSecondsPerDay) : 0.0;
    qint64 sum = 0;
    for (qsizetype i = 0; i < count(); ++i) {
        TBarRect &bar = at(i)->barRect;
        bar.left = pixel(120 + double(sum) * scale);
        // Unknown and overdue times take no width. Both edges come from the running sum, so each
        // bar starts exactly where the one before it ends.
        sum += std::max<qint64>(0, seconds[static_cast<size_t>(i)]);
        bar.right = pixel(120 + double(sum) * scale);
        bar.top = top;
        bar.bottom = bottom;
    }
    return seconds;
}

QString TQueue::BarHint(const TQueueItem &step)
{
    return QStringLiteral("%1 training from %2 to %3")
        .arg(step.skill->BaseName())
        .arg(step.skill->fromLevel)
        .arg(step.skill->toLevel);
}

// Picks the level in a fixed order. A skill already queued gets one level above its highest queued
// one, whatever `level` says: queued to 3 and dropped with 5, it gets a step from 3 to 4.
// Otherwise a level within 0..5 is used as given, then the level after the trained one, then level
// 1.
TQueueEditResult TQueue::DropSkill(const QString &name, int level, int position)
{
    const TBaseSkill *base = database ? database->FindSkill(name) : nullptr;
    if (!base || !owner)
        return refused();
    const TSkillSet &skills = owner->ownerSkills();
    if (skills.HasSkillAtLevel(base->name, 5))
        return refused(QStringLiteral("%1 already has %2 trained to level 5").arg(owner->ownerName(), base->name));

    int result = kAlreadyLevel5;
    if (const TQueueItem *queued = FindStep(base->name, 2)) {
        if (queued->skill->toLevel >= 5)
            return refused(QStringLiteral("this skill is already queued to level 5"));
        auto step = copyStep(*queued->skill);
        const int from = queued->skill->toLevel;
        step->skill->fromLevel = from;
        result = InsertStep(std::move(step), from + 1, position);
    } else if (level >= 0 && level <= 5) {
        result = AddToQueue(base->name, level, position) ? kInserted : kAlreadyLevel5;
    } else if (const TSkill *trained = skills.FindSkill(base->name)) {
        auto step = copyStep(*trained);
        const int from = trained->Level();
        step->skill->fromLevel = from;
        result = InsertStep(std::move(step), from + 1, position);
    } else {
        result = AddToQueue(base->name, 1, position) ? kInserted : kAlreadyLevel5;
    }
    RebuildQueue();
    return {result == kInserted, QString()};
}

// Splits "Logic IV" into "Logic" and 4. The whole text is tried as a skill name first, so a name
// whose last word could pass for a numeral stays in one piece. A level of -1 tells DropSkill that
// none was given.
void TQueue::SplitDroppedText(const QString &text, QString *name, int *level) const
{
    *name = text;
    *level = -1;
    if (database && database->FindSkill(text))
        return;
    const qsizetype blank = text.lastIndexOf(u' ');
    if (blank < 0)
        return;
    const int carried = RomanToLevel(text.mid(blank + 1));
    if (carried > 5)
        return;
    *name = text.left(blank);
    *level = carried;
}

TQueueEditResult TQueue::MoveStep(qsizetype from, qsizetype to)
{
    if (!editable(from))
        return refused();
    // A target outside the queue means its end.
    if (!validPosition(to))
        to = count() - 1;
    if (to == from)
        return refused();
    return moveAndRebuild(from, to);
}

// Skips helpers and takes the place of the nearest ordinary step above. In A, helper, B, moving B
// up gives B, A, helper; the rebuild then drops the helper and inserts it again where it is
// needed.
TQueueEditResult TQueue::MoveUp(qsizetype position)
{
    if (!editable(position))
        return refused();
    for (qsizetype i = position - 1; i >= 0; --i) {
        if (!at(i)->helper)
            return moveAndRebuild(position, i);
    }
    return refused();
}

TQueueEditResult TQueue::MoveDown(qsizetype position)
{
    if (!editable(position))
        return refused();
    for (qsizetype i = position + 1; i < count(); ++i) {
        if (!at(i)->helper)
            return moveAndRebuild(position, i);
    }
    return refused();
}

TQueueEditResult TQueue::IncreaseLevel(qsizetype position)
{
    if (!editable(position) || at(position)->skill->toLevel >= 5)
        return refused();
    ++at(position)->skill->toLevel;
    changed = true;
    // A later step of the same skill may lose its purpose: with steps 1-2 and 2-3, raising the
    // first to 3 makes the rebuild drop the second.
    RebuildQueue();
    return {true, QString()};
}

TQueueEditResult TQueue::DecreaseLevel(qsizetype position)
{
    if (!editable(position))
        return refused();
    TSkill &skill = *at(position)->skill;
    // Keeps at least one level to train: with the skill at level 2, a step to 3 cannot be lowered.
    if (skill.toLevel <= 1 || skill.toLevel <= skill.Level() + 1)
        return refused();
    --skill.toLevel;
    changed = true;
    RebuildQueue();
    return {true, QString()};
}

TQueueEditResult TQueue::DeleteStep(qsizetype position)
{
    if (!validPosition(position))
        return refused();
    // Deleting a helper would have no lasting effect, as the rebuild adds it again while a step
    // still needs it.
    if (at(position)->helper)
        return refused(QStringLiteral("unable to manually remove requirement skills"));
    RemoveStep(position);
    return {true, QString()};
}

TQueueEditResult TQueue::PromoteHelper(qsizetype position)
{
    if (!validPosition(position) || !at(position)->helper)
        return refused();
    // Without the flag the step survives rebuilds as one of the user's own and is written out with
    // the queue.
    at(position)->helper = false;
    changed = true;
    RebuildQueue();
    return {true, QString()};
}

// Cuts the first level off into its own step: 1-4 becomes 1-2 and 2-4. A step of a single level is
// followed by the next level instead, so 2-3 becomes 2-3 and 3-4. That needs a level above, so a
// start at 4 or higher is refused.
TQueueEditResult TQueue::SplitStep(qsizetype position)
{
    if (!editable(position))
        return refused();
    TSkill &skill = *at(position)->skill;
    const int a = skill.fromLevel;
    const int b = skill.toLevel;
    if ((a == 4 && b == 5) || a < 0 || a >= 4)
        return refused(QStringLiteral("unable to split skill"));
    skill.toLevel = a + 1;
    auto rest = copyStep(skill);
    rest->skill->fromLevel = a + 1;
    InsertStep(std::move(rest), b == a + 1 ? a + 2 : b, static_cast<int>(position + 1));
    RebuildQueue();
    return {true, QString()};
}

TQueueEditResult TQueue::SetAsTrainingSkill(qsizetype position)
{
    if (!editable(position) || !owner)
        return refused();
    owner->startTrainingFromQueue(nameAt(position));
    return {true, QString()};
}

void TQueue::ClearTrainingSkill()
{
    if (owner)
        owner->clearTrainingFromQueue();
}

// Lines are numbered by position with helpers counted, so the numbers may have gaps: behind one
// helper, the first line starts with 2. Reading ignores the number and goes by the order of the
// lines.
QString TQueue::QueueText() const
{
    QString text = header() + u'\n';
    for (qsizetype i = 0; i < count(); ++i) {
        const TSkill &skill = *at(i)->skill;
        if (at(i)->helper)
            continue;
        text += QStringLiteral("%1#%2=%3-%4\n").arg(i + 1).arg(nameAt(i)).arg(skill.fromLevel).arg(skill.toLevel);
    }
    return text;
}

void TQueue::ExportToFile(const QString &path)
{
    RebuildQueue();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QueueText().toUtf8()) < 0 || !file.commit())
        throw EFileError(QStringLiteral("unable to write queue file %1: %2").arg(path, file.errorString()));
}

// Adds the file's steps behind those already queued; empty the queue first to replace it. The
// first line must match the header exactly, and parseQueue later skips it because it has no '='.
int TQueue::ImportFromFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return kFileNotFound;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return kNotAQueueFile;
    const QString text = QString::fromUtf8(bytes);
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
    if (QStringView(text).left(end) != header())
        return kNotAQueueFile;
    parseQueue(text);
    return kImported;
}

// Reads "3#Logic=2-4" as a step of Logic from 2 to 4. Lines without '=', without '-' after it, or
// with a name the database lacks are skipped. The start level is provisional, since the rebuild at
// the end works it out anew.
void TQueue::parseQueue(const QString &text)
{
    try {
        QStringView rest(text);
        while (!rest.isEmpty()) {
            qsizetype end = 0;
            while (end < rest.size() && rest.at(end) != u'\r' && rest.at(end) != u'\n')
                ++end;
            const QStringView line = rest.left(end);
            // Counts "\r\n" as one line end; a lone '\r' or '\n' ends a line too.
            if (end < rest.size() && rest.at(end) == u'\r' && end + 1 < rest.size() && rest.at(end + 1) == u'\n')
                ++end;
            rest = rest.mid(std::min(end + 1, rest.size()));

            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QStringView key = line.left(eq);
            const QStringView value = line.mid(eq + 1);
            const qsizetype dash = value.indexOf(u'-');
            if (dash < 0)
                continue;
            // Without a '#', indexOf gives -1 and the whole key is taken as the name.
            const QString name = key.mid(key.indexOf(u'#') + 1).toString();
            // Forced to be new, so that two lines for one skill stay two steps.
            TQueueItem *step = AddByName(name, 0, true);
            if (!step)
                continue;
            step->skill->skillPoints = owner ? owner->ownerSkills().SkillPointsOf(name) : 0;
            step->skill->fromLevel = levelOf(value.left(dash).toString());
            step->skill->toLevel = levelOf(value.mid(dash + 1).toString());
        }
        RebuildQueue();
    } catch (const std::exception &e) {
        throw SkwError(QStringLiteral("[parseQueue] ") + QString::fromStdString(e.what()));
    }
}

void TQueue::SaveTo(TIniFile &ini, const QString &section)
{
    RebuildQueue();
    WriteTo(ini, section);
    // Cleared last, because the rebuild sets it through InsertStep and a write that throws must
    // leave the queue marked as changed.
    changed = false;
}

void TQueue::WriteTo(TIniFile &ini, const QString &section) const
{
    // Keys carry the position, so entries of a longer or differently ordered queue would otherwise
    // remain beside the new ones.
    ini.EraseSection(section);
    for (qsizetype i = 0; i < count(); ++i) {
        const TQueueItem *step = at(i);
        if (step->helper)
            continue;
        ini.WriteString(section, QStringLiteral("%1#%2").arg(i + 1).arg(nameAt(i)),
                        QStringLiteral("%1-%2").arg(step->skill->fromLevel).arg(step->skill->toLevel));
    }
}

void TQueue::LoadFrom(const TIniFile &ini, const QString &section)
{
    parseQueue(ini.ReadSectionValues(section).join(u'\n'));
}

// Takes ownership; a negative position or one past the end appends.
void TQueue::insertEntry(std::unique_ptr<TQueueItem> step, qsizetype position)
{
    if (!step->owner)
        step->owner = owner;
    step->m_queue = this;
    // Braces evaluate from left to right, so the name is read before the step is moved away.
    Entry entry{step->skill->BaseName(), std::move(step)};
    if (position < 0 || position > count())
        position = count();
    m_entries.insert(m_entries.begin() + position, std::move(entry));
}

// Does not check `position`, so callers must pass a valid one. The caller owns the step
// afterwards.
std::unique_ptr<TQueueItem> TQueue::takeAt(qsizetype position)
{
    std::unique_ptr<TQueueItem> step = std::move(m_entries[static_cast<size_t>(position)].item);
    m_entries.erase(m_entries.begin() + position);
    step->m_queue = nullptr;
    return step;
}

// The new step owns its copy, so its levels can be changed without affecting `skill`, which may be
// the owner's own.
std::unique_ptr<TQueueItem> TQueue::copyStep(const TSkill &skill) const
{
    auto copy = std::make_unique<TSkill>();
    copy->owner = skill.owner;
    copy->Assign(skill);
    return std::make_unique<TQueueItem>(std::move(copy), owner);
}

TQueueEditResult TQueue::moveAndRebuild(qsizetype from, qsizetype to)
{
    // The step is taken out before it is inserted, so `to` is its index in the finished order:
    // moving A from 0 to 2 in A, B, C gives B, C, A. The rebuild may shift it again by adding or
    // dropping helpers.
    insertEntry(takeAt(from), to);
    changed = true;
    RebuildQueue();
    return {true, QString()};
}
