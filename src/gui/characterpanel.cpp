/*
 * Lists the characters beside the selected one's header, training figures, property view and
 * queue. reload() refills the list from the controller, and a change of row runs select(), which
 * turns the row into a character, hands it to the queue and the property view, runs one tick() and
 * emits currentChanged. tick() works out the header and figures again and passes the tick on to
 * both child views. Rows match the controller's character list by position, so that list must not
 * change without a reload(). The panel does not own the current character; clearSelection() drops
 * the pointer before the characters go.
 */
#include "characterpanel.h"

#include "characterpropertyview.h"
#include "controller.h"
#include "model/character.h"
#include "queuepanel.h"
#include "trainingsummary.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// Measures by putting the samples into the label itself, so its font, margins and text format at
// the time of the call count. A later change of font is not followed.
void FixLabelSize(QLabel *label, const QStringList &samples)
{
    // A fixed size keeps a change of text from invalidating the layout around the label.
    const QString text = label->text();
    // Starts invalid at -1 by -1, which a real size hint exceeds. An empty sample list would leave
    // it so, which is why figure() does not call this without samples.
    QSize size;
    for (const QString &sample : samples) {
        label->setText(sample);
        // Width and height grow separately: hints of 100x15 and 80x18 give 100x18.
        size = size.expandedTo(label->sizeHint());
    }
    label->setFixedSize(size);
    label->setText(text);
}

QString CharacterHeaderHtml(const TCharacter &c)
{
    // The header label shows rich text, so a name holding "<" or "&" must be escaped or it would
    // be read as markup. Each fragment is filled before it is appended, so a "%1" inside a name is
    // not replaced by a later value.
    QString html = QStringLiteral("<h3>%1</h3>").arg(c.name.toHtmlEscaped());
    if (!c.corporation.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(c.corporation.toHtmlEscaped());
    const TAttributes a = c.GetAttributes();
    html += QStringLiteral("<p>INT %1 &middot; PER %2 &middot; WIL %3 &middot; CHA %4 &middot; MEM %5</p>")
                .arg(a.intelligence)
                .arg(a.perception)
                .arg(a.willpower)
                .arg(a.charisma)
                .arg(a.memory);
    html += QStringLiteral("<p>ISK: %1</p>").arg(FormatIskTotal(c.isk));
    return html;
}

namespace {
QLabel *figure(QWidget *parent, const char *name, const QStringList &widest = {})
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!widest.isEmpty())
        FixLabelSize(label, widest);
    return label;
}
} // namespace

// Labels given samples here keep a fixed size however their text changes. The training skill and
// the queue end have none, so a new text there can still move the layout.
CharacterPanel::CharacterPanel(Controller &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_list(new QListWidget(this)), m_header(new QLabel(this)),
      m_training(figure(this, "trainingSkill")), m_leftCaption(new QLabel(QStringLiteral("training left"), this)),
      m_left(figure(this, "trainingLeft", {QStringLiteral("99 days, 23 hours, 59 mins, 59 secs ago")})),
      m_complete(figure(this, "trainingComplete",
                        {QStringLiteral("FINISHED TRAINING"), QStringLiteral("88/88/8888 88:88:88")})),
      m_skillpoints(figure(this, "skillpoints", {QStringLiteral("-888,888,888,888  (888,888 SP/hour)")})),
      m_queueEnd(figure(this, "queueEnd")), m_warning(new QLabel(this)), m_queue(new QueuePanel(controller, this)),
      m_information(new CharacterPropertyView(controller, this))
{
    m_list->setObjectName(QStringLiteral("characterList"));
    m_list->setIconSize(QSize(64, 64));
    m_list->setMinimumWidth(150);
    m_list->setMaximumWidth(220);
    m_header->setObjectName(QStringLiteral("characterHeader"));
    m_header->setTextFormat(Qt::RichText);
    m_header->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // No word wrap: a wrapped label makes every relayout of the panel (each tick of the figures below)
    // lay out its rich text again for the new height.
    m_header->setWordWrap(false);
    m_warning->setObjectName(QStringLiteral("trainingWarning"));
    m_warning->setTextFormat(Qt::RichText);
    m_warning->setText(QStringLiteral("<b><font color=\"red\">warning</font></b><br>%1<br>%2")
                           .arg(QString::fromLatin1(kInvalidTotalWarning), QString::fromLatin1(kInvalidTotalReason)));
    m_warning->hide();

    auto *summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("trainingSummary"));
    auto *figures = new QFormLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    figures->addRow(QStringLiteral("training"), m_training);
    // The caption is a label of its own rather than a string, because showSummary() changes it
    // once training has ended.
    figures->addRow(m_leftCaption, m_left);
    figures->addRow(QStringLiteral("training complete"), m_complete);
    figures->addRow(QStringLiteral("skillpoints"), m_skillpoints);
    figures->addRow(QStringLiteral("queue"), m_queueEnd);
    auto *summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->addWidget(m_header);
    summaryLayout->addLayout(figures);
    summaryLayout->addWidget(m_warning);
    summaryLayout->addStretch();

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("characterPages"));
    pages->addTab(m_information, QStringLiteral("Character Information"));
    pages->addTab(summary, QStringLiteral("training summary"));
    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(pages);
    right->addWidget(m_queue);
    // Index 1 is the queue, the second widget added, so it is favoured when the height is shared
    // out.
    right->setStretchFactor(1, 3);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addWidget(right, 1);
    connect(m_list, &QListWidget::currentRowChanged, this, &CharacterPanel::select);
}

