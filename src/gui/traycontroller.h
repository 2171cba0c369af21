#pragma once

#include <QObject>
#include <QPointer>

class Controller;
class QMainWindow;
class QMenu;
class QSystemTrayIcon;
class BubbleWindow;

// The two tray icons (server state and training state), their menu, minimise-to-tray and the
// information bubble.
class TrayController final : public QObject {
    Q_OBJECT
public:
    TrayController(Controller &controller, QMainWindow &window, QObject *parent = nullptr);
    ~TrayController() override;

    // Shows, hides and paints the icons for a server state (0-5).
    void refresh(int serverState);
    // The window was minimised or restored.
    void windowMinimised();
    void windowRestored();
    void showBubble();
    // While the main window is hidden, the text also goes to the desktop's notification service.
    // True when it was handed over.
    bool notifyDesktop(const QString &title, const QString &text);

    QSystemTrayIcon *serverIcon() const { return m_server; }
    QSystemTrayIcon *trainingIcon() const { return m_training; }
    QMenu *menu() const { return m_menu; }
    bool trainingIconGreen() const { return m_green; }

Q_SIGNALS:
    void settingsRequested();
    void updateRequested();
    void aboutRequested();

private:
    void restore();

    Controller &m_controller;
    QMainWindow &m_window;
    QSystemTrayIcon *m_server;
    QSystemTrayIcon *m_training;
    QMenu *m_menu;
    QPointer<BubbleWindow> m_bubble;
    bool m_menuShown = false;
    bool m_green = false;
};
