#pragma once

#include <QStringList>
#include <QWidget>

class CharacterPropertyView;
class Controller;
class QueuePanel;
class TCharacter;
class QLabel;
class QListWidget;
struct TTrainingSummary;

// The character list (portraits or names), the selected character's live training summary and its queue.
class CharacterPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CharacterPanel(Controller &controller, QWidget *parent = nullptr);

    TCharacter *current() const { return m_current; }
    QListWidget *list() const { return m_list; }
    QueuePanel *queue() const { return m_queue; }
    CharacterPropertyView *information() const { return m_information; }
    // The character's header and its training figures, as shown.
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
    void showSummary(const TTrainingSummary &s);

    Controller &m_controller;
    QListWidget *m_list;
    // Rich text that changes with the character; the figures below it are plain labels, so the
    // once-a-second refresh lays out nothing but them.
    QLabel *m_header;
    QLabel *m_training;
    QLabel *m_leftCaption; // "training left", or "training ended" once it has
    QLabel *m_left;
    QLabel *m_complete;
    QLabel *m_skillpoints;
    QLabel *m_queueEnd;
    QLabel *m_warning;
    QueuePanel *m_queue;
    CharacterPropertyView *m_information;
    TCharacter *m_current = nullptr;
};

// Gives a label that changes often the size the widest of `samples` needs, so its changes lay out
// nothing around it.
void FixLabelSize(QLabel *label, const QStringList &samples);

// The character's name, corporation, attributes and ISK as rich text (shared with tests).
QString CharacterHeaderHtml(const TCharacter &c);
