#pragma once

// A character's skill queue: ordered steps, kept consistent with what the character has trained
// and with the prerequisites of the queued skills, and the step times, rows, edits and files that
// the queue window, the planner strip and the exports use.
//
// The character (a TQueueOwner) owns one TQueue and forwards its queue operations here. It calls:
//   - SetTrainingStep(trainingSkill) whenever its training skill changes, to none included (also when
//     SetTrainingEnd finishes the training), and before it frees skill objects: a step may borrow
//     the training skill object;
//   - LoadFrom(ini, SectionName(name)) after its skills are read, SaveTo(...) when it saves;
//   - TidyQueue() after loading and after every refresh.
// Main thread only.

#include "baseskill.h"
#include "queueitem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBaseSkillSet;
class TIniFile;
class TQueueOwner;

// What the settings contribute to the row styles.
struct TQueueStyleOptions {
    bool highlightBooks = false;                      // setting HighlightBooks
    std::function<bool(TDateTime)> isBlocked;         // the schedule's test; empty while ShowAlertsHighlight is off
};

// One row of the queue window.
struct TQueueRow {
    TQueueItem *step = nullptr;
    QString skill, level, percentage, time, range, note;
    QString style;         // "blocked", "nobook", "helper", "hashelper" or "normal"
    qint64 counted = 0;    // seconds this row adds to the total
};

struct TQueueDisplay {
    std::vector<TQueueRow> rows;
    qint64 totalSeconds = 0;
    QString totalLine;     // "total: ..."

    // One tab-separated line per row (skill, level, percentage, time, range, note), then the total.
    QString text() const;
};

// Outcome of a queue-window edit: whether the queue changed, and the text to show when refused.
struct TQueueEditResult {
    bool done = false;
    QString message;
};

class TQueue {
public:
    static constexpr int kInserted = 0;
    static constexpr int kAlreadyLevel5 = 501;
    static constexpr int kImported = 0;
    static constexpr int kFileNotFound = 101;
    static constexpr int kNotAQueueFile = 602;

    TQueue(const TBaseSkillSet *database, TQueueOwner *owner);
    ~TQueue();
    TQueue(const TQueue &) = delete;
    TQueue &operator=(const TQueue &) = delete;

    // "skillqueue." + the character's name.
    static QString SectionName(const QString &characterName);

    qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    TQueueItem *at(qsizetype position) const { return m_entries[static_cast<size_t>(position)].item.get(); }
    const QString &nameAt(qsizetype position) const { return m_entries[static_cast<size_t>(position)].name; }
    qsizetype IndexOf(const TQueueItem *step) const;

    // Mode 0 the step skill's Level, 1 fromLevel, 2 toLevel: the first step of the name (any case)
    // holding the greatest value. Null when none (or another mode).
    TQueueItem *FindStep(const QString &name, int mode) const;
    // Null for a name the database does not know. Appends unless a step of the name exists and
    // `forceNew` is off; sets the base skill and points either way.
    TQueueItem *AddByName(const QString &name, qint64 points, bool forceNew);

    // --- operations the character forwards ---
    // kAlreadyLevel5 (the step is dropped) when the step's skill is at level 5; else the step gets
    // `toLevel` (at most 5) and goes to `position`, or to the end for -1 or a position past it.
    int InsertStep(std::unique_ptr<TQueueItem> step, int toLevel, int position);
    // A step copying the character's skill of the name (or a fresh one at 0 points). Null when the
    // database does not know the name or InsertStep refused.
    TQueueItem *AddToQueue(const QString &name, int toLevel, int position);
    void RemoveStep(qsizetype position);
    // Keeps the training step unless `all`.
    void EmptyQueue(bool all);
    void TidyQueue();
    // Throws EConvertError for a prerequisite level that is no number; no step is lost then.
    void RebuildQueue();
    // The queued level is the greater of the highest-target step's toLevel and its skill's Level.
    bool HasQueuedAtLevel(const QString &name, int level, int *queuedLevel = nullptr) const;
    bool InsertPrerequisites(const QList<TSkillRequirement> &requirements);
    // Puts a step borrowing `trainingSkill` at the front (moving one that already does); any
    // other borrowing step takes its own copy. Null only releases.
    void SetTrainingStep(TSkill *trainingSkill);

    // --- step times ---
    // As TQueueItem::StepSeconds: walks the queue from the front (quadratic over a whole queue).
    qint64 StepSeconds(const TQueueItem *step) const;
    // StepSeconds of every step, in one pass.
    std::vector<qint64> AllStepSeconds() const;
    // What trying `leading` steps first would cost: each a skill with its points and levels, trained
    // after the step in training (which keeps its place) and before every other step. `leading` is
    // their own seconds; `rest` the other steps' (the training step's included), counting only what
    // is still to train. -1 when a time is unknown. `leadingOnly` skips the rest (left 0).
    struct LeadTimes {
        qint64 leading = 0;
        qint64 rest = 0;
    };
    LeadTimes SecondsWithLeadingSteps(const std::vector<TSkill> &leading, bool leadingOnly = false) const;

