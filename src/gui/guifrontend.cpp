/*
 * Runs the program with windows, from splash screen to shutdown. run() hands the controller the
 * style and screen size, creates the main window, makes it the prompter's parent, and only then
 * lets the controller create and initialise itself, so signals are connected and messages have a
 * parent by that time. After the event loop ends, the controller is shut down while the main
 * window still exists; the destructor deletes it later.
 */
#include "guifrontend.h"

#include "controller.h"
#include "guiprompter.h"
#include "mainwindow.h"
#include "singleinstance.h"
#include "splashscreen.h"
#include "storage/exceptionreports.h"
#include "util/sysinfo.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QStyle>
#include <QTimer>

namespace {
// Stored colours keep red in the low byte.
int toStyleColour(const QColor &c)
{
    // Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
} // namespace

GuiFrontEnd::GuiFrontEnd(Controller &controller, GuiPrompter &prompter, SingleInstance *instance, QObject *parent)
    : QObject(parent), m_controller(controller), m_prompter(prompter), m_instance(instance)
{
}

GuiFrontEnd::~GuiFrontEnd()
{
    // The provider reads the application's style and font, so it is removed before the front end
    // goes away.
    SetThemeTextProvider({});
    delete m_window;
}

int GuiFrontEnd::run(int runForSeconds)
{
    const TCFG &cfg = m_controller.cfg();
    // Both the timer and the start of initialisation may close the splash; the guarded pointer
    // turns null if the widget is deleted first.
    QPointer<SplashScreen> splash;
    if (!cfg.startMinimized && !cfg.hideSplashScreen) {
        splash = new SplashScreen(SplashScreen::Mode::StartUp, -1);
        splash->show();
        // The event loop is not running yet, so the splash has to be painted directly.
        splash->repaint();
        QTimer::singleShot(2000, splash.data(), &QWidget::close);
    }
    SetThemeTextProvider([] {
        const QPalette palette = QApplication::palette();
        const bool dark = palette.color(QPalette::Window).lightness() < 128;
        return QStringLiteral("%1: %2 [%3]")
            .arg(QApplication::style()->name(), dark ? QStringLiteral("dark palette") : QStringLiteral("light palette"),
                 QString::number(QApplication::font().pointSize()));
    });
    RefreshReportTexts(); // crash reports name the theme

    Controller::TStyleBasis basis;
    basis.fontName = QApplication::font().family();
    basis.fontSize = QApplication::font().pointSize();
    basis.windowColour = toStyleColour(QApplication::palette().color(QPalette::Base));
    basis.fontColour = toStyleColour(QApplication::palette().color(QPalette::Text));
    m_controller.SetStyleBasis(basis);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_controller.SetScreenSize(screen->size());
    m_window = new MainWindow(m_controller);
    m_prompter.setParentWidget(m_window);
    m_controller.FormCreate();
    m_window->applyStoredGeometry();
    connect(&m_controller, &Controller::initializeStarted, this, [splash] {
        if (splash)
            splash->close();
    });
    if (m_instance)
        connect(m_instance, &SingleInstance::activationRequested, m_window, &MainWindow::bringToFront);
    // A session that ends (log-off, system shutdown) closes for real and saves.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) {
        // Keeps the shutdown from running a second time when the session ends after a normal exit.
        if (!m_controller.state().shutDownDone)
            m_controller.QueryEndSession();
    });

    m_controller.Initialize();
    if (cfg.startMinimized)
        m_window->showMinimized();
    else
        m_window->showAsStored();
    // A first start without an account opens the "New Account" wizard.
    if (m_controller.accounts() && m_controller.accounts()->count() == 0 && runForSeconds < 0)
        QTimer::singleShot(0, m_window, &MainWindow::runNewAccountWizard);
    // Zero or more seconds ends the run by itself: 5 closes the window after 5000 ms.
    if (runForSeconds >= 0)
        QTimer::singleShot(runForSeconds * 1000, m_window, [this] {
            m_controller.acExitExecute();
            m_window->close();
        });
    QApplication::setQuitOnLastWindowClosed(true);
    const int rc = QApplication::exec();
    m_controller.ShutDown();
    m_controller.FormDestroy();
    return rc;
}
