/*
 * Edits the controller's schedule through a table of its entries. The rows are made in list order
 * and nothing else ties them to the entries, so a row's position is the entry's index and
 * selected() relies on it. For that reason each command that changes the list calls fill()
 * afterwards. Changes go straight into the list, with no undo on closing, and done() runs the
 * schedule's own closing step.
 */
#include "schedulewindow.h"

#include "agendaitemdialog.h"
#include "controller.h"
#include "prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ScheduleWindow::ScheduleWindow(Controller &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("manage your schedule"));
    setObjectName(QStringLiteral("scheduleWindow"));
    m_tree->setObjectName(QStringLiteral("scheduleTree"));
    m_tree->setHeaderLabels({QStringLiteral("description"), QStringLiteral("start"), QStringLiteral("end"),
                             QStringLiteral("frequency")});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { editSelected(); });

    auto *buttons = new QVBoxLayout;
    // Pairs each button's text with its handler; the buttons appear in this order, so a further
    // command needs just one more row.
    const struct {
        const char *text;
        void (ScheduleWindow::*run)();
    } commands[] = {{"new entry", &ScheduleWindow::newEntry},
                    {"edit", &ScheduleWindow::editSelected},
                    {"duplicate", &ScheduleWindow::duplicateSelected},
                    {"delete", &ScheduleWindow::deleteSelected},
                    {"delete all", &ScheduleWindow::deleteAll}};
    for (const auto &c : commands) {
        auto *b = new QPushButton(QString::fromLatin1(c.text), this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // set off one of these, deletion included.
        b->setAutoDefault(false);
        // Copied out because the lambda outlives both the loop variable and the local table.
        const auto run = c.run;
        connect(b, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
    resize(760, 360);
    fill();
}

// Clearing the tree also loses the current row, so a caller that wants one passes its entry. The
// entry is compared by address and never read through the pointer; with null no row is made
// current.
void ScheduleWindow::fill(const TAgendaItem *select)
{
    m_tree->clear();
    const TAgendaList &list = m_controller.schedule().list();
    for (qsizetype i = 0; i < list.count(); ++i) {
        auto *row = new QTreeWidgetItem(m_tree, AgendaRow(*list.at(i)));
        if (list.at(i) == select)
            m_tree->setCurrentItem(row);
    }
    // Done after the rows are in, since the widths are measured from the contents.
    for (int c = 0; c < m_tree->columnCount(); ++c)
        m_tree->resizeColumnToContents(c);
}

// Maps the current row to the entry at the same index. Without a current row the index is -1 and
// the result is null. The entry stays owned by the list.
TAgendaItem *ScheduleWindow::selected() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    const int row = item ? m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)) : -1;
    const TAgendaList &list = m_controller.schedule().list();
    return row >= 0 && row < list.count() ? list.at(row) : nullptr;
}

void ScheduleWindow::newEntry()
{
    // The editor works on an entry that is not in the list yet, so cancelling simply destroys it.
    auto item = std::make_unique<TAgendaItem>();
    AgendaItemDialog editor(*item, m_controller.prompter(), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Read before the move below empties the smart pointer; fill() needs the address to find the
    // new row.
    const TAgendaItem *added = item.get();
    m_controller.schedule().list().add(std::move(item));
    fill(added);
}

void ScheduleWindow::editSelected()
{
    TAgendaItem *item = selected();
    if (!item)
        return;
    // A copy, so a cancelled editor leaves the entry as it was.
    TAgendaItem copy;
    copy.assign(*item);
    AgendaItemDialog editor(copy, m_controller.prompter(), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    item->assign(copy);
    item->setStart(copy.start);
    fill(item);
}

// The copy enters the list without passing through the editor and becomes the current row, ready
// for "edit".
void ScheduleWindow::duplicateSelected()
{
    const TAgendaItem *item = selected();
    if (!item)
        return;
    auto copy = std::make_unique<TAgendaItem>();
    copy->assign(*item);
    const TAgendaItem *added = copy.get();
    m_controller.schedule().list().add(std::move(copy));
    fill(added);
}

void ScheduleWindow::deleteSelected()
{
    TAgendaItem *item = selected();
    if (item && m_controller.prompter().question(QStringLiteral("do you want to delete this entry?"), false)) {
        // The pointer must not be used after this. The refill therefore names no entry, and
        // nothing is left selected.
        m_controller.schedule().list().remove(item);
        fill();
    }
}

void ScheduleWindow::deleteAll()
{
    if (m_controller.prompter().question(QStringLiteral("Are you sure you want to empty your entire schedule?"), false)) {
        m_controller.schedule().list().clear();
        fill();
    }
}

// Accept, reject and the window's close button all end here, so the closing step sits in this one
// place. The base call comes first, so the window is already hidden when WindowClosed() runs. An
// exception is logged and shown instead of passing into Qt's event handling, which does not
// support that.
void ScheduleWindow::done(int result)
{
    QDialog::done(result);
    try {
        m_controller.schedule().WindowClosed();
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        m_controller.logger().LogAppError(QStringLiteral("schedule"), message, QStringLiteral("scheduleClose"));
        m_controller.prompter().error(message);
    }
}
