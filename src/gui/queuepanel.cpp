/*
 * Shows a character's queue as rows and turns buttons, drags and drops into edits of its TQueue.
 * The queue is the truth and the rows are a copy: an edit names a step by its row number, changes
 * the queue, and refresh then builds the rows anew. Edits that return a result pass through apply,
 * which shows their message and restores the selection. Between rebuilds tick takes a cheaper
 * path, updating the kept m_display and copying only changed texts into the existing items. While
 * no character is set, the panel is empty and its handlers do nothing.
 */
#include "queuepanel.h"

#include "characterpanel.h"
#include "controller.h"
#include "learningadvicewindow.h"
#include "model/character.h"
#include "prompter.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QToolButton *makeButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    return b;
}

// Accepts skills dragged from the skill tree (their text, e.g. "Gunnery" or "Gunnery IV").
class QueueTree final : public QTreeWidget {
public:
    // Set by the panel; an empty callback is skipped. For onMove, a drop below the last row gives
    // -1 as the target.
    std::function<void(const QString &)> onDrop;
    std::function<void(qsizetype from, qsizetype to)> onMove;

    // Sets one cell's text only when it changed, and widens its column when the new text needs it:
    // measuring one cell is cheap, measuring the column (every row) every second is not.
    void setCellText(QTreeWidgetItem *item, int column, const QString &text)
    {
        if (item->text(column) == text)
            return;
        item->setText(column, text);
        // Columns only grow here; they are fitted afresh, and may shrink, at the next refresh.
        const int needed = sizeHintForIndex(indexFromItem(item, column)).width();
        if (needed > header()->sectionSize(column))
            header()->resizeSection(column, needed);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override
    {
        // The base class would judge the drag by its data format. Accepting it here leaves the
        // decision to dropEvent, which can also read the name from the source view.
        e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *e) override { e->acceptProposedAction(); }
    // The base class is deliberately not called: it would insert or move items in the tree itself,
    // and the rows would no longer match the queue.
    void dropEvent(QDropEvent *e) override
    {
        if (e->source() == this) { // a step dragged within the queue
            // Dragging row 4 onto row 1 calls onMove(4, 1); dropping it on the empty area calls
            // onMove(4, -1).
            const QModelIndex target = indexAt(e->position().toPoint());
            if (onMove && currentIndex().isValid())
                onMove(currentIndex().row(), target.isValid() ? target.row() : -1);
            e->acceptProposedAction();
            return;
        }
        QString text = e->mimeData()->text();
        // Item views drag their model data, not text: take the dragged item's name.
        if (text.isEmpty())
            if (auto *from = qobject_cast<QAbstractItemView *>(e->source()); from && from->currentIndex().isValid())
                text = from->currentIndex().siblingAtColumn(0).data().toString();
        if (onDrop && !text.isEmpty())
            onDrop(text);
        e->acceptProposedAction();
    }
};

// Red is in the lowest byte: 0x0000FF is pure red, 0xFF0000 pure blue.
QColor styleColour(int stored)
{
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}
} // namespace

