/*
 * Draws the planner from a layout that is computed again from the controller's live data whenever
 * it is needed: refresh, painting, mouse moves and mouse presses each run build first. The layout
 * points at characters and queue steps it does not own, so a result kept from before a queue edit
 * must not be followed. Mouse moves leave the hovered step and the cursor's x in members and ask
 * for a repaint, which draws the frame and the indicator from them. Clicks and the cursor's text
 * leave as signals.
 */
#include "plannerstrip.h"

#include "controller.h"
#include "model/character.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {
// Stored colours hold red in the lowest byte, then green, then blue, the reverse of QRgb: 0xFF8000
// gives red 0, green 128, blue 255.
QColor stored(qint32 colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The y of the time axis. Ticks and their labels stand above it, midnight lines and the indicator
// run down from it.
constexpr int kAxisY = 28;

// A red warning triangle with an exclamation mark, ending at `right`.
void drawAlert(QPainter &p, int right, int top)
{
    // Twelve pixels square, one pixel in from the right edge: with right = 100 the box spans x 87
    // to 99.
    const QRectF box(right - 13, top + 1, 12, 12);
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    p.fillPath(triangle, QColor(220, 0, 0));
    p.setPen(Qt::white);
    p.drawLine(QPointF(box.center().x(), box.top() + 4), QPointF(box.center().x(), box.bottom() - 4));
    p.drawPoint(QPointF(box.center().x(), box.bottom() - 2));
}
} // namespace

PlannerStrip::PlannerStrip(Controller &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("plannerStrip"));
    // Without tracking, Qt reports moves only while a button is held, and neither the hover frame
    // nor the cursor would follow the mouse.
    setMouseTracking(true);
    // Qt then skips erasing the background, so paintEvent has to fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlannerStrip::build()
{
    const TCFG &cfg = m_controller.cfg();
    TPlannerLayout::Options o;
    // The current width is read at every build, so the repaint after a resize already fits the new
    // size.
    o.width = width();
    o.days = m_controller.state().plannerDays;
    o.now = TDateTime::now();
    o.agenda = &m_controller.schedule().list();
    o.hideEmptyQueues = cfg.HideEmptyQueues;
    // Both switches rely on the bars' blocked flag, one for red text and one for triangles, so
    // either of them turns the test on.
    o.testBlocked = cfg.ShowAlerts || cfg.ShowAlertsHighlight;
    o.colours = {cfg.CurrentColor, cfg.HelpColor, cfg.SkillColor};
    m_layout.Build(o, m_controller.characterList());
}

void PlannerStrip::refresh()
{
    // paintEvent lays out again by itself; the build here serves the minimum height and those who
    // read plannerLayout().
    try {
        build();
        setMinimumHeight(m_layout.contentHeight());
    } catch (const std::exception &) {
        // The strip keeps its height; the next tick tries again.
    }
    update();
}

void PlannerStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Stays outside the try block: the widget is declared opaque, so the background must be filled
    // even when the layout fails.
    p.fillRect(rect(), palette().base());
    // A failure leaves this repaint unfinished; the next one starts afresh.
    try {
        build();
        paint(p);
    } catch (...) {
    }
}

