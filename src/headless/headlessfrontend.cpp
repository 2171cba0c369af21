/*
 * Takes the controller through one full life without windows: startUp creates and initialises it,
 * the event loop or a single command runs, then ShutDown and FormDestroy follow. A termination
 * signal passes from the handler through a socket pair to a notifier in the event loop, which
 * quits the application so that this shutdown still runs. Reminders go to the application log.
 */
#include "headlessfrontend.h"

#include "commands.h"
#include "controller.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler writes to index 0 and the event loop reads from index 1; -1 means that no pair is
// open. The pair is global because a signal handler is given no object to work on.
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const ssize_t n = ::write(g_signalFds[0], &byte, 1);
}
} // namespace

HeadlessFrontEnd::HeadlessFrontEnd(Controller &controller, QObject *parent)
    : QObject(parent), m_controller(controller)
{
    // No window to show a pop-up rule in: what it would show goes to the application log.
    connect(&controller.notifications(), &NotificationService::reminderRequested, this, [this](const TReminder &r) {
        QStringList lines;
        if (!r.message.isEmpty())
            lines << r.message;
        // The heading "H", message "a" and text "b\r\n\r\nc" are logged as "friendly reminder: H -
        // a; b; c", since empty parts are dropped.
        for (const QString &line : r.text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line;
        m_controller.appLog().Add(QStringLiteral("friendly reminder: %1 - %2").arg(r.heading, lines.join(QStringLiteral("; "))));
    });
}

HeadlessFrontEnd::~HeadlessFrontEnd()
{
    if (g_signalFds[0] >= 0) {
        // Default handling must be back before the descriptors close, or a late signal would write
        // to a closed or reused one.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        ::close(g_signalFds[0]);
        ::close(g_signalFds[1]);
        g_signalFds[0] = g_signalFds[1] = -1;
    }
}

void HeadlessFrontEnd::installSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFds[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void HeadlessFrontEnd::startUp()
{
    m_controller.FormCreate();
    m_controller.Initialize();
}

int HeadlessFrontEnd::runService(int runForSeconds)
{
    installSignalHandlers();
    startUp();
    if (runForSeconds >= 0)
        QTimer::singleShot(runForSeconds * 1000, qApp, &QCoreApplication::quit);
    const int rc = QCoreApplication::exec();
    m_controller.ShutDown();
    m_controller.FormDestroy();
    return rc;
}

int HeadlessFrontEnd::runCommand(const QStringList &args)
{
    m_controller.state().commandRun = true;
    startUp();
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Stays in force when the command throws, so the shutdown below still runs and the caller gets
    // a failure status.
    int rc = Commands::kFailure;
    try {
        rc = Commands::run(m_controller, args, out, err);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        m_controller.logger().LogAppError(QStringLiteral("main"), message, QStringLiteral("command"));
        err << "skillwright: " << message << Qt::endl;
    }
    out.flush();
    err.flush();
    m_controller.ShutDown();
    m_controller.FormDestroy();
    return rc;
}