QueuePanel::QueuePanel(Controller &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_tree(new QueueTree), m_total(new QLabel(this))
{
    m_tree->setObjectName(QStringLiteral("queueTree"));
    m_tree->setColumnCount(6);
    m_tree->setHeaderLabels({QStringLiteral("skill"), QStringLiteral("level"), QStringLiteral("%"),
                             QStringLiteral("time"), QStringLiteral("range"), QStringLiteral("finished")});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAcceptDrops(true);
    // Columns are fitted to their contents when the rows are rebuilt (refresh), not on every change: a
    // ResizeToContents header measures every row each time the training row's time changes.
    m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->setMinimumSectionSize(40);
    // The cast holds because the constructor creates the tree as a QueueTree; tick relies on the
    // same.
    static_cast<QueueTree *>(m_tree)->onDrop = [this](const QString &text) { addSkill(text); };
    static_cast<QueueTree *>(m_tree)->onMove = [this](qsizetype from, qsizetype to) {
        if (m_character)
            apply(m_character->queue.MoveStep(from, to));
    };
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *) {
        // There may be no current item, as when refresh clears the tree. The upper bound matters
        // too: an edit changes the queue before the rows are rebuilt, so for a moment a row number
        // can lie past the queue's end.
        const qsizetype position = current ? m_tree->indexOfTopLevelItem(current) : -1;
        if (m_character && position >= 0 && position < m_character->queue.count())
            Q_EMIT skillSelected(m_character->queue.at(position)->skill->BaseName());
    });
    m_total->setObjectName(QStringLiteral("queueTotal"));
    // Keeps QLabel from guessing whether the text is markup.
    m_total->setTextFormat(Qt::PlainText);
    FixLabelSize(m_total, {QStringLiteral("total: 88888d 88h 88m 88s")});

    auto *buttons = new QHBoxLayout;
    // Pairs each button with a TQueue method that takes a position and returns a result. An edit
    // of the same shape needs just one more entry.
    const struct {
        const char *text;
        TQueueEditResult (TQueue::*edit)(qsizetype);
    } edits[] = {{"up", &TQueue::MoveUp},
                 {"down", &TQueue::MoveDown},
                 {"+1 level", &TQueue::IncreaseLevel},
                 {"-1 level", &TQueue::DecreaseLevel},
                 {"split", &TQueue::SplitStep},
                 {"promote", &TQueue::PromoteHelper},
                 {"delete", &TQueue::DeleteStep}};
    for (const auto &e : edits) {
        auto *button = makeButton(QString::fromLatin1(e.text), this);
        // Copied for the lambda, because the table is local to the constructor and gone when the
        // button is clicked.
        const auto edit = e.edit;
        connect(button, &QToolButton::clicked, this, [this, edit] {
            const qsizetype position = currentPosition();
            if (m_character && position >= 0)
                apply((m_character->queue.*edit)(position));
        });
        buttons->addWidget(button);
    }
    buttons->addStretch();
    // The training edits on a row of their own keep the panel narrow enough for small screens.
    auto *trainingButtons = new QHBoxLayout;
    auto *train = makeButton(QStringLiteral("set as training skill"), this);
    connect(train, &QToolButton::clicked, this, [this] {
        // The confirmation comes last in the test, so the user is not asked when no row is
        // selected.
        const qsizetype position = currentPosition();
        if (!m_character || position < 0 || !m_controller.ConfirmManualChange())
            return;
        // The tick reads the training skill, which the refresh replaces.
        const bool ticking = m_controller.trainingTimer().isActive();
        // The former state was noted first, so that a tick which was not running before is not
        // started afterwards.
        m_controller.PauseTrainingTick(true);
        // Catching the error here also makes sure that the tick resumes below. The rows are
        // rebuilt after a failure, since the queue may have changed before it was thrown.
        try {
            apply(m_character->queue.SetAsTrainingSkill(position));
        } catch (const std::exception &e) {
            m_controller.prompter().error(QString::fromUtf8(e.what()));
            refresh();
        }
        if (ticking)
            m_controller.PauseTrainingTick(false);
    });
    trainingButtons->addWidget(train);
    auto *clear = makeButton(QStringLiteral("clear currently training skill"), this);
    connect(clear, &QToolButton::clicked, this, [this] {
        // Works on the queue as a whole, so no selected row is needed, and with no result to
        // report it calls refresh directly instead of apply.
        if (m_character && m_controller.ConfirmManualChange()) {
            m_character->queue.ClearTrainingSkill();
            refresh();
        }
    });
    trainingButtons->addWidget(clear);
    auto *empty = makeButton(QStringLiteral("Empty Queue"), this);
    connect(empty, &QToolButton::clicked, this, [this] {
        if (m_character && m_controller.prompter().question(QStringLiteral("do you want clear the entire queue?"), false)) {
            m_character->queue.EmptyQueue(false);
            refresh();
        }
    });
    trainingButtons->addWidget(empty);
    auto *advise = makeButton(QStringLiteral("learning advice"), this);
    connect(advise, &QToolButton::clicked, this, &QueuePanel::showLearningAdvice);
    trainingButtons->addWidget(advise);
    trainingButtons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tree was created without a parent; the layout makes it a child of the panel, which then
    // owns it.
    layout->addWidget(m_tree);
    layout->addWidget(m_total);
    layout->addLayout(buttons);
    layout->addLayout(trainingButtons);
}

void QueuePanel::showLearningAdvice()
{
    if (!m_character)
        return;
    // The window lives on the stack and works on the character by reference until exec returns.
    // Its applied signal rebuilds the rows behind it while it is still open.
    LearningAdviceWindow window(*m_character, this);
    connect(&window, &LearningAdviceWindow::applied, this, &QueuePanel::refresh);
    window.exec();
}

