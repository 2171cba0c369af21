#include "learningadvisor.h"

#include "baseskillset.h"
#include "learningskills.h"
#include "projection.h"
#include "queue.h"
#include "queueowner.h"
#include "skill.h"
#include "skillset.h"
#include "util/textutil.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kUnknown = -1;
// The most orders of the chosen levels compared one by one; beyond it neighbours are swapped.
constexpr qint64 kMostOrderStates = 50000;

// One level of `skill`, trained on from the points `own` holds towards it.
TSkill levelStep(const TBaseSkill *skill, const TSkill *own, int from)
{
    TSkill step;
    step.baseSkill = skill;
    step.skillPoints = own ? own->skillPoints : 0;
    step.fromLevel = from;
    step.toLevel = from + 1;
    return step;
}

// What the advisor asks of the queue: its time with steps trained first, the level a skill stands at,
// and the one-level steps that raise a skill (prerequisites first).
class Planner {
public:
    explicit Planner(const TQueue &queue) : m_queue(queue)
    {
        for (qsizetype i = 0; i < queue.count(); ++i) {
            const TQueueItem *step = queue.at(i);
            if (step->ownsSkill() && step->skill->baseSkill)
                m_inQueue.insert(step->skill->baseSkill);
        }
    }

    qint64 total(const std::vector<TSkill> &steps, bool leadingOnly = false) const
    {
        const TQueue::LeadTimes t = m_queue.SecondsWithLeadingSteps(steps, leadingOnly);
        return t.leading == kUnknown || t.rest == kUnknown ? kUnknown : t.leading + t.rest;
    }

    // The level `skill` stands at once `steps` are trained: trained, or in training, or raised by them.
    int levelOf(const TBaseSkill *skill, const QHash<const TBaseSkill *, int> &raised) const
    {
        if (const auto it = raised.constFind(skill); it != raised.constEnd())
            return *it;
        int level = 0;
        if (const TSkill *own = ownSkill(skill))
            level = std::max(own->Level(), 0);
        const TTrainingState &training = m_queue.owner->ownerTraining();
        if (training.trainingSkill && training.trainingSkill->baseSkill == skill)
            level = std::max(level, int(training.trainingToLevel));
        return level;
    }

    // Appends the one-level steps that take `skill` to `level`, its prerequisites first. False
    // when a skill on the way has a step in the queue already.
    bool raise(const TBaseSkill *skill, int level, QHash<const TBaseSkill *, int> &raised,
               std::vector<TSkill> &steps, int depth = 0) const
    {
        const int current = levelOf(skill, raised);
        if (current >= level)
            return true;
        if (m_inQueue.contains(skill) || depth > 8)
            return false;
        for (const TSkillRequirement &requirement : skill->requirements) {
            int needed = 0;
            if (!requirement.skill || !ParseIniInteger(requirement.text.section(u'=', 1), &needed) ||
                !raise(requirement.skill, std::clamp(needed, 0, 5), raised, steps, depth + 1))
                return false;
        }
        const TSkill *own = ownSkill(skill);
        for (int from = current; from < level; ++from)
            steps.push_back(levelStep(skill, own, from));
        raised.insert(skill, level);
        return true;
    }

    const TSkill *ownSkill(const TBaseSkill *skill) const
    {
        return m_queue.owner->ownerSkills().FindSkill(skill->name);
    }

    // The chosen levels in their cheapest order: each order of them passes through sets of levels
    // reached, and a level's time depends only on the set reached before it, so the cheapest way
    // through every set is found once. False (nothing changed) when there are too many sets.
    bool orderBest(std::vector<TSkill> &chosen) const;

private:
    const TQueue &m_queue;
    QSet<const TBaseSkill *> m_inQueue;
};

