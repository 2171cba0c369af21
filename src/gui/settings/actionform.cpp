/*
 * Builds a dialog around one notification rule and copies the widgets' values back into it. The
 * constructor fills the widgets from the rule; after that the rule changes only through WriteBack,
 * which both OK and the Test button run. Picking another event or action in between only adjusts
 * which widgets are usable and what the extra field holds. The rule is kept by reference, so it
 * must outlive the dialog, and a Test followed by Cancel leaves the tested values in it.
 */
#include "actionform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

ActionForm::ActionForm(TMyAction &rule, const QStringList &characters, std::function<void(TMyAction &)> test,
                       QWidget *parent)
    : QDialog(parent)
    , m_rule(rule)
    , m_test(std::move(test))
    , m_event(new QComboBox(this))
    , m_action(new QComboBox(this))
    , m_extraLabel(new QLabel(this))
    , m_extra(new QLineEdit(this))
    , m_timing(new QGroupBox(QStringLiteral("timing"), this))
    , m_onCompletion(new QRadioButton(QStringLiteral("on completion"), m_timing))
    , m_interval(new QRadioButton(m_timing))
    , m_minutes(new QSpinBox(m_timing))
    , m_beforeAfter(new QComboBox(m_timing))
    , m_characterGroup(new QGroupBox(QStringLiteral("characters"), this))
    , m_all(new QRadioButton(QStringLiteral("all characters"), m_characterGroup))
    , m_specific(new QRadioButton(QStringLiteral("specific charcters:"), m_characterGroup))
    , m_characters(new QListWidget(m_characterGroup)) {
    setWindowTitle(QStringLiteral("notification"));
    // A cancelled box answers the text it was given, so chooseExtra can put the answer into the
    // field without a check and Cancel changes nothing.
    askText = [this](const QString &title, const QString &label, const QString &text) {
        bool ok = false;
        const QString typed = QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok);
        return ok ? typed : text;
    };
    // A cancelled file dialog answers an empty string, unlike askText, which is why chooseExtra
    // tests this result before using it.
    askSoundFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("sound files"), m_extra->text(),
                                            QStringLiteral("wav files (*.wav);;all files (*.*)"));
    };
    tell = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };

    // Entries go in by enum value, so the row index is the value itself. The casts between
    // currentIndex and TActionEvent or TActionKind rely on this; sorting or skipping entries would
    // break them.
    for (int e = 0; e < kActionEventCount; ++e)
        m_event->addItem(EventLabel(TActionEvent(e)));
    // The bound covers the four kinds chooseExtra switches over; a new kind needs it raised as
    // well as a case there.
    for (int k = 0; k < 4; ++k)
        m_action->addItem(KindLabel(TActionKind(k)));
    m_event->setCurrentIndex(int(rule.event));
    m_action->setCurrentIndex(int(rule.action));
    // The text can only be changed through the "..." button, so it goes through the input suited
    // to the chosen kind.
    m_extra->setReadOnly(true);
    m_extra->setText(rule.extra);
    m_extraLabel->setText(KindExtraLabel(rule.action));
    auto *choose = new QToolButton(this);
    choose->setText(QStringLiteral("..."));

    // A QSpinBox starts with a maximum of 99, so the range must be set before the value: an offset
    // of 7200 seconds would otherwise show 99 minutes instead of 120.
    m_minutes->setRange(1, 9999);
    m_beforeAfter->addItems({QStringLiteral("before"), QStringLiteral("after")});
    // The offset is in seconds, negative before completion and positive after it, with 0 for
    // completion itself. For example, -900 selects the interval, shows 15 minutes and picks
    // "before".
    if (rule.offset == 0) {
        m_onCompletion->setChecked(true);
    } else {
        m_interval->setChecked(true);
        m_minutes->setValue(int(std::abs(std::lround(rule.offset / 60.0))));
        m_beforeAfter->setCurrentIndex(rule.offset >= 0 ? 1 : 0);
    }
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(m_interval);
    intervalRow->addWidget(m_minutes);
    intervalRow->addWidget(new QLabel(QStringLiteral("minutes"), m_timing));
    intervalRow->addWidget(m_beforeAfter);
    intervalRow->addWidget(new QLabel(QStringLiteral("completion"), m_timing));
    intervalRow->addStretch(1);
    auto *timingLayout = new QVBoxLayout(m_timing);
    timingLayout->addWidget(m_onCompletion);
    timingLayout->addLayout(intervalRow);

    for (const QString &name : characters) {
        auto *item = new QListWidgetItem(name, m_characters);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(rule.characters.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    (rule.characters.isEmpty() ? m_all : m_specific)->setChecked(true);
    auto *characterLayout = new QVBoxLayout(m_characterGroup);
    characterLayout->addWidget(m_all);
    characterLayout->addWidget(m_specific);
    characterLayout->addWidget(m_characters);

    auto *extraRow = new QHBoxLayout;
    extraRow->addWidget(m_extra, 1);
    extraRow->addWidget(choose);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("event"), m_event);
    form->addRow(QStringLiteral("action"), m_action);
    form->addRow(m_extraLabel, extraRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *testButton = buttons->addButton(QStringLiteral("Test"), QDialogButtonBox::ActionRole);
    testButton->setObjectName(QStringLiteral("Test"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ActionForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The widgets are written back first, so the test sees what is on screen and not the rule as
    // it was opened. The callback may be empty; the button then only writes back.
    connect(testButton, &QPushButton::clicked, this, [this] {
        WriteBack();
        if (m_test)
            m_test(m_rule);
    });
    // These handlers are connected after the widgets got their first values, so filling them runs
    // none of the handlers. The constructor therefore calls updateEnabling once itself at the end.
    connect(choose, &QToolButton::clicked, this, &ActionForm::chooseExtra);
    connect(m_action, &QComboBox::currentIndexChanged, this, &ActionForm::actionChanged);
    connect(m_event, &QComboBox::currentIndexChanged, this, &ActionForm::updateEnabling);
    connect(m_specific, &QRadioButton::toggled, this, &ActionForm::updateEnabling);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_timing);
    layout->addWidget(m_characterGroup, 1);
    layout->addWidget(buttons);
    updateEnabling();
}

// An address, a message and a file path are not interchangeable, so picking a kind other than the
// rule's empties the field. Returning to the rule's own kind does not bring the old text back.
void ActionForm::actionChanged() {
    const auto kind = TActionKind(m_action->currentIndex());
    if (kind != m_rule.action)
        m_extra->clear();
    m_extraLabel->setText(KindExtraLabel(kind));
}

// Works everything out from the current state of the widgets, so any signal can call it and in any
// order. Disabling a group only blocks input: its values stay and WriteBack still stores them.
void ActionForm::updateEnabling() {
    const auto event = TActionEvent(m_event->currentIndex());
    const bool perCharacter = IsCharacterEvent(event);
    m_timing->setEnabled(perCharacter);
    m_characterGroup->setEnabled(perCharacter);
    m_characters->setEnabled(perCharacter && m_specific->isChecked());
    // The time left of a queue is never negative: it is warned of before its end, or upon it.
    const bool queue = event == TActionEvent::QueueEnd;
    // The default model of a QComboBox is a QStandardItemModel, which lets a single entry be
    // disabled; item 1 is "after".
    if (auto *choices = qobject_cast<QStandardItemModel *>(m_beforeAfter->model()))
        choices->item(1)->setEnabled(!queue);
    // Disabling an entry does not deselect it, so a choice of "after" made for another event has
    // to be moved to "before" here.
    if (queue)
        m_beforeAfter->setCurrentIndex(0);
}

void ActionForm::chooseExtra() {
    switch (TActionKind(m_action->currentIndex())) {
    case TActionKind::Email:
        m_extra->setText(askText(QStringLiteral("send email"),
                                 QStringLiteral("please enter the recipient email address"),
                                 m_extra->text()));
        break;
    case TActionKind::Message:
        m_extra->setText(askText(QStringLiteral("display message"),
                                 QStringLiteral("please enter the message to display"), m_extra->text()));
        break;
    case TActionKind::Sound:
        // An empty path means the dialog was cancelled; the file chosen earlier then stays.
        if (const QString file = askSoundFile(); !file.isEmpty())
            m_extra->setText(file);
        break;
    case TActionKind::None:
        tell(QStringLiteral("no extra data required"));
        break;
    }
}

// Copies each widget into the rule without checking anything, including those that are disabled
// for the chosen event.
void ActionForm::WriteBack() {
    m_rule.event = TActionEvent(m_event->currentIndex());
    m_rule.action = TActionKind(m_action->currentIndex());
    const int minutes = m_minutes->value();
    // The reverse of the constructor's conversion: 15 minutes "before" becomes -900, "after"
    // becomes 900. The choice of "on completion" then overrides either with 0.
    m_rule.offset = m_beforeAfter->currentIndex() == 1 ? minutes * 60 : -minutes * 60;
    if (m_onCompletion->isChecked())
        m_rule.offset = 0;
    m_rule.extra = m_extra->text();
    // An empty list is how "all characters" is stored, and the constructor reads it back that way.
    // The names are therefore cleared first and collected only when that button is off.
    m_rule.characters.clear();
    if (!m_all->isChecked())
        for (int i = 0; i < m_characters->count(); ++i)
            if (m_characters->item(i)->checkState() == Qt::Checked)
                m_rule.characters << m_characters->item(i)->text();
    m_rule.resetState();
}

// The rule must be written before the base class closes the dialog, so that the caller finds the
// new values as soon as exec returns.
void ActionForm::accept() {
    WriteBack();
    QDialog::accept();
}
