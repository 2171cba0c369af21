#pragma once

#include "storage/serverlog.h"

#include <QDialog>
#include <QList>

class QChart;

// "Server Graph..": players on line and the server state over the last 1000 probe results. Shows a
// copy taken by the caller (the history keeps growing while the window is open).
class ServerGraphWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ServerGraphWindow(const QList<TServerLogRecord> &history, QWidget *parent = nullptr);

    QChart *chart() const { return m_chart; }

private:
    QChart *m_chart;
};
