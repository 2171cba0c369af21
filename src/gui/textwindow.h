#pragma once

#include <QDialog>

class QPlainTextEdit;

// A read-only text window with a fixed-pitch font (tables, histories, logs).
class TextWindow final : public QDialog {
    Q_OBJECT
public:
    TextWindow(const QString &title, const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit *m_edit;
};
