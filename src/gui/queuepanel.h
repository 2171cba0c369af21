#pragma once

#include "model/queue.h"

#include <QWidget>

class Controller;
class TCharacter;
class QLabel;
class QTreeWidget;

// The selected character's training queue: rows with their state styles, the total line and the edits.
class QueuePanel final : public QWidget {
    Q_OBJECT
public:
    explicit QueuePanel(Controller &controller, QWidget *parent = nullptr);

    void setCharacter(TCharacter *character);
    // Rebuilds the rows from the queue.
    void refresh();
    // The once-a-second update of the training row and the total.
    void tick();
    QTreeWidget *tree() const { return m_tree; }
    // A skill from the skill tree ("Gunnery" or "Gunnery IV") appended to the queue.
    void addSkill(const QString &text);
    // "Learning advice" for the character; its Apply refreshes the rows.
    void showLearningAdvice();

Q_SIGNALS:
    // A step became the current row: its skill's name.
    void skillSelected(const QString &name);

private:
    void apply(const TQueueEditResult &result);
    qsizetype currentPosition() const;

    Controller &m_controller;
    TCharacter *m_character = nullptr;
    QTreeWidget *m_tree;
    QLabel *m_total;
    TQueueDisplay m_display;
};