void QueuePanel::setCharacter(TCharacter *character)
{
    // The pointer is kept but not owned. Before the character is freed the panel must be given
    // another one or null, because tick and the buttons follow it.
    m_character = character;
    refresh();
}

qsizetype QueuePanel::currentPosition() const
{
    // The const_cast only satisfies the signature of indexOfTopLevelItem, which changes nothing.
    // Without a current item the result is -1.
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
}

void QueuePanel::apply(const TQueueEditResult &result)
{
    if (!result.message.isEmpty())
        m_controller.prompter().info(result.message);
    // Read before refresh, which clears the tree and with it the selection. The row number is
    // restored, not the step: when one step is deleted at row 2 of 0 to 4, row 2 is selected again
    // and shows the next step. If the last row is gone, nothing is reselected.
    const qsizetype keep = currentPosition();
    refresh();
    if (keep >= 0 && keep < m_tree->topLevelItemCount())
        m_tree->setCurrentItem(m_tree->topLevelItem(int(keep)));
}

void QueuePanel::addSkill(const QString &text)
{
    if (!m_character)
        return;
    QString name;
    // Remains -1 unless splitting the text yields a level; the queue itself takes the text apart.
    int level = -1;
    m_character->queue.SplitDroppedText(text, &name, &level);
    apply(m_character->queue.DropSkill(name, level, -1));
}

void QueuePanel::refresh()
{
    m_tree->clear();
    // Emptied together with the rows, so that tick has nothing to do when no character is set.
    m_display = {};
    if (!m_character) {
        m_total->clear();
        return;
    }
    TQueueStyleOptions options;
    options.highlightBooks = m_controller.cfg().HighlightBooks;
    // Without the switch isBlocked stays empty. The lambda refers to the controller's live
    // schedule, and the options last only for this call.
    if (m_controller.cfg().ShowAlertsHighlight)
        options.isBlocked = [&schedule = m_controller.schedule()](TDateTime t) { return schedule.IsBlocked(t); };
    m_display = m_character->queue.QueueRows(options);
    const TTextStyle &styles = m_controller.styles();
    for (const TQueueRow &row : m_display.rows) {
        // Constructing the item with the tree as parent appends it, so item i belongs to
        // m_display.rows[i]. The lookup by position and tick depend on that order.
        auto *item = new QTreeWidgetItem(m_tree, {row.skill, row.level, row.percentage, row.time, row.range, row.note});
        // A row whose style is not found keeps the default look. Within a style, a colour of 0
        // counts as not set and leaves the palette's colour.
        if (const TStyleItem *style = styles.Find(row.style)) {
            if (style->background != 0)
                for (int c = 0; c < item->columnCount(); ++c)
                    item->setBackground(c, styleColour(style->background));
            QFont font = item->font(0);
            // A style can add bold, italic, underline or strikeout to the item's font but not take
            // them away.
            font.setBold(font.bold() || style->bold);
            font.setItalic(font.italic() || style->italic);
            font.setUnderline(font.underline() || style->underline);
            font.setStrikeOut(font.strikeOut() || style->strikeout);
            for (int c = 0; c < item->columnCount(); ++c) {
                item->setFont(c, font);
                if (style->colour != 0)
                    item->setForeground(c, styleColour(style->colour));
            }
        }
    }
    m_total->setText(m_display.totalLine);
    // The last column is left out because it stretches to fill the remaining width: of six
    // columns, 0 to 4 are fitted.
    for (int c = 0; c < m_tree->columnCount() - 1; ++c)
        m_tree->resizeColumnToContents(c);
}

void QueuePanel::tick()
{
    if (!m_character || m_display.rows.empty())
        return;
    // Changes the kept rows in place; the loop below then brings the tree up to date with them.
    m_character->queue.RefreshTrainingRow(m_display);
    // Only the training row changes between rebuilds; the others are compared and left alone.
    auto *tree = static_cast<QueueTree *>(m_tree);
    // Bounded by both counts, so a difference between rows and items cannot lead to a missing
    // item. Only columns 2 (percentage) and 3 (time) are copied; the other texts wait for the next
    // refresh.
    for (size_t i = 0; i < m_display.rows.size() && int(i) < m_tree->topLevelItemCount(); ++i) {
        const TQueueRow &row = m_display.rows[i];
        QTreeWidgetItem *item = m_tree->topLevelItem(int(i));
        tree->setCellText(item, 2, row.percentage);
        tree->setCellText(item, 3, row.time);
    }
    m_total->setText(m_display.totalLine);
}