void CharacterPanel::reload()
{
    // Selection is carried over by name, since the character objects may be new ones. The name
    // must be read before the clear, which can report row -1 and reset m_current through select().
    // The old character must still exist here, or clearSelection() must have run first.
    const QString keep = m_current ? m_current->name : QString();
    m_list->clear();
    m_current = nullptr;
    int selectRow = 0;
    const QList<TCharacter *> &characters = m_controller.characterList();
    for (int i = 0; i < characters.size(); ++i) {
        const TCharacter *c = characters.at(i);
        auto *item = new QListWidgetItem(c->name, m_list);
        if (QFileInfo::exists(c->portraitFile))
            item->setIcon(QIcon(c->portraitFile));
        // If the name is gone, row 0 stays chosen; if two characters share it, the later row wins.
        if (c->name == keep)
            selectRow = i;
    }
    // No row is current after the clear, so setting even row 0 counts as a change and runs
    // select(). An empty list reports no such change, hence the direct call.
    if (!characters.isEmpty())
        m_list->setCurrentRow(selectRow);
    else
        select(-1);
}

void CharacterPanel::select(int row)
{
    const QList<TCharacter *> &characters = m_controller.characterList();
    // Row -1, which the list reports when nothing is current, becomes null here.
    m_current = row >= 0 && row < characters.size() ? characters.at(row) : nullptr;
    // Both child views need the new character before tick(), which ticks them too. The signal goes
    // out last, so its receivers find the panel already up to date.
    m_queue->setCharacter(m_current);
    m_information->ShowCharacter(m_current);
    tick();
    Q_EMIT currentChanged(m_current);
}

void CharacterPanel::clearSelection()
{
    // With signals on, the clear could run select() itself; blocked, the change is announced once,
    // by the call below.
    m_list->blockSignals(true);
    m_list->clear();
    m_list->blockSignals(false);
    select(-1);
}

QString CharacterPanel::summaryText() const
{
    QStringList parts{m_header->text()};
    for (const QLabel *l : {m_training, m_left, m_complete, m_skillpoints, m_queueEnd})
        parts << l->text();
    // isVisible() would also be false whenever the summary's tab is not in front, so the label's
    // own hidden flag is asked.
    if (!m_warning->isHidden())
        parts << m_warning->text();
    return parts.join(QLatin1Char('\n'));
}

void CharacterPanel::tick()
{
    if (!m_current) {
        m_header->setText(QStringLiteral("<p>no character selected</p>"));
        showSummary({});
        m_queue->tick();
        return;
    }
    try {
        m_header->setText(CharacterHeaderHtml(*m_current)); // unchanged text costs nothing
        // The summary is complete before showSummary() touches a label, so a throw while building
        // it cannot leave the figures half changed. It does skip both child ticks for this round.
        showSummary(BuildTrainingSummary(*m_current));
        m_queue->tick();
        m_information->tick();
    } catch (const std::exception &e) {
        // The figures stay as they were.
        const TSkill *skill = m_current->trainingSkill;
        const QString skillName = skill && skill->baseSkill ? skill->baseSkill->name : QString();
        m_controller.logger().LogError(QStringLiteral("%1: %2").arg(m_current->name, skillName),
                                       QString::fromUtf8(e.what()), TLogger::kCaughtException,
                                       QStringLiteral("updateTrainingInfo"));
    }
}

void CharacterPanel::showSummary(const TTrainingSummary &s)
{
    using State = TTrainingSummary::State;
    const bool shown = s.state == State::Training || s.state == State::Ended;
    m_training->setText(s.state == State::NotTraining ? QStringLiteral("not training") : s.skill);
    m_leftCaption->setText(s.state == State::Ended ? QStringLiteral("training ended") : QStringLiteral("training left"));
    m_left->setText(shown ? s.left : QString());
    m_complete->setText(shown ? s.complete : QString());
    // With "1,234" and "60 SP/hour" this reads "1,234  (60 SP/hour)"; without a rate the total
    // stands alone.
    m_skillpoints->setText(s.pointsPerHour.isEmpty() ? s.skillpoints
                                                     : QStringLiteral("%1  (%2)").arg(s.skillpoints, s.pointsPerHour));
    m_queueEnd->setText(s.queue);
    m_warning->setVisible(s.invalidTotal);
}
