#pragma once

#include "notify/plannerlayout.h"

#include <QWidget>

class Controller;
class TCharacter;

// The planner strip: the time axis, the schedule row and one row per character with its queue,
// painted from a TPlannerLayout.
class PlannerStrip final : public QWidget {
    Q_OBJECT
public:
    explicit PlannerStrip(Controller &controller, QWidget *parent = nullptr);

    // Lays the strip out again for now and its current width; the height follows the row count.
    void refresh();
    const TPlannerLayout &plannerLayout() const { return m_layout; }

Q_SIGNALS:
    void barClicked(TCharacter *character, const QString &skill);
    // "%s (%s)" of the time cursor; empty when the mouse is off the axis.
    void cursorMoved(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void build();
    void paint(QPainter &p);

    Controller &m_controller;
    TPlannerLayout m_layout;
    // The hovered bar's step; checked against the layout before use, never dereferenced stale.
    const void *m_hoverStep = nullptr;
    int m_cursorX = -1;
};