// Expects a layout built just before by paintEvent. Later steps cover earlier ones, which is why
// the indicator comes last.
void PlannerStrip::paint(QPainter &p)
{
    const TCFG &cfg = m_controller.cfg();
    const int h = height();
    const int right = m_layout.axisRight();
    const QFontMetrics fm = p.fontMetrics();
    const QColor text = palette().text().color();

    // Midnights first, so that everything else lies on top of them.
    p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
    for (int x : m_layout.midnights())
        p.drawLine(x, kAxisY, x, h);

    p.setPen(text);
    p.drawLine(TPlannerLayout::kLeft, kAxisY, right, kAxisY);
    p.drawText(TPlannerLayout::kLeft + 2, 12, QStringLiteral("now"));
    const QString daysText = TPlannerLayout::DaysText(m_layout.days());
    p.drawText(right - fm.horizontalAdvance(daysText), 12, daysText);
    for (const TPlannerTick &t : m_layout.ticks()) {
        // Day ticks are 10 pixels high, the others 4.
        p.drawLine(t.x, t.day ? kAxisY - 10 : kAxisY - 4, t.x, kAxisY);
        if (t.labelled) {
            const QString label = QString::number(t.dayNumber);
            p.drawText(t.x - fm.horizontalAdvance(label) / 2, 12 + 10, label);
        }
    }

    const auto drawLabel = [&](const QRect &box, const QString &label) {
        p.drawText(box.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, label);
    };
    if (m_layout.hasScheduleRow()) {
        const int top = m_layout.scheduleTop();
        p.setPen(text);
        p.drawText(QRect(4, top, TPlannerLayout::kLeft - 8, TPlannerLayout::kRowHeight), Qt::AlignVCenter,
                   QStringLiteral("My Schedule"));
        for (const TPlannerBox &box : m_layout.boxes()) {
            p.fillRect(box.rect, stored(box.color));
            p.setPen(stored(box.color).darker(140));
            // A one-pixel outline drawn by drawRect reaches one pixel past the given width and
            // height; the adjustment keeps it inside the filled box.
            p.drawRect(box.rect.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.save();
            // Clips a label longer than its box so that it does not run into the neighbour;
            // restore lifts the clip again.
            p.setClipRect(box.rect);
            drawLabel(box.rect, box.label);
            p.restore();
        }
    }

    QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const bool highlight = cfg.ShowAlertsHighlight;
    // Triangles come and go with the blink state, while the red text of the highlight switch stays
    // steady.
    const bool alerts = cfg.ShowAlerts && m_controller.state().blinkOn;
    for (const TPlannerRow &row : m_layout.rows()) {
        p.setPen(text);
        p.setFont(normal);
        p.drawText(QRect(4, row.top, TPlannerLayout::kLeft - 8, TPlannerLayout::kRowHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(row.character->name, Qt::ElideRight,
                                                                    TPlannerLayout::kLeft - 8));
        for (const TPlannerBar &bar : row.bars) {
            // Leaving the loop here relies on the bars of a row running from left to right: what
            // follows a bar beyond the right edge is out of sight too. Bars of a pixel or less are
            // merely skipped, as visible ones may follow.
            if (bar.rect.left() > width())
                break;
            if (bar.rect.width() <= 1)
                continue;
            p.fillRect(bar.rect, stored(bar.color));
            p.setPen(stored(bar.color).darker(150));
            p.drawRect(bar.rect.adjusted(0, 0, -1, -1));
            const bool red = highlight && bar.blocked;
            p.setFont(red ? bold : normal);
            p.setPen(red ? QColor(Qt::red) : QColor(Qt::black));
            p.save();
            p.setClipRect(bar.rect);
            drawLabel(bar.rect, bar.label);
            p.restore();
            if (alerts && bar.blocked)
                drawAlert(p, bar.rect.right(), bar.rect.top());
            if (bar.step == m_hoverStep) {
                p.setPen(QPen(Qt::black, 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(bar.rect.adjusted(1, 1, -1, -1));
            }
        }
    }
    p.setFont(normal);

    // The axis test is repeated because the width or the number of days may have changed since the
    // mouse last moved.
    if (cfg.DrawIndicator && m_layout.OnAxis(m_cursorX)) {
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(m_cursorX, kAxisY, m_cursorX, h);
        QPainterPath triangle;
        triangle.moveTo(m_cursorX - 5, kAxisY - 7);
        triangle.lineTo(m_cursorX + 5, kAxisY - 7);
        triangle.lineTo(m_cursorX, kAxisY);
        triangle.closeSubpath();
        p.fillPath(triangle, Qt::red);
    }
}

void PlannerStrip::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Laid out afresh: a queue edit since the last tick may have freed steps the old layout names.
    try {
        build();
    } catch (...) {
        return;
    }
    const TPlannerBar *bar = m_layout.BarAt(at);
    const void *hover = bar ? bar->step : nullptr;
    // The tooltip pops up or hides only when the mouse reaches another step, not on each pixel of
    // movement. The step is kept as a bare address to compare with.
    if (hover != m_hoverStep) {
        m_hoverStep = hover;
        if (bar)
            QToolTip::showText(event->globalPosition().toPoint(), TQueue::BarHint(*bar->step), this);
        else
            QToolTip::hideText();
    }
    // Set on every move, so that the tooltip Qt shows by itself after a pause carries the current
    // text as well.
    if (bar)
        setToolTip(TQueue::BarHint(*bar->step));
    else
        setToolTip(QString());
    const bool cursor = m_controller.cfg().DrawIndicator && m_layout.OnAxis(at.x());
    // -1 stands for no cursor; the empty text sent along clears the field beside the buttons.
    m_cursorX = cursor ? at.x() : -1;
    Q_EMIT cursorMoved(cursor ? m_layout.CursorText(at.x()) : QString());
    update();
}

void PlannerStrip::mousePressEvent(QMouseEvent *event)
{
    try {
        // The click may follow a queue edit, and both the character and the step are read through
        // the layout's pointers below.
        build();
    } catch (...) {
        return;
    }
    const TPlannerRow *row = nullptr;
    if (const TPlannerBar *bar = m_layout.BarAt(event->position().toPoint(), &row); bar && row)
        Q_EMIT barClicked(row->character, bar->step->skill->BaseName());
}

void PlannerStrip::leaveEvent(QEvent *)
{
    // Forgets what the last move left behind; otherwise the frame and the indicator would stay
    // painted after the mouse has gone.
    m_hoverStep = nullptr;
    m_cursorX = -1;
    Q_EMIT cursorMoved(QString());
    update();
}
