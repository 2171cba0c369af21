/*
 * Keeps two tray icons in step with the controller's state and moves the main window in and out of
 * the tray. Refresh requests, minimising and restoring all end in refresh(), the one place that
 * shows the icons. It reads inTrayIcon from the controller's run state, so windowMinimised() and
 * windowRestored() must set that flag before calling it. A middle click on the training icon opens
 * the bubble, a window that deletes itself and is watched through a QPointer; m_menuShown holds it
 * back once the menu has opened.
 */
#include "traycontroller.h"

#include "caption.h"
#include "controller.h"
#include "model/character.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTextDocumentFragment>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

// The information bubble: the training state of the displayed characters, bottom right, closed by a
// click or after `visibleInterval` ms without the mouse over it.
class BubbleWindow final : public QWidget {
public:
    // Has no parent and deletes itself on closing, so the caller need not free it. Opacity runs
    // from 0 to 255: 128 gives about half. With visibleMs of 0 or less no timer starts and the
    // bubble stays until it is closed.
    BubbleWindow(const QString &html, int visibleMs, int opacity)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Skillwright"));
        auto *label = new QLabel(html, this);
        label->setTextFormat(Qt::RichText);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(5, 5, 5, 5);
        layout->addWidget(label);
        setWindowOpacity(opacity / 255.0);
        // The size has to be settled first, since the position is measured back from the bottom
        // right corner.
        adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.right() - width() - 10, area.bottom() - height() - 10);
        }
        if (visibleMs > 0) {
            m_close.setInterval(visibleMs);
            m_close.setSingleShot(true);
            connect(&m_close, &QTimer::timeout, this, &QWidget::close);
            m_close.start();
            setMouseTracking(true);
        }
    }

protected:
    void mousePressEvent(QMouseEvent *) override { close(); }
    void mouseMoveEvent(QMouseEvent *) override
    {
        // The interval stays 0 when no time limit was set, and starting the timer then would close
        // the bubble at once. Otherwise start() begins the count afresh: with 5000 ms, a movement
        // after 4000 moves the closing to 9000.
        if (m_close.interval() > 0)
            m_close.start(); // the time counts from the last movement over it
    }

private:
    QTimer m_close;
};

namespace {
// Server states 0-5 -> the image order of the icon strip: 0 up, 1 timeout, 2 down, 3 error, 4 starting, 5 waiting.
QIcon serverStateIcon(int state)
{
    static const QColor colours[] = {Qt::green, QColor(255, 165, 0), Qt::red, Qt::darkRed, Qt::yellow, Qt::gray};
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Clamping keeps the index inside the six colours; a state of 7 is drawn like 5.
    p.setBrush(colours[std::clamp(state, 0, 5)]);
    p.setPen(Qt::black);
    p.drawEllipse(3, 3, 16, 16);
    return QIcon(pixmap);
}

QIcon trainingStateIcon(bool green)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(green ? QColor(40, 170, 60) : QColor(200, 40, 40));
    p.setPen(Qt::black);
    p.drawRoundedRect(3, 3, 16, 16, 4, 4);
    p.setPen(Qt::white);
    p.drawText(QRect(3, 3, 16, 16), Qt::AlignCenter, QStringLiteral("S"));
    return QIcon(pixmap);
}
} // namespace

// The menu is a widget and this object is not, so it cannot be the menu's parent; the destructor
// deletes it instead.
TrayController::TrayController(Controller &controller, QMainWindow &window, QObject *parent)
    : QObject(parent), m_controller(controller), m_window(window), m_server(new QSystemTrayIcon(this)),
      m_training(new QSystemTrayIcon(this)), m_menu(new QMenu)
{
    // Each entry clears m_menuShown before acting, so the bubble is allowed again. Leaving the
    // menu without a choice keeps the flag set until an icon is next activated.
    m_menu->addAction(QStringLiteral("Settings.."), this, [this] {
        m_menuShown = false;
        Q_EMIT settingsRequested();
    });
    m_menu->addAction(QStringLiteral("Retrieve Skill Data"), this, [this] {
        m_menuShown = false;
        Q_EMIT updateRequested();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("restore"), this, [this] {
        m_menuShown = false;
        restore();
    });
    m_menu->addAction(QStringLiteral("Close Application"), this, [this] {
        m_menuShown = false;
        m_controller.acExitExecute();
        m_window.close();
    });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("about.."), this, [this] {
        m_menuShown = false;
        Q_EMIT aboutRequested();
    });
    connect(m_menu, &QMenu::aboutToShow, this, [this] { m_menuShown = true; });
    for (QSystemTrayIcon *icon : {m_server, m_training}) {
        icon->setContextMenu(m_menu);
        connect(icon, &QSystemTrayIcon::activated, this, [this, icon](QSystemTrayIcon::ActivationReason reason) {
            m_menuShown = false;
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                restore();
            // Tray icons report no hovering here; the middle button shows the bubble instead.
            else if (reason == QSystemTrayIcon::MiddleClick && icon == m_training)
                showBubble();
        });
    }
    // Both icons get a picture here but stay hidden until refresh() shows them.
    m_training->setIcon(trainingStateIcon(false));
    m_server->setIcon(serverStateIcon(5));
    connect(&m_controller, &Controller::trayRefreshRequested, this, &TrayController::refresh);
    connect(&m_controller, &Controller::trayDeactivated, this, [this] {
        m_server->hide();
        m_training->hide();
    });
    connect(&m_controller, &Controller::captionChanged, m_training, &QSystemTrayIcon::setToolTip);
}

