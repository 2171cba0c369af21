#pragma once

#include "notify/myaction.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

// "notification": the editor of one rule. It edits the rule it is given; its caller hands it a copy
// when Cancel must leave the original alone.
class ActionForm final : public QDialog {
    Q_OBJECT
public:
    // `characters`: every character of every account, in account order. `test` carries out a rule
    // as the Test button asks.
    ActionForm(TMyAction &rule, const QStringList &characters, std::function<void(TMyAction &)> test,
               QWidget *parent = nullptr);

    // The editor's values into the rule; then its run-time state is cleared.
    void WriteBack();

    void accept() override;

    QComboBox *eventChoice() const { return m_event; }
    QComboBox *actionChoice() const { return m_action; }
    QLineEdit *extraField() const { return m_extra; }
    QLabel *extraLabel() const { return m_extraLabel; }
    QRadioButton *onCompletion() const { return m_onCompletion; }
    QRadioButton *interval() const { return m_interval; }
    QSpinBox *minutes() const { return m_minutes; }
    QComboBox *beforeAfter() const { return m_beforeAfter; }
    QRadioButton *allCharacters() const { return m_all; }
    QRadioButton *specificCharacters() const { return m_specific; }
    QListWidget *characterList() const { return m_characters; }
    QGroupBox *timingGroup() const { return m_timing; }
    QGroupBox *characterGroup() const { return m_characterGroup; }

    // What "..." does for the chosen kind; the file chooser and input boxes can be replaced in tests.
    std::function<QString(const QString &title, const QString &label, const QString &text)> askText;
    std::function<QString()> askSoundFile;
    std::function<void(const QString &)> tell;

private:
    void chooseExtra();
    void actionChanged();
    void updateEnabling();

    TMyAction &m_rule;
    std::function<void(TMyAction &)> m_test;
    QComboBox *m_event;
    QComboBox *m_action;
    QLabel *m_extraLabel;
    QLineEdit *m_extra;
    QGroupBox *m_timing;
    QRadioButton *m_onCompletion;
    QRadioButton *m_interval;
    QSpinBox *m_minutes;
    QComboBox *m_beforeAfter;
    QGroupBox *m_characterGroup;
    QRadioButton *m_all;
    QRadioButton *m_specific;
    QListWidget *m_characters;
};
