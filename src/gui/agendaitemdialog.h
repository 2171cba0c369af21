#pragma once

#include <QDialog>

class Prompter;
class TAgendaItem;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// The entry editor ("agenda item"): edits `item` in place when confirmed.
class AgendaItemDialog final : public QDialog {
    Q_OBJECT
public:
    AgendaItemDialog(TAgendaItem &item, Prompter &prompter, QWidget *parent = nullptr);

    // Checks the fields and, when they are sound, writes them into the entry; the message to show
    // otherwise.
    QString apply();

    void accept() override;

private:
    void showColour();

    TAgendaItem &m_item;
    Prompter &m_prompter;
    QLineEdit *m_description;
    QDateEdit *m_startDate;
    QComboBox *m_startTime;
    QDateEdit *m_endDate;
    QComboBox *m_endTime;
    QComboBox *m_type;
    QPushButton *m_colour;
    QCheckBox *m_blocking;
    qint32 m_colourValue;
};
