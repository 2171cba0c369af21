#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

// The start-up splash; shown again, taller and with a close button, by "About..".
class SplashScreen final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { StartUp, About };
    SplashScreen(Mode mode, int skillDatabaseVersion, QWidget *parent = nullptr);

    QString labelText() const;
    static QStringList credits();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Mode m_mode;
    QLabel *m_label;
    QTimer *m_scrollTimer;
    int m_scrollOffset = 0;
};
