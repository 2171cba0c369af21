#pragma once

#include <QDialog>

class Controller;
class TCharacter;
class QComboBox;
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

// "Add a blank character": account, name, ID and base attributes; shows the refusal when there is one.
void AddBlankCharacter(Controller &controller, QWidget *parent);
