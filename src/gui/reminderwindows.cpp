/*
 * Builds the two reminder dialogs and shows the one a reminder asks for. ShowReminder() picks the
 * class from outlookStyle and then sets deletion, modality and stay-on-top itself, which leaves
 * content and layout to the constructors. Both constructors send their body text through one
 * helper that puts the rule's message ahead of it. The texts are copied during construction, so an
 * open window no longer depends on the reminder it was made from.
 */
#include "reminderwindows.h"

#include "util/datetime.h"
#include "util/strings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Windows line ends become single newlines before the parts are joined. A message "Train" with the
// text "a\r\nb" gives "Train\na\nb", and without a message the result is "a\nb". The message
// itself is not converted.
QString shownText(const TReminder &r, const QString &text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The rule's own message leads.
    return r.message.isEmpty() ? lines : r.message + QLatin1Char('\n') + lines;
}

} // namespace

ActionMessageForm::ActionMessageForm(const TReminder &reminder, QWidget *parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("friendly reminder"));
    auto *heading = new QLabel(reminder.heading, this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setBold(true);
    // Scaled from the inherited size, so the heading follows the application font: 10 points
    // become 18.
    font.setPointSizeF(font.pointSizeF() * 1.8);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color: red"));
    auto *stamp = new QLabel(reminder.stamp, this);
    stamp->setObjectName(QStringLiteral("stamp"));
    stamp->setAlignment(Qt::AlignCenter);
    auto *text = new QPlainTextEdit(shownText(reminder, reminder.text), this);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(stamp);
    // The stretch of 1 gives extra height to the text, while the labels and the button keep
    // theirs.
    layout->addWidget(text, 1);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    ok->setFocus();
    resize(360, 280);
}

ActionMessageOutlookForm::ActionMessageOutlookForm(const TReminder &reminder, QWidget *parent)
    : QDialog(parent)
    , m_information(new QLabel(QStringLiteral("Location:"), this)) {
    setWindowTitle(
        QStringLiteral("Reminder - %1").arg(TDateTime::now().format(QStringLiteral("ddd dd/mm/yyyy hh:nn"))));
    auto *caption = new QLabel(QStringLiteral("Task Completed"), this);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    m_information->setObjectName(QStringLiteral("information"));
    m_information->setWordWrap(true);
    auto *hint = new QLabel(QStringLiteral("Click snooze to be reminded again:"), this);
    auto *interval = new QComboBox(this);
    interval->addItem(QStringLiteral("5 minutes"));
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    auto *snooze = new QPushButton(QStringLiteral("Snooze"), this);
    connect(dismiss, &QPushButton::clicked, this, &QDialog::accept);
    // Worked out now and captured by value below, because the click comes after the constructor,
    // when the reminder reference may be gone.
    const QString message = TrimControls(shownText(reminder, reminder.snoozeText));
    connect(snooze, &QPushButton::clicked, this, [this, message] { m_information->setText(message); });
    auto *snoozeRow = new QHBoxLayout;
    snoozeRow->addWidget(hint);
    snoozeRow->addWidget(interval);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dismiss);
    buttons->addWidget(snooze);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_information, 1);
    layout->addLayout(snoozeRow);
    layout->addLayout(buttons);
    resize(380, 220);
}

QDialog *ShowReminder(const TReminder &reminder, QWidget *parent) {
    // The branches yield pointers to two different classes, so one is cast to the base to give the
    // conditional a common type.
    QDialog *window = reminder.outlookStyle
                          ? static_cast<QDialog *>(new ActionMessageOutlookForm(reminder, parent))
                          : new ActionMessageForm(reminder, parent);
    // The window deletes itself on closing, so the returned pointer must not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    // Set before show(), because changing a window flag hides a window that is already visible.
    if (reminder.onTop)
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    window->show();
    return window;
}
