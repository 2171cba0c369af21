#pragma once

#include "export/exportitem.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

// "export job": the editor of one job. It edits the job it is given; Cancel after a Test leaves what
// the Test wrote, so callers hand it a copy.
class ExportJobForm final : public QDialog {
    Q_OBJECT
public:
    ExportJobForm(TExportItem &job, const QStringList &characters, std::function<void(TExportItem &)> test,
                  QWidget *parent = nullptr);

    // The editor's values into the job; the first failing check's message, empty when all pass.
    QString WriteBack();
    void accept() override;

    std::function<void(const QString &)> tell;

    QLineEdit *name;
    QCheckBox *active;
    QComboBox *every;
    QComboBox *weekday;
    QComboBox *time;
    QLabel *nextJob;
    QRadioButton *local;
    QRadioButton *remote;
    QRadioButton *email;
    QLineEdit *folder;
    QLineEdit *host;
    QSpinBox *port;
    QCheckBox *passive;
    QCheckBox *useProxy;
    QLineEdit *user;
    QLineEdit *password;
    QLineEdit *remoteFolder;
    QLineEdit *address;
    QComboBox *type;
    QComboBox *format;
    QCheckBox *timestamp;
    QListWidget *characters;

private:
    void update();

    TExportItem &m_job;
    std::function<void(TExportItem &)> m_test;
};
