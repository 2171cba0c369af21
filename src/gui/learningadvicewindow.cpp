/*
 * Shows which learning skills would finish a character's queue sooner if trained first, and
 * applies that advice on request. The advice is worked out once, in the constructor; the table,
 * the summary and the Apply button all use that one result, so what is applied is what was shown.
 */
#include "learningadvicewindow.h"

#include "model/character.h"
#include "model/queuehealth.h"
#include "model/skillmath.h"
#include "util/durations.h"
#include "util/stamps.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Formats the moment that lies the given seconds after now, with the remaining time in brackets.
// With 59 seconds left the brackets say "now"; from 60 on they hold a duration.
QString endText(TDateTime now, qint64 seconds)
{
    return QStringLiteral("%1 (%2)").arg(AddSeconds(now, seconds).format(QStringLiteral("ddd d mmm yyyy hh:nn")),
                                        seconds < 60 ? QStringLiteral("now") : FormatDuration(3, seconds));
}

} // namespace

LearningAdviceWindow::LearningAdviceWindow(TCharacter &character, QWidget *parent)
    : QDialog(parent)
    , m_character(character)
    , m_advice(AdviseLearning(character.queue))
    , m_steps(new QTreeWidget(this))
    , m_summary(new QLabel(this))
    , m_apply(new QPushButton(QStringLiteral("Apply"), this))
{
    setObjectName(QStringLiteral("learningAdvice"));
    setWindowTitle(QStringLiteral("Learning advice - %1").arg(character.name));
    m_steps->setRootIsDecorated(false);
    m_steps->setHeaderLabels({QStringLiteral("skill"), QStringLiteral("level"), QStringLiteral("time")});
    m_steps->header()->setStretchLastSection(true);
    for (const TAdvisedStep &step : m_advice.steps) {
        auto *row = new QTreeWidgetItem(m_steps);
        row->setText(0, step.skill->name);
        row->setText(1, LevelToRoman(step.toLevel)); // one level a step
        // A negative time marks a step whose duration is not known.
        row->setText(2, step.seconds >= 0 ? FormatDuration(0, step.seconds) : QStringLiteral("unknown"));
    }
    m_steps->resizeColumnToContents(0);

    // The order of the cases below matters: unknown times rule out any comparison, and an empty
    // queue is reported as such before a missing advice is read as "no gain".
    const TQueueHealth health = QueueHealthOf(character.queue, character.IsTrainingNow());
    const TDateTime now = TDateTime::now();
    QString text;
    if (!m_advice.known)
        text = QStringLiteral("The queue's time is unknown (invalid attribute values): nothing can be weighed.");
    else if (health.state == TQueueHealth::State::Empty)
        text = QStringLiteral("The queue holds nothing to train.");
    else if (m_advice.steps.empty())
        text = QStringLiteral("Training learning skills first would not finish this queue sooner.\nqueue ends %1")
                   .arg(endText(now, m_advice.secondsBefore));
    else {
        qint64 own = 0;
        // Unknown times count as zero, so they cannot lower the sum: 3600, -1 and 1800 give 5400.
        for (const TAdvisedStep &step : m_advice.steps)
            own += std::max<qint64>(step.seconds, 0);
        text = QStringLiteral("Trained before the rest of the queue, these %1 levels (%2 of training) finish it "
                              "sooner.\nqueue ends now: %3\nwith them first: %4\nsaved: %5")
                   .arg(m_advice.steps.size())
                   .arg(FormatDuration(3, own), endText(now, m_advice.secondsBefore),
                        endText(now, m_advice.secondsAfter), FormatDuration(3, m_advice.saved()));
    }
    m_summary->setText(text);
    // Keeps the line breaks in the text and shows any markup characters as they are.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_steps->setVisible(!m_advice.steps.empty());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_apply, QDialogButtonBox::ApplyRole);
    m_apply->setEnabled(!m_advice.steps.empty());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal is sent only when ApplyLearningAdvice reports success, while the dialog closes in
    // either case.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (ApplyLearningAdvice(m_character.queue, m_advice))
            Q_EMIT applied();
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_steps, 1);
    layout->addWidget(buttons);
    // Without steps the table is hidden, so a lower window is enough for the summary.
    resize(480, m_advice.steps.empty() ? 160 : 420);
}