// The learning skills worth trying for this queue: "Learning", and the attribute skills of the
// attributes its steps still to train use.
std::vector<const TBaseSkill *> candidatesFor(const TQueue &queue)
{
    QList<TAttribute> attributes;
    for (qsizetype i = 0; i < queue.count(); ++i) {
        const TQueueItem *step = queue.at(i);
        const TSkill &skill = *step->skill;
        if (!step->ownsSkill() || !skill.baseSkill || skill.fromLevel >= skill.toLevel)
            continue; // the step in training ends when it ends
        for (const TAttribute a : {skill.baseSkill->primaryAttribute, skill.baseSkill->secondaryAttribute})
            if (!attributes.contains(a))
                attributes << a;
    }
    std::vector<const TBaseSkill *> out;
    if (attributes.isEmpty())
        return out;
    QStringList names{QStringLiteral("Learning")};
    std::sort(attributes.begin(), attributes.end());
    for (const TAttribute a : attributes)
        names << AttributeSkillNames(a);
    for (const QString &name : names)
        if (const TBaseSkill *skill = queue.database->FindSkill(name))
            out.push_back(skill);
    return out;
}

bool Planner::orderBest(std::vector<TSkill> &chosen) const
{
    struct Axis {
        const TBaseSkill *skill;
        const TSkill *own;
        int from, to;
        qint64 stride;
    };
    std::vector<Axis> axes;
    for (const TSkill &step : chosen) {
        auto it = std::find_if(axes.begin(), axes.end(), [&](const Axis &a) { return a.skill == step.baseSkill; });
        if (it == axes.end())
            axes.push_back({step.baseSkill, ownSkill(step.baseSkill), step.fromLevel, step.toLevel, 0});
        else
            it->to = std::max(it->to, int(step.toLevel));
    }
    qint64 states = 1;
    for (Axis &a : axes) {
        a.stride = states;
        states *= a.to - a.from + 1;
        if (states > kMostOrderStates)
            return false;
    }
    const TQueueOwner &owner = *m_queue.owner;
    const TTrainingState &training = owner.ownerTraining();
    TProjection start(owner);
    if (m_queue.count() > 0 && !m_queue.at(0)->ownsSkill())
        start.passOver(*m_queue.at(0)->skill);

    constexpr qint64 kNever = std::numeric_limits<qint64>::max();
    std::vector<qint64> cost(size_t(states), kNever);
    std::vector<qint8> came(size_t(states), -1); // the axis whose level led here
    cost[0] = 0;
    std::vector<int> level(axes.size());
    for (qint64 s = 0; s < states; ++s) {
        if (cost[size_t(s)] == kNever)
            continue;
        TProjection here = start;
        for (size_t i = 0; i < axes.size(); ++i) {
            level[i] = axes[i].from + int(s / axes[i].stride % (axes[i].to - axes[i].from + 1));
            TSkill gained;
            gained.baseSkill = axes[i].skill;
            gained.fromLevel = axes[i].from;
            gained.toLevel = level[i];
            here.passOver(gained);
        }
        const TAttributes attributes = here.attributes();
        for (size_t i = 0; i < axes.size(); ++i) {
            if (level[i] >= axes[i].to)
                continue;
            bool allowed = true;
            for (const TSkillRequirement &r : axes[i].skill->requirements) {
                for (size_t j = 0; j < axes.size(); ++j)
                    if (axes[j].skill == r.skill)
                        allowed = allowed && level[j] >= r.text.section(u'=', 1).toInt();
            }
            if (!allowed)
                continue;
            const TSkill step = levelStep(axes[i].skill, axes[i].own, level[i]);
            const qint64 t = SecondsToTrainSkill(step, step.toLevel, attributes, here.learningLevel(), training);
            if (t == kUnknown)
                continue;
            const size_t next = size_t(s + axes[i].stride);
            if (cost[size_t(s)] + std::max<qint64>(t, 0) < cost[next]) {
                cost[next] = cost[size_t(s)] + std::max<qint64>(t, 0);
                came[next] = qint8(i);
            }
        }
    }
    if (cost[size_t(states - 1)] == kNever)
        return false;
    std::vector<TSkill> ordered(chosen.size());
    qint64 s = states - 1;
    for (size_t k = ordered.size(); k-- > 0;) {
        const Axis &a = axes[size_t(came[size_t(s)])];
        s -= a.stride;
        const int from = a.from + int(s / a.stride % (a.to - a.from + 1));
        ordered[k] = levelStep(a.skill, a.own, from);
    }
    chosen = std::move(ordered);
    return true;
}

