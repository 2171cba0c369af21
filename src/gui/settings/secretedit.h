#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A masked password edit with a "show" button: the text appears in clear only while the button is down.
class SecretEdit final : public QWidget {
    Q_OBJECT
public:
    explicit SecretEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *revealButton() const { return m_reveal; }

private:
    QLineEdit *m_edit;
    QToolButton *m_reveal;
};
