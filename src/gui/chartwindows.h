#pragma once

#include <QPointer>
#include <QWidget>

class Controller;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTabWidget;
class TCharacter;

// "skillpoint related charts": the category chart (bars or pie, "SP" or "#") and the growth chart.
class SkillpointChartWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SkillpointChartWindow(QWidget *parent = nullptr);
    void setCharacter(TCharacter *character);
    // Rebuilt from scratch whenever a choice changes.
    void rebuild();

    QComboBox *value() const { return m_value; }
    QComboBox *form() const { return m_form; }
    QComboBox *interval() const { return m_interval; }
    QComboBox *average() const { return m_average; }
    QChartView *view() const { return m_view; }
    QLabel *message() const { return m_message; }

private:
    TCharacter *m_character = nullptr;
    QComboBox *m_value;
    QComboBox *m_form;
    QComboBox *m_interval;
    QComboBox *m_average;
    QLabel *m_note;
    QLabel *m_message;
    QChartView *m_view;
};

// "Character Wallet": the "ISK Graph" tab over the checked characters, and the hidden "Wallet" tab.
class WalletWindow final : public QWidget {
    Q_OBJECT
public:
    WalletWindow(Controller &controller, QWidget *parent = nullptr);
    // Lists the characters, the current one checked.
    void open(TCharacter *current);
    void rebuild();

    QListWidget *characters() const { return m_characters; }
    QComboBox *period() const { return m_period; }
    QCheckBox *drawTotal() const { return m_total; }
    QLabel *totalLine() const { return m_totalLine; }
    QChartView *view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Controller &m_controller;
    QTabWidget *m_tabs;
    QListWidget *m_characters;
    QComboBox *m_period;
    QCheckBox *m_total;
    QLabel *m_totalLine;
    QChartView *m_view;
    class QTableWidget *m_wallet;
};

// "experimental WhatIf? graph" for a character and one skill.
class WhatIfChartWindow final : public QWidget {
    Q_OBJECT
public:
    explicit WhatIfChartWindow(QWidget *parent = nullptr);
    void setSkill(TCharacter *character, const QString &skill);
    void rebuild();

private:
    TCharacter *m_character = nullptr;
    QString m_skill;
    bool m_filling = false;
    QSpinBox *m_from;
    QSpinBox *m_to;
    QComboBox *m_primary;
    QComboBox *m_secondary;
    QCheckBox *m_allPrimary;
    QCheckBox *m_allSecondary;
    QCheckBox *m_normal;
    QCheckBox *m_learning;
    QLabel *m_primaryLeft;
    QLabel *m_secondaryLeft;
    QChartView *m_view;
};
