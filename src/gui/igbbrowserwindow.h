#pragma once

class Controller;
class QWidget;

// "IGB Access": offers to start the in-game browser server when it is off, then shows the server's
// own pages in a built-in browser window (modal, titled with the address).
void OpenIgbAccess(Controller &controller, QWidget *parent);
