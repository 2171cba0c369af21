#pragma once

#include "notifications.h"

#include <QDialog>

class QLabel;

// "friendly reminder": the event's heading in large red, the time, the reminder text and OK.
class ActionMessageForm final : public QDialog {
    Q_OBJECT
public:
    explicit ActionMessageForm(const TReminder &reminder, QWidget *parent = nullptr);
};

// The second style: "Reminder - <time>", "Task Completed", Dismiss and Snooze.
class ActionMessageOutlookForm final : public QDialog {
    Q_OBJECT
public:
    explicit ActionMessageOutlookForm(const TReminder &reminder, QWidget *parent = nullptr);
    QLabel *information() const { return m_information; }

private:
    QLabel *m_information;
};

// Shows the reminder in the style it asks for: modal, without blocking the caller (the training tick
// goes on), freed when closed.
QDialog *ShowReminder(const TReminder &reminder, QWidget *parent);
