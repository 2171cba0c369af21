#include "characterpanel.h"

#include "caption.h"
#include "controller.h"
#include "model/character.h"
#include "queuepanel.h"
#include "util/durations.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

QString TrainingSummaryHtml(const TCharacter &c)
{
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
    html += QStringLiteral("<p>skillpoints: %1 &middot; ISK: %2</p>")
                .arg(QLocale().toString(c.TotalSkillPoints()), FormatIskTotal(c.isk));
    if (c.trainingSkill && c.trainingSkill->baseSkill) {
        const qint64 left = TrainingSecondsLeft(c);
        const QString skill = c.trainingSkill->baseSkill->name + QLatin1Char(' ') + LevelToRoman(c.trainingToLevel);
        html += left > 0 ? QStringLiteral("<p>training <b>%1</b>: %2 left (%3 SP/hour)</p>")
                               .arg(skill.toHtmlEscaped(), FormatDuration(0, left),
                                    QString::number(c.trainingSkill->PointsPerHour(a, c.LearningLevel())))
                         : QStringLiteral("<p>training <b>%1</b>: training complete</p>").arg(skill.toHtmlEscaped());
    } else {
        html += QStringLiteral("<p>not training</p>");
    }
    return html;
}

CharacterPanel::CharacterPanel(Controller &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_list(new QListWidget(this)), m_summary(new QLabel(this)),
      m_queue(new QueuePanel(controller, this))
{
    m_list->setObjectName(QStringLiteral("characterList"));
    m_list->setIconSize(QSize(64, 64));
    m_list->setMinimumWidth(150);
    m_list->setMaximumWidth(220);
    m_summary->setObjectName(QStringLiteral("trainingSummary"));
    m_summary->setTextFormat(Qt::RichText);
    m_summary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_summary->setWordWrap(true);

    auto *right = new QSplitter(Qt::Vertical, this);
    right->addWidget(m_summary);
    right->addWidget(m_queue);
    right->setStretchFactor(1, 3);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    layout->addWidget(right, 1);
    connect(m_list, &QListWidget::currentRowChanged, this, &CharacterPanel::select);
}

void CharacterPanel::reload()
{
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
        if (c->name == keep)
            selectRow = i;
    }
    if (!characters.isEmpty())
        m_list->setCurrentRow(selectRow);
    else
        select(-1);
}

void CharacterPanel::select(int row)
{
    const QList<TCharacter *> &characters = m_controller.characterList();
    m_current = row >= 0 && row < characters.size() ? characters.at(row) : nullptr;
    m_queue->setCharacter(m_current);
    tick();
    Q_EMIT currentChanged(m_current);
}

void CharacterPanel::clearSelection()
{
    m_list->blockSignals(true);
    m_list->clear();
    m_list->blockSignals(false);
    select(-1);
}

QString CharacterPanel::summaryText() const
{
    return m_summary->text();
}

void CharacterPanel::tick()
{
    m_summary->setText(m_current ? TrainingSummaryHtml(*m_current) : QStringLiteral("<p>no character selected</p>"));
    m_queue->tick();
}
