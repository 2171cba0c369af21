#pragma once

#include "safeconnect.h"

#include <QDialog>
#include <QUrl>

class Controller;
class QLineEdit;
class QPushButton;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

// "'safe' EVE insider connect": the person logs in at the game's site in a built-in browser and picks
// characters; the character documents the browser loads are stored. The window is made once and kept,
// so that its page and login stay between openings; its browser data lives in the application folder.
class SafeConnectWindow final : public QDialog {
    Q_OBJECT
public:
    // How long a document's source may take to arrive before it is given up.
    static constexpr int kSourceWaitMs = 15000;

    SafeConnectWindow(Controller &controller, QWidget *parent = nullptr);
    ~SafeConnectWindow() override;

    // Modal; the characters are refreshed when it closes.
    void run();
    // What run() does before it shows the window: the start page on the first opening only.
    void prepare();

    SafeConnect &logic() { return m_logic; }
    QWebEngineView *view() const { return m_view; }
    QLineEdit *messageLine() const { return m_message; }
    QPushButton *insiderButton() const { return m_insider; }

Q_SIGNALS:
    // A document was stored (or refused: `error` not empty).
    void documentHandled(const QString &error);

private:
    void showMessage();
    void loadFinished(bool ok);
    void readSource(const QUrl &address);
    void pollSource(const QUrl &address, int waitedMs);
    void save(const QUrl &address, const QByteArray &text);

    Controller &m_controller;
    SafeConnect m_logic;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineView *m_view = nullptr;
    QLineEdit *m_message = nullptr;
    QPushButton *m_insider = nullptr;
    bool m_started = false;
};