// Whether `later` may go before `earlier`: another skill, and not one `later` requires that level of.
bool maySwap(const TSkill &earlier, const TSkill &later)
{
    if (earlier.baseSkill == later.baseSkill)
        return false;
    for (const TSkillRequirement &requirement : later.baseSkill->requirements)
        if (requirement.skill == earlier.baseSkill)
            return false;
    return true;
}

} // namespace

TLearningAdvice AdviseLearning(const TQueue &queue)
{
    TLearningAdvice advice;
    if (!queue.owner || !queue.database)
        return advice;
    const Planner planner(queue);
    std::vector<TSkill> chosen;
    qint64 current = planner.total(chosen);
    if (current == kUnknown)
        return advice;
    advice.known = true;
    advice.secondsBefore = current;

    const std::vector<const TBaseSkill *> candidates = candidatesFor(queue);
    QHash<const TBaseSkill *, int> raised;
    for (;;) {
        std::vector<TSkill> best;
        QHash<const TBaseSkill *, int> bestRaised;
        qint64 bestTotal = current;
        for (const TBaseSkill *skill : candidates) {
            for (int level = planner.levelOf(skill, raised) + 1; level <= 5; ++level) {
                std::vector<TSkill> tried = chosen;
                QHash<const TBaseSkill *, int> triedRaised = raised;
                if (!planner.raise(skill, level, triedRaised, tried))
                    break;
                const qint64 t = planner.total(tried);
                if (t != kUnknown && t < bestTotal) {
                    bestTotal = t;
                    best = std::move(tried);
                    bestRaised = std::move(triedRaised);
                }
            }
        }
        if (bestTotal >= current)
            break;
        chosen = std::move(best);
        raised = std::move(bestRaised);
        current = bestTotal;
    }

    // The order of the chosen levels changes only their own time: the rest starts from the same
    // attributes whichever way they were reached.
    const bool ordered = planner.orderBest(chosen);
    qint64 leading = planner.total(chosen, true);
    for (bool improved = !ordered; improved && leading != kUnknown;) {
        improved = false;
        for (size_t i = 0; i + 1 < chosen.size(); ++i) {
            if (!maySwap(chosen[i], chosen[i + 1]))
                continue;
            std::swap(chosen[i], chosen[i + 1]);
            const qint64 t = planner.total(chosen, true);
            if (t != kUnknown && t < leading) {
                leading = t;
                improved = true;
            } else {
                std::swap(chosen[i], chosen[i + 1]);
            }
        }
    }
    advice.secondsAfter = planner.total(chosen);
    if (advice.secondsAfter == kUnknown || advice.secondsAfter >= advice.secondsBefore) {
        advice.secondsAfter = advice.secondsBefore;
        return advice;
    }
    // One level a step, as the times were computed: a step of several levels is timed at the
    // attributes of its start.
    TProjection projection(*queue.owner);
    if (queue.count() > 0 && !queue.at(0)->ownsSkill())
        projection.passOver(*queue.at(0)->skill);
    const TTrainingState &training = queue.owner->ownerTraining();
    for (const TSkill &step : chosen) {
        const qint64 seconds = SecondsToTrainSkill(step, step.toLevel, projection.attributes(),
                                                   projection.learningLevel(), training);
        advice.steps.push_back({step.baseSkill, step.fromLevel, step.toLevel, seconds});
        projection.passOver(step);
    }
    return advice;
}

bool ApplyLearningAdvice(TQueue &queue, const TLearningAdvice &advice)
{
    if (advice.steps.empty())
        return false;
    int position = queue.count() > 0 && !queue.at(0)->ownsSkill() ? 1 : 0;
    for (const TAdvisedStep &advised : advice.steps) {
        if (TQueueItem *step = queue.AddToQueue(advised.skill->name, advised.toLevel, position)) {
            step->skill->fromLevel = advised.fromLevel;
            ++position;
        }
    }
    queue.RebuildQueue();
    return true;
}
