#pragma once

#include <QWidget>

class Controller;
class QueuePanel;
class TCharacter;
class QLabel;
class QListWidget;

// The character list (portraits or names), the selected character's live training summary and its queue.
class CharacterPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CharacterPanel(Controller &controller, QWidget *parent = nullptr);

    TCharacter *current() const { return m_current; }
    QListWidget *list() const { return m_list; }
    QueuePanel *queue() const { return m_queue; }
    QString summaryText() const;

    // The list was rebuilt by the controller.
    void reload();
    // Nothing selected any more (the characters are about to be rebuilt).
    void clearSelection();
    // The once-a-second refresh of the live figures.
    void tick();

Q_SIGNALS:
    void currentChanged(TCharacter *character);

private:
    void select(int row);

    Controller &m_controller;
    QListWidget *m_list;
    QLabel *m_summary;
    QueuePanel *m_queue;
    TCharacter *m_current = nullptr;
};

// The live training summary of a character as rich text (shared with tests).
QString TrainingSummaryHtml(const TCharacter &c);