    // --- display ---
    // Rebuilds, then computes every row; stores each step's `seconds` and `finishTime`.
    TQueueDisplay QueueRows(const TQueueStyleOptions &options = {});
    QString QueueWindowText(const TQueueStyleOptions &options = {}) { return QueueRows(options).text(); }
    // The once-a-second refresh of the training step's row and of the total from the live values.
    void RefreshTrainingRow(TQueueDisplay &display) const;
    // "helper", "hashelper" or "normal", then "nobook" and "blocked" where they hold.
    QStringList StepStates(qsizetype position, const TQueueStyleOptions &options) const;
    // The one style a row is drawn in: an alert before a missing book before the kind of step.
    QString StepStyle(qsizetype position, const TQueueStyleOptions &options) const;
    // The planner strip's bars for one character's row: from x = 120, (stripWidth - 140) pixels
    // for `daysShown` days; stores each step's barRect. Returns the step times it laid out.
    std::vector<qint64> LayoutBars(int stripWidth, int daysShown, int top, int bottom);
    // The tooltip of a bar.
    static QString BarHint(const TQueueItem &step);

    // --- queue window edits; each ends with a rebuild ---
    // A skill dropped at `position` (-1: the end); `level` 0..5 when the dropped item carries one,
    // else -1. Also for the character's own skills (they carry no level).
    TQueueEditResult DropSkill(const QString &name, int level, int position);
    // "Gunnery IV" -> ("Gunnery", 4); a whole name the database knows is taken as it is.
    void SplitDroppedText(const QString &text, QString *name, int *level) const;
    // Drag within the queue: `to` is the position under the drop point, -1 for empty space.
    TQueueEditResult MoveStep(qsizetype from, qsizetype to);
    TQueueEditResult MoveUp(qsizetype position);
    TQueueEditResult MoveDown(qsizetype position);
    TQueueEditResult IncreaseLevel(qsizetype position);
    TQueueEditResult DecreaseLevel(qsizetype position);
    TQueueEditResult DeleteStep(qsizetype position);
    TQueueEditResult PromoteHelper(qsizetype position);
    TQueueEditResult SplitStep(qsizetype position);
    // Hand over to the character (after the window's confirmation where it asks one).
    TQueueEditResult SetAsTrainingSkill(qsizetype position);
    void ClearTrainingSkill();

    // --- text and files ---
    // "#:SKILLQUEUE", then "%d#%s=%d-%d" per non-helper step (positions count helpers, from 1).
    QString QueueText() const;
    // Rebuilds, then writes QueueText whole; throws EFileError when the file cannot be written.
    void ExportToFile(const QString &path);
    // kFileNotFound, kNotAQueueFile (empty, or a first line other than "#:SKILLQUEUE"), or
    // kImported after appending the file's steps.
    int ImportFromFile(const QString &path);
    // Appends the steps of "position#skill=from-to" lines, then rebuilds. Errors are re-raised
    // as SkwError "[parseQueue] " + message.
    void parseQueue(const QString &text);
    // The settings section: erased and rewritten with the non-helper steps; clears `changed`.
    void SaveTo(TIniFile &ini, const QString &section);
    // The section as SaveTo writes it, from the steps as they stand; the changed mark stays (copies).
    void WriteTo(TIniFile &ini, const QString &section) const;
    void LoadFrom(const TIniFile &ini, const QString &section);

    const TBaseSkillSet *database = nullptr;   // shared, not owned
    TQueueOwner *owner = nullptr;              // not owned
    bool changed = false;

private:
    struct Entry {
        QString name;
        std::unique_ptr<TQueueItem> item;
    };
    void insertEntry(std::unique_ptr<TQueueItem> step, qsizetype position);
    std::unique_ptr<TQueueItem> takeAt(qsizetype position);
    bool validPosition(qsizetype position) const { return position >= 0 && position < count(); }
    bool editable(qsizetype position) const { return validPosition(position) && !at(position)->helper; }
    std::unique_ptr<TQueueItem> copyStep(const TSkill &skill) const;
    bool insertPrerequisites(const QList<TSkillRequirement> &requirements, std::vector<const TBaseSkill *> &path);
    TQueueEditResult moveAndRebuild(qsizetype from, qsizetype to);

    std::vector<Entry> m_entries;
};
