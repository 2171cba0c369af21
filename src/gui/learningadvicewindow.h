#pragma once

#include "model/learningadvisor.h"

#include <QDialog>

class TCharacter;
class QLabel;
class QPushButton;
class QTreeWidget;

// "Learning advice": the learning levels that, trained first, finish the character's queue soonest,
// with the queue's end before and after and the time saved. Nothing changes until Apply.
class LearningAdviceWindow final : public QDialog {
    Q_OBJECT
public:
    explicit LearningAdviceWindow(TCharacter &character, QWidget *parent = nullptr);

    const TLearningAdvice &advice() const { return m_advice; }
    QTreeWidget *steps() const { return m_steps; }
    QLabel *summary() const { return m_summary; }
    QPushButton *applyButton() const { return m_apply; }

Q_SIGNALS:
    // The steps are in the queue.
    void applied();

private:
    TCharacter &m_character;
    TLearningAdvice m_advice;
    QTreeWidget *m_steps;
    QLabel *m_summary;
    QPushButton *m_apply;
};
