#pragma once

#include <QString>
#include <QUrl>

class Prompter;
class QWidget;

// Before the first built-in browser of the run is made.
void PrepareWebEngine();

// A modal window with a built-in browser on `address`; without Qt WebEngine the desktop's browser
// opens the address instead.
void ShowBrowserWindow(QWidget *parent, const QString &objectName, const QString &title, const QUrl &address,
                       Prompter &prompter);
