#pragma once

#include "model/skill.h"

#include <QWidget>

class Controller;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
struct TBaseSkill;
class TCharacter;

// "Skill Properties": one skill's properties, the character's state in it, its prerequisites,
// dependents, bonuses, notes and the what-if grid with its training advice.
class SkillPropertyWindow final : public QWidget {
    Q_OBJECT
public:
    SkillPropertyWindow(Controller &controller, QWidget *parent = nullptr);

    // With `whatIf` the grid is filled for a new skill of that kind with 0 points.
    void ShowBaseSkill(const TBaseSkill *base, TCharacter *character, bool whatIf);
    void ShowCharacterSkill(TSkill *skill, TCharacter *character);
    // By name: the character's skill when it has one, else the base skill with the grid.
    void showSkill(TCharacter *character, const QString &name);
    // The one-second tick: the training skill's live rows.
    void RefreshTraining();

    QTreeWidget *properties() const { return m_properties; }
    QTableWidget *grid() const { return m_grid; }
    QListWidget *advice() const { return m_advice; }
    QTreeWidget *requirements() const { return m_requirements; }
    QTreeWidget *dependents() const { return m_dependents; }
    QString rowValue(const QString &key) const;

Q_SIGNALS:
    void characterEdited();

private:
    void setRow(const QString &key, const QString &value);
    void fillGrid(const TSkill &skill);
    void cellChosen(int row, int column);
    void changeOffline();
    void storeNotes();

    Controller &m_controller;
    const TBaseSkill *m_base = nullptr;
    TSkill *m_skill = nullptr;
    TSkill m_whatIfSkill;
    TCharacter *m_character = nullptr;
    bool m_filling = false;
    QTreeWidget *m_properties;
    QComboBox *m_priority = nullptr;
    QTextEdit *m_description;
    QTreeWidget *m_requirements;
    QTreeWidget *m_dependents;
    QTreeWidget *m_bonuses;
    QPlainTextEdit *m_notes;
    QTableWidget *m_grid;
    QRadioButton *m_percentage;
    QRadioButton *m_actual;
    QListWidget *m_advice;
};
