// libFuzzer target: any bytes as a .qf file. An import gives one of its three results, the queue
// it leaves keeps the rebuild's invariants, and its text reads back to the same queue.
#include "model/baseskillset.h"
#include "model/queue.h"
#include "model/queueowner.h"
#include "model/skillset.h"
#include "util/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Prints the promise that failed and aborts, which makes libFuzzer report the input.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// A few skills with a prerequisite chain, a ring and a requirement on an unknown skill.
const TBaseSkillSet &database()
{
    // Built once by a lambda called on the spot and never freed, so the skill pointers held by
    // requirements and queues stay valid for every run.
    static const TBaseSkillSet *set = [] {
        auto *s = new TBaseSkillSet;
        const struct {
            const char *name, *requirement;
        } skills[] = {{"Learning", nullptr}, {"Iron Will", nullptr}, {"Logic", "learning=1"},
                      {"Gunnery", "logic=2"},  {"Ring A", "ring b=1"},  {"Ring B", "ring a=2"},
                      {"Orphan", "nowhere=1"}};
        // Gunnery needs Logic 2, which needs Learning 1. Ring A and Ring B need each other, so a
        // walk over requirements that does not watch for repeats would never end.
        for (const auto &k : skills) {
            auto b = std::make_unique<TBaseSkill>();
            b->name = QString::fromLatin1(k.name);
            b->rank = 2;
            b->primaryAttribute = kWillpower;
            b->secondaryAttribute = kCharisma;
            if (k.requirement) {
                const QString text = QString::fromLatin1(k.requirement);
                // The skill pointer stays null for now, because the required skill may not be in
                // the set yet.
                b->requirements.append({text, nullptr});
            }
            s->Append(std::move(b));
        }
        // Linking needs a second pass: Ring A names "ring b" before Ring B has been appended. The
        // part before the equals sign is looked up, so "logic=2" searches for "logic". These texts
        // are lower case, so the links rely on FindSkill ignoring case.
        for (qsizetype i = 0; i < s->count(); ++i) {
            for (TSkillRequirement &r : s->at(i)->requirements)
                r.skill = s->FindSkill(r.text.section(u'=', 0, 0));
        }
        return s;
    }();
    return *set;
}

// A minimal owner, made anew for each run so that no input affects the next. The two training
// callbacks do nothing, as a run only imports, measures and exports.
class Owner final : public TQueueOwner {
public:
    Owner() : skills(&database()), books(&database())
    {
        // Two skills already have points, which gives checkRebuilt trained levels to compare the
        // steps with.
        skills.PutSkill(QStringLiteral("Logic"), 1414);
        skills.PutSkill(QStringLiteral("Iron Will"), 512000);
    }
    QString ownerName() const override { return QStringLiteral("fuzz"); }
    const TSkillSet &ownerSkills() const override { return skills; }
    const TSkillSet &ownerBooks() const override { return books; }
    const TTrainingState &ownerTraining() const override { return training; }
    TAttributes GetAttributes() const override { return skills.GetAttributes(base, implants); }
    int LearningLevel() const override { return skills.LearningLevel(); }
    void startTrainingFromQueue(const QString &) override {}
    void clearTrainingFromQueue() override {}

    TSkillSet skills, books;
    TTrainingState training;
    TAttributes base{8, 8, 8, 8, 8};
    TAttributes implants;
};

const QString &filePath()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/skw-fuzz-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/skw-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("import.qf"));
    return path;
}

void writeFile(const QByteArray &bytes)
{
    QFile file(filePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Holds for an empty queue too, as after a refused import; the loop then checks nothing.
void checkRebuilt(const TQueue &queue, const Owner &owner)
{
    for (qsizetype i = 0; i < queue.count(); ++i) {
        const TSkill &s = *queue.at(i)->skill;
        // A step from 3 to 4 passes; 3 to 3 and 5 to 6 both fail.
        check(s.fromLevel < s.toLevel && s.toLevel <= 5, "every step climbs, at most to 5");
        // A skill the owner lacks counts as level 0, so its steps may start anywhere from 0. With
        // level 2 trained, a step starting at 1 would train a level twice and fails.
        check(s.fromLevel >= owner.skills.SkillLevelOrZero(s.BaseName()), "no step starts below the trained level");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFile(bytes);
    Owner owner;
    TQueue queue(&database(), &owner);
    const int result = queue.ImportFromFile(filePath());
    // The file was written just before, so only two of the import's results are acceptable here.
    check(result == TQueue::kImported || result == TQueue::kNotAQueueFile, "an existing file imports or is refused");
    // An import is all or nothing: steps read before the refusal must not stay in the queue.
    check(result == TQueue::kImported || queue.isEmpty(), "a refused file adds nothing");
    checkRebuilt(queue, owner);

    // AllStepSeconds must give one entry for each step, in queue order, because the loop indexes
    // it by position in the queue.
    const std::vector<qint64> seconds = queue.AllStepSeconds();
    for (qsizetype i = 0; i < queue.count(); ++i)
        check(seconds[size_t(i)] == queue.StepSeconds(queue.at(i)), "one pass equals the walk");
    const QString shown = queue.QueueWindowText();
    // This holds for an empty queue as well, so the total line has to be there even without steps.
    check(shown.endsWith(u'\n'), "the window text ends with its total line");

    // What the queue writes reads back to the same queue.
    const QString text = queue.QueueText();
    // The exported text is compared, not the input, since an import may rebuild what the file
    // held. After a refused input this writes the text of an empty queue, and that has to import
    // too.
    writeFile(text.toUtf8());
    // The same owner is used, so both imports rebuild against the same trained levels.
    TQueue again(&database(), &owner);
    check(again.ImportFromFile(filePath()) == TQueue::kImported, "an exported queue imports");
    check(again.QueueText() == text, "an exported queue reads back unchanged");
    return 0;
}
