#pragma once

#include <QDialog>

class Controller;
class TAgendaItem;
class QTreeWidget;

// "manage your schedule": the entries in list order with their edits. Closing it saves the schedule
// and redraws the planner strip.
class ScheduleWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ScheduleWindow(Controller &controller, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    void newEntry();
    void editSelected();
    void duplicateSelected();
    void deleteSelected();
    void deleteAll();

    void done(int result) override;

private:
    void fill(const TAgendaItem *select = nullptr);
    TAgendaItem *selected() const;

    Controller &m_controller;
    QTreeWidget *m_tree;
};
