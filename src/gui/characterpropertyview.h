#pragma once

#include "characterproperties.h"

#include <QWidget>

class Controller;
class TCharacter;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// "Character Information": the selected character's properties, its notes and the command buttons.
class CharacterPropertyView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kNotesSection = "character notes";

    explicit CharacterPropertyView(Controller &controller, QWidget *parent = nullptr);

    // Fills the view; none empties it and disables the character's commands.
    void ShowCharacter(TCharacter *character);
    // The live training rows.
    void tick();
    void setNotesShown(bool shown);
    // Column widths from the layout settings, and back before they are saved.
    void applyLayout();
    void storeLayout();

    TCharacter *character() const { return m_character; }
    QTreeWidget *list() const { return m_list; }
    QPlainTextEdit *notes() const { return m_notes; }
    QPushButton *button(const QString &text) const;

Q_SIGNALS:
    void refreshRequested();
    // "Skillpoint Graph.." or "ISK Graph".
    void chartRequested(const QString &button);

private:
    void showRows();
    void notesEdited();

    Controller &m_controller;
    TCharacter *m_character = nullptr;
    TCharacterProperties m_rows;
    QTreeWidget *m_list;
    QPlainTextEdit *m_notes;
    QList<QPushButton *> m_buttons;
    QPushButton *m_notesButton = nullptr;
    // Set while the view puts a character's notes in: that is no edit to store.
    bool m_filling = false;
};
