/*
 * Shows a web address in a modal window when built with Qt WebEngine, and otherwise hands it to
 * the prompter.
 */
#include "browserwindow.h"

#include "prompter.h"

#include <QDialog>
#include <QVBoxLayout>

#ifdef SKW_HAVE_WEBENGINE
#include <QWebEngineView>
#include <unistd.h>
#endif

void PrepareWebEngine()
{
#ifdef SKW_HAVE_WEBENGINE
    // Chromium refuses to start its sandbox as root.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

void ShowBrowserWindow(QWidget *parent, const QString &objectName, const QString &title, const QUrl &address,
                       Prompter &prompter)
{
#ifdef SKW_HAVE_WEBENGINE
    (void)prompter;
    // Has to come before the view is created, since Chromium reads the sandbox setting when it
    // starts.
    PrepareWebEngine();
    QDialog window(parent);
    window.setObjectName(objectName);
    window.setWindowTitle(title);
    auto *view = new QWebEngineView(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(900, 700);
    view->load(address);
    // Blocks until the window closes; the view is a child of the local dialog and goes with it.
    window.exec();
#else
    (void)parent;
    (void)objectName;
    (void)title;
    prompter.openUrl(address);
#endif
}
