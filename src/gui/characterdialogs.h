#pragma once

#include <QDialog>

class Controller;
class TCharacter;
class QComboBox;
class QLineEdit;
struct TBaseSkill;
class QTableWidget;

// The clone window: the clone grades; choosing one sets the character's clone.
class CloneDialog final : public QDialog {
    Q_OBJECT
public:
    CloneDialog(TCharacter &character, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table;
};

// The implants window: one choice per attribute, kept until the next sheet download.
class ImplantsDialog final : public QDialog {
    Q_OBJECT
public:
    ImplantsDialog(TCharacter &character, QWidget *parent = nullptr);

private:
    QList<QComboBox *> m_choices; // intelligence, willpower, perception, charisma, memory
};

// "Change off-line properties": a level 0 to 5 and the skill points, kept in step with each other.
class SkillOfflineDialog final : public QDialog {
    Q_OBJECT
public:
    // Starts at the character's level and points in the skill (0 and 0 when untrained).
    SkillOfflineDialog(const TCharacter &character, const QString &skillName, QWidget *parent = nullptr);
    int level() const;
    qint64 points() const;
    QComboBox *levelChoice() const { return m_level; }
    QLineEdit *pointsField() const { return m_points; }

private:
    int m_rank = 0;
    const TBaseSkill *m_skill = nullptr;
    QComboBox *m_level;
    QLineEdit *m_points;
};

// The skill tree's offline edits for the character: each asks and refuses as the windows do,
// then refreshes the character. False when nothing changed.
bool TrainSkillOffline(Controller &controller, TCharacter &character, const QString &skillName, QWidget *parent);
bool SetSkillOffline(Controller &controller, TCharacter &character, const QString &skillName, QWidget *parent);
bool UntrainSkillOffline(Controller &controller, TCharacter &character, const QString &skillName, QWidget *parent);

// "Add a blank character": account, name, ID and base attributes; shows the refusal when there is one.
void AddBlankCharacter(Controller &controller, QWidget *parent);
