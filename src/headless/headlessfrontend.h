#pragma once

#include <QObject>
#include <QStringList>

class Controller;
class QSocketNotifier;

// Runs the controller without windows: as a service until SIGINT/SIGTERM (or for a set time),
// or for one command.
class HeadlessFrontEnd final : public QObject {
    Q_OBJECT
public:
    explicit HeadlessFrontEnd(Controller &controller, QObject *parent = nullptr);
    ~HeadlessFrontEnd() override;

    // Start-up, event loop, shutdown. runForSeconds < 0 runs until a signal.
    int runService(int runForSeconds);
    // Start-up, the command, shutdown.
    int runCommand(const QStringList &args);

private:
    void installSignalHandlers();
    void startUp();

    Controller &m_controller;
    QSocketNotifier *m_signalNotifier = nullptr;
};
