/*
 * Opens the server's local address in a browser window, but reads that address only after
 * RequestAccess has returned true.
 */
#include "igbbrowserwindow.h"

#include "browserwindow.h"
#include "controller.h"

void OpenIgbAccess(Controller &controller, QWidget *parent)
{
    if (!controller.igb().RequestAccess([&controller] { controller.ApplySettings(); }))
        return;
    const QUrl address = controller.igb().LocalAddress();
    ShowBrowserWindow(parent, QStringLiteral("igbBrowser"), address.toString(), address, controller.prompter());
}