TrayController::~TrayController()
{
    delete m_menu;
    // The pointer becomes null once a bubble has deleted itself, so one closed earlier is not
    // touched again.
    if (m_bubble)
        m_bubble->close();
}

void TrayController::refresh(int serverState)
{
    const TRunState &state = m_controller.state();
    const bool haveAccounts = m_controller.accounts() && m_controller.accounts()->count() > 0;
    // Without accounts, only AlwaysShowTrayIcons keeps the icons up; with accounts, being in the
    // tray is enough.
    if (!((haveAccounts && state.inTrayIcon) || m_controller.cfg().AlwaysShowTrayIcons)) {
        m_server->hide();
        m_training->hide();
        return;
    }
    // Testing haveAccounts first keeps a null account list from being dereferenced and makes the
    // icon red when there are none.
    const bool green = haveAccounts && EveryAccountTraining(*m_controller.accounts());
    m_green = green;
    m_training->setIcon(trainingStateIcon(green));
    m_training->show();
    const TCFG &cfg = m_controller.cfg();
    if (cfg.traySignalServer && cfg.UpdateServerStatus) {
        m_server->setIcon(serverStateIcon(serverState));
        m_server->setToolTip(state.serverStatusText);
        m_server->show();
    } else {
        m_server->hide();
    }
}

void TrayController::windowMinimised()
{
    TRunState &state = m_controller.state();
    state.isMinimized = true;
    if (m_controller.cfg().minimizeToTray) {
        // Must precede refresh(), which would otherwise hide the icons, and the visibility test
        // below would then leave the window unhidden.
        state.inTrayIcon = true;
        refresh(state.serverState);
        // Hidden only when there is a tray to come back from.
        if (QSystemTrayIcon::isSystemTrayAvailable() && m_training->isVisible())
            QTimer::singleShot(0, &m_window, &QWidget::hide);
    }
}

void TrayController::windowRestored()
{
    TRunState &state = m_controller.state();
    state.isMinimized = false;
    state.inTrayIcon = false;
    refresh(state.serverState);
}

void TrayController::restore()
{
    if (m_bubble)
        m_bubble->close();
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
    // Called directly so that the flags are right even if no window state change is reported;
    // running it twice gives the same result.
    windowRestored();
}

void TrayController::showBubble()
{
    const TCFG &cfg = m_controller.cfg();
    if (!cfg.bubble.active || m_menuShown)
        return;
    const QString html = BuildBubbleText(m_controller.characterList(), cfg, m_controller.scripts().GetScript(QStringLiteral("notifyRTFmain")));
    // QSaveFile replaces the target only on commit(), so a reader never finds half a text. The
    // name is appended to AppDir as it stands, so that must end in a separator. If opening fails,
    // the bubble still appears.
    QSaveFile status(cfg.AppDir + QStringLiteral("status.tmp"));
    if (status.open(QIODevice::WriteOnly)) {
        status.write(html.toUtf8());
        status.commit();
    }
    // Closes the earlier bubble so that two never stay stacked in the same corner.
    if (m_bubble)
        m_bubble->close();
    // With the option on, 128 stays 128 and -5 becomes 0; with it off, or at 255 and above, the
    // bubble is opaque.
    const int opacity = cfg.bubble.transparant && cfg.bubble.transparancy < 255 ? std::clamp(cfg.bubble.transparancy, 0, 255) : 255;
    m_bubble = new BubbleWindow(html, cfg.bubble.visibleInterval, opacity);
    m_bubble->show();
    // Notifications get plain text, so the markup is stripped first.
    notifyDesktop(QStringLiteral("Skillwright"), QTextDocumentFragment::fromHtml(html).toPlainText().trimmed());
}

bool TrayController::notifyDesktop(const QString &title, const QString &text)
{
    const bool hidden = !m_window.isVisible() || m_window.isMinimized();
    if (!hidden || !QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    // A visibleInterval of 0 means no time limit for the bubble, but here it becomes one second.
    m_training->showMessage(title, text, QSystemTrayIcon::Information,
                            std::max(1000, m_controller.cfg().bubble.visibleInterval));
    return true;
}
