#pragma once

#include <QDialog>

class Controller;
class QTableWidget;

// "Queue overview": every character by when its queue runs out, red under the urgent threshold and
// orange under the soon threshold (section "planner": queueUrgentHours, default 24; queueSoonHours,
// default 72). Sortable by every column; refreshed on each opening and by its button.
class QueueOverviewWindow final : public QDialog {
    Q_OBJECT
public:
    explicit QueueOverviewWindow(Controller &controller, QWidget *parent = nullptr);

    void refresh();
    QTableWidget *table() const { return m_table; }

private:
    Controller &m_controller;
    QTableWidget *m_table;
};
