/*
 * Lists the characters with the end of their queue, the time left, the steps and a state word, and
 * tints the rows by urgency. The rows are made anew from the controller's accounts by refresh,
 * which runs once in the constructor and again on the button. Cells showing dates, durations or
 * counts carry a separate numeric key, so that sorting follows the value and not the text.
 */
#include "queueoverviewwindow.h"

#include "controller.h"
#include "model/character.h"
#include "model/queuehealth.h"
#include "notifications.h"
#include "util/durations.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Sorts by a number of its own rather than by its text.
class NumberItem final : public QTableWidgetItem {
public:
    NumberItem(const QString &text, double key) : QTableWidgetItem(text), m_key(key) {}
    // The table sorts through this operator. By text "10" would come before "9"; by key it comes
    // after. Next to an item of another type the cast gives null and the text decides.
    bool operator<(const QTableWidgetItem &other) const override
    {
        const auto *number = dynamic_cast<const NumberItem *>(&other);
        return number ? m_key < number->m_key : QTableWidgetItem::operator<(other);
    }

private:
    double m_key;
};
} // namespace

QueueOverviewWindow::QueueOverviewWindow(Controller &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("queueOverview"));
    setWindowTitle(QStringLiteral("Queue overview"));
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("character"), QStringLiteral("queue ends"),
                                        QStringLiteral("time left"), QStringLiteral("steps"), QStringLiteral("state")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto *refreshButton = new QPushButton(QStringLiteral("refresh"), this);
    connect(refreshButton, &QPushButton::clicked, this, &QueueOverviewWindow::refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(refreshButton, 0, Qt::AlignRight);
    resize(640, 360);
    refresh();
}

void QueueOverviewWindow::refresh()
{
    // Read on each refresh, so changed thresholds take effect without reopening the window.
    const TQueueUrgencyLimits limits = TQueueUrgencyLimits::FromSettings(m_controller.cfg().settings());
    const QList<const TCharacter *> characters = NotificationService::AllCharacters(m_controller.accounts());
    // With sorting on, filling a cell of the sort column could move the row at once, and the
    // remaining cells would land in another character's row.
    m_table->setSortingEnabled(false);
    m_table->setRowCount(int(characters.size()));
    for (int row = 0; row < characters.size(); ++row) {
        const TCharacter &c = *characters.at(row);
        const TQueueHealth h = QueueHealthOf(c.queue, c.IsTrainingNow());
        // An empty queue has no end to show even when its health is known; both cases get "-" and
        // the late key.
        const bool ends = h.known && h.state != TQueueHealth::State::Empty;
        // Characters without an end sort after every end.
        const double key = ends ? double(h.secondsLeft) : 1e18;
        m_table->setItem(row, 0, new QTableWidgetItem(c.name));
        m_table->setItem(row, 1, new NumberItem(ends ? h.end.format(QStringLiteral("ddd d mmm yyyy hh:nn")) : QStringLiteral("-"), key));
        m_table->setItem(row, 2, new NumberItem(ends ? FormatDuration(3, h.secondsLeft) : QStringLiteral("-"), key));
        m_table->setItem(row, 3, new NumberItem(QString::number(h.stepsLeft), h.stepsLeft));
        m_table->setItem(row, 4, new QTableWidgetItem(h.stateWord()));
        // Stays invalid for calm queues. Their fresh items keep the default background, so a tint
        // from an earlier refresh does not linger.
        QColor colour;
        switch (UrgencyOf(h, limits)) {
        case TQueueUrgency::Urgent: colour = QColor(0xff, 0xc8, 0xc8); break;
        case TQueueUrgency::Soon: colour = QColor(0xff, 0xe0, 0xb0); break;
        case TQueueUrgency::Calm: break;
        }
        if (colour.isValid()) {
            // Runs after the five cells are set, since item() returns null for a cell without one.
            for (int column = 0; column < m_table->columnCount(); ++column)
                m_table->item(row, column)->setBackground(colour);
        }
    }
    m_table->setSortingEnabled(true);
    // Ascending by default, so the queue that ends soonest is on top. This replaces a sort column
    // the user had chosen.
    m_table->sortItems(1);
    m_table->resizeColumnsToContents();
}
