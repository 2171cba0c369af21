#pragma once

#include <QWidget>

class Controller;
class PlannerStrip;
class QLabel;
class QScrollArea;
class QToolButton;

// The strip in its scroll area with its buttons and the time cursor's field.
class PlannerPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PlannerPanel(Controller &controller, QWidget *parent = nullptr);

    PlannerStrip *strip() const { return m_strip; }
    // The buttons' states and the days shown from the configuration.
    void loadSettings();
    // The once-a-second redraw.
    void tick();
    void setDays(int days);
    int days() const;

Q_SIGNALS:
    // "highlight blocked skills" changed: the queue window shows it too.
    void highlightChanged();

private:
    void saveSwitch(const QString &key, bool on);

    Controller &m_controller;
    QScrollArea *m_scroll;
    PlannerStrip *m_strip;
    QLabel *m_cursor;
    QToolButton *m_highlight;
    QToolButton *m_indicate;
    QToolButton *m_drawIndicator;
};
