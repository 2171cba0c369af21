#include "igbbrowserwindow.h"

#include "controller.h"
#include "prompter.h"

#include <QDialog>
#include <QUrl>
#include <QVBoxLayout>

#ifdef SKW_HAVE_WEBENGINE
#include <QWebEngineView>
#include <unistd.h>
#endif

void OpenIgbAccess(Controller &controller, QWidget *parent)
{
    if (!controller.igb().RequestAccess([&controller] { controller.ApplySettings(); }))
        return;
    const QUrl address = controller.igb().LocalAddress();
#ifdef SKW_HAVE_WEBENGINE
    // Chromium refuses to start its sandbox as root; the window only shows this program's own pages.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QDialog window(parent);
    window.setObjectName(QStringLiteral("igbBrowser"));
    window.setWindowTitle(address.toString());
    auto *view = new QWebEngineView(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window.resize(900, 700);
    view->load(address);
    window.exec();
#else
    // Built without Qt WebEngine: the desktop's browser shows the pages instead.
    (void)parent;
    controller.prompter().openUrl(address);
#endif
}
