/*
 * Sets the planner strip in a scroll area under a row of buttons and keeps buttons, configuration
 * and strip in step. The day buttons go through setDays, which stores the count and has the strip
 * laid out again by tick. A switch first changes its flag in the live configuration, then saves
 * it, then asks for a repaint. Changes of the characters or the schedule end in tick too, so the
 * strip is rebuilt from current data. The constructor leaves the switches unchecked; loadSettings
 * brings them to the configured values.
 */
#include "plannerpanel.h"

#include "controller.h"
#include "plannerstrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QToolButton *button(const QString &text, const char *name, bool checkable, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(QLatin1String(name));
    b->setCheckable(checkable);
    return b;
}
} // namespace

PlannerPanel::PlannerPanel(Controller &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_scroll(new QScrollArea(this)),
      m_strip(new PlannerStrip(controller)), m_cursor(new QLabel(this)),
      m_highlight(button(QStringLiteral("highlight blocked skills"), "highlightBlocked", true, this)),
      m_indicate(button(QStringLiteral("indicate blocked skills"), "indicateBlocked", true, this)),
      m_drawIndicator(button(QStringLiteral("draw indicator"), "drawIndicator", true, this))
{
    setObjectName(QStringLiteral("plannerPanel"));
    // The strip was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_strip);
    // The strip fills the area until its rows need more height; then the area scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cursor->setObjectName(QStringLiteral("plannerCursor"));
    m_cursor->setMinimumWidth(190);

    auto *decrease = button(QStringLiteral("decrease days"), "decreaseDays", false, this);
    auto *increase = button(QStringLiteral("increase days"), "increaseDays", false, this);
    auto *fit = button(QStringLiteral("<->"), "fitDays", false, this);
    connect(decrease, &QToolButton::clicked, this, [this] { setDays(std::max(1, days() - 1)); });
    connect(increase, &QToolButton::clicked, this, [this] { setDays(days() + 1); });
    // With nothing queued the longest queue is 0 and the number of days stays as it is.
    connect(fit, &QToolButton::clicked, this, [this] {
        if (const qint64 longest = m_strip->plannerLayout().longestQueue(); longest > 0)
            setDays(TPlannerLayout::FitDays(longest));
    });
    connect(m_highlight, &QToolButton::toggled, this, [this](bool on) {
        // The flag must be set before the repaint, because the strip reads it from the
        // configuration while painting.
        m_controller.cfg().ShowAlertsHighlight = on;
        saveSwitch(QStringLiteral("ShowAlertsHighlight"), on);
        m_strip->update();
        Q_EMIT highlightChanged();
    });
    connect(m_indicate, &QToolButton::toggled, this, [this](bool on) {
        m_controller.cfg().ShowAlerts = on;
        saveSwitch(QStringLiteral("ShowAlerts"), on);
        // Only switching on touches the timer. Once the switch is off the strip draws no triangles
        // whatever the blink state, since it tests ShowAlerts as well.
        if (on)
            m_controller.alertTimer().start();
        m_strip->update();
    });
    connect(m_drawIndicator, &QToolButton::toggled, this, [this](bool on) {
        m_controller.cfg().DrawIndicator = on;
        saveSwitch(QStringLiteral("DrawIndicator"), on);
        if (!on)
            m_cursor->clear();
        m_strip->update();
    });
    connect(m_strip, &PlannerStrip::cursorMoved, m_cursor, &QLabel::setText);
    // A blink changes no geometry, so a repaint is enough; qOverload<>() picks the update()
    // without arguments.
    connect(&m_controller, &Controller::blinkChanged, m_strip, qOverload<>(&QWidget::update));
    connect(&m_controller, &Controller::plannerTicked, this, &PlannerPanel::tick);
    connect(&m_controller.schedule(), &Schedule::changed, this, &PlannerPanel::tick);
    // The characters are about to be freed or were rebuilt: the layout must not name old steps.
    connect(&m_controller, &Controller::charactersChanged, this, &PlannerPanel::tick);
    connect(&m_controller, &Controller::characterCleared, this, &PlannerPanel::tick);

    auto *bar = new QHBoxLayout;
    for (QToolButton *b : {decrease, increase, fit, m_highlight, m_indicate, m_drawIndicator})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_cursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
}

void PlannerPanel::loadSettings()
{
    const TCFG &cfg = m_controller.cfg();
    for (auto [button, on] : {std::pair{m_highlight, cfg.ShowAlertsHighlight}, std::pair{m_indicate, cfg.ShowAlerts},
                              std::pair{m_drawIndicator, cfg.DrawIndicator}}) {
        // The blocked signal also skips the handlers' other effects: no alert timer is started and
        // highlightChanged is not emitted.
        const QSignalBlocker quiet(button); // loading is no change by the user: nothing is saved
        button->setChecked(on);
    }
    tick();
}

void PlannerPanel::tick()
{
    m_strip->refresh();
}

int PlannerPanel::days() const
{
    // A count of 0 or less means that none is stored, and 5 stands in: "increase days" then sets
    // 6, "decrease days" 4.
    return m_controller.state().plannerDays > 0 ? m_controller.state().plannerDays : 5;
}

void PlannerPanel::setDays(int days)
{
    // The strip's build reads the count from the state, so it has to be written before tick. No
    // range is checked here; the decrease button does its own clamping to 1.
    m_controller.state().plannerDays = days;
    m_controller.layout().showdays = days;
    tick();
}

void PlannerPanel::saveSwitch(const QString &key, bool on)
{
    // Called from slots, which must not let exceptions out into Qt's signal delivery. A failed
    // save is logged, and the switch still holds in the live configuration because the caller set
    // it beforehand.
    try {
        TIniUpdate update(m_controller.cfg().settings());
        update.ini().WriteBool(QStringLiteral("application"), key, on);
        update.Commit();
    } catch (const std::exception &e) {
        m_controller.logger().LogAppError(QStringLiteral("planner"), QString::fromUtf8(e.what()), key);
    }
}
