#include "servergraphwindow.h"

#include "retrieval/serverstatus.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// Fixed, so that graphs taken at different times compare at a glance.
constexpr int kMaxPlayers = 10000;

QValueAxis *valueAxis(const QString &title, int max, int ticks)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(0, max);
    axis->setTickCount(ticks);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

} // namespace

ServerGraphWindow::ServerGraphWindow(const QList<TServerLogRecord> &history, QWidget *parent)
    : QDialog(parent), m_chart(new QChart)
{
    setWindowTitle(QStringLiteral("Server Graph"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *players = new QLineSeries;
    players->setName(QStringLiteral("players"));
    players->setPointsVisible(true); // a lone result has no line to show it
    players->setMarkerSize(4);
    auto *states = new QLineSeries;
    states->setName(QStringLiteral("state (0 up, 1 timeout, 2 down, 3 exception, 4 starting)"));
    QDateTime first, last;
    for (const TServerGraphPoint &point : ServerGraphPoints(history)) {
        if (point.empty)
            continue; // positions after the last result: nothing to draw on a time axis
        const QDateTime when = point.record.time.toLocal();
        if (!first.isValid())
            first = when;
        last = when;
        const qreal at = qreal(when.toMSecsSinceEpoch());
        // A starting server's number is seconds, not players.
        players->append(at, point.record.state == kServerUp ? point.record.number : 0);
        states->append(at, point.record.state);
    }
    m_chart->addSeries(players);
    m_chart->addSeries(states);

    auto *time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("dd/MM hh:mm"));
    time->setTitleText(QStringLiteral("time"));
    if (first.isValid()) // a single result still needs a span to be drawn
        time->setRange(first == last ? first.addSecs(-60) : first, first == last ? last.addSecs(60) : last);
    m_chart->addAxis(time, Qt::AlignBottom);
    QValueAxis *playerAxis = valueAxis(QStringLiteral("players"), kMaxPlayers, 11);
    m_chart->addAxis(playerAxis, Qt::AlignLeft);
    QValueAxis *stateAxis = valueAxis(QStringLiteral("state"), kServerWaiting, 6);
    m_chart->addAxis(stateAxis, Qt::AlignRight);
    players->attachAxis(time);
    players->attachAxis(playerAxis);
    states->attachAxis(time);
    states->attachAxis(stateAxis);
    m_chart->legend()->setAlignment(Qt::AlignBottom);

    auto *view = new QChartView(m_chart, this); // takes the chart
    view->setRenderHint(QPainter::Antialiasing);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(buttons);
    resize(820, 480);
}
