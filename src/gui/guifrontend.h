#pragma once

#include <QObject>

class Controller;
class GuiPrompter;
class MainWindow;
class SingleInstance;

// Program entry with windows: splash, main window, initialise, show, event loop.
class GuiFrontEnd final : public QObject {
    Q_OBJECT
public:
    GuiFrontEnd(Controller &controller, GuiPrompter &prompter, SingleInstance *instance, QObject *parent = nullptr);
    ~GuiFrontEnd() override;

    // runForSeconds < 0 runs until the main window closes.
    int run(int runForSeconds);

private:
    Controller &m_controller;
    GuiPrompter &m_prompter;
    SingleInstance *m_instance;
    MainWindow *m_window = nullptr;
};
