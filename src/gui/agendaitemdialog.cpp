/*
 * Builds the form for one agenda item and writes the result back when the user confirms. The
 * constructor copies the item's values into the widgets, and the colour, which no widget stores,
 * into m_colourValue. From then on the item stays as it was until OK runs accept(), which calls
 * apply() to check the fields and store them. A problem text from apply() goes to the prompter and
 * the dialog stays open. The item and the prompter are held by reference and must outlive the
 * dialog.
 */
#include "agendaitemdialog.h"

#include "notify/agendaitem.h"
#include "prompter.h"
#include "util/durations.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {
QComboBox *timeChoice(const QString &name, TDateTime value, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Offers the day in half hours: 3 gives "01:30" and 47 gives "23:30". The box is editable, so
    // other times can be shown and typed, and apply() has to parse the text.
    for (int half = 0; half < 48; ++half)
        box->addItem(QStringLiteral("%1:%2").arg(half / 2, 2, 10, QLatin1Char('0')).arg(half % 2 ? 30 : 0, 2, 10,
                                                                                       QLatin1Char('0')));
    box->setEditText(value.format(QStringLiteral("hh:nn")));
    return box;
}

QDateEdit *dateChoice(const QString &name, TDateTime value, QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit->setMinimumDate(QDate(1899, 12, 30));
    // An item without a valid date shows the earliest day that the field accepts.
    edit->setDate(value.date().isValid() ? value.date() : QDate(1899, 12, 30));
    return edit;
}

void showSwatch(QPushButton *button, qint32 colour)
{
    // Red sits in the lowest byte and blue in the third: 0x0080FF is red 255, green 128, blue 0.
    // showColour() unpacks and packs in the same order, so all three places must change together.
    const QColor c(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    button->setStyleSheet(QStringLiteral("background-color: %1; min-width: 48px;").arg(c.name()));
}

TDateTime dayOf(const QDate &date)
{
    return TDateTime::fromDateAndTime(date, QTime(0, 0));
}
} // namespace

AgendaItemDialog::AgendaItemDialog(TAgendaItem &item, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_item(item), m_prompter(prompter), m_description(new QLineEdit(item.description, this)),
      m_startDate(dateChoice(QStringLiteral("startDate"), item.start, this)),
      m_startTime(timeChoice(QStringLiteral("startTime"), item.start, this)),
      m_endDate(dateChoice(QStringLiteral("endDate"), item.end, this)),
      m_endTime(timeChoice(QStringLiteral("endTime"), item.end, this)), m_type(new QComboBox(this)),
      m_colour(new QPushButton(this)),
      m_blocking(new QCheckBox(QStringLiteral("display alert if a skill finishes training during this item"), this)),
      m_colourValue(item.color)
{
    setWindowTitle(QStringLiteral("agenda item"));
    setObjectName(QStringLiteral("agendaItemDialog"));
    m_description->setObjectName(QStringLiteral("description"));
    m_type->setObjectName(QStringLiteral("type"));
    m_type->addItems({QStringLiteral("once"), QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("workdays")});
    // Index 0 stands for an item that does not repeat, and the periods follow from 1. apply()
    // subtracts that 1 again, so the texts above must keep the order of TAgendaPeriod's values.
    m_type->setCurrentIndex(item.periodical ? 1 + int(item.period) : 0);
    m_colour->setObjectName(QStringLiteral("color"));
    showSwatch(m_colour, m_colourValue);
    connect(m_colour, &QPushButton::clicked, this, &AgendaItemDialog::showColour);
    m_blocking->setObjectName(QStringLiteral("blocking"));
    m_blocking->setChecked(item.blocking);

    auto *start = new QHBoxLayout;
    start->addWidget(m_startDate);
    start->addWidget(m_startTime);
    auto *end = new QHBoxLayout;
    end->addWidget(m_endDate);
    end->addWidget(m_endTime);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("description"), m_description);
    form->addRow(QStringLiteral("start"), start);
    form->addRow(QStringLiteral("end"), end);
    form->addRow(QStringLiteral("type"), m_type);
    form->addRow(QStringLiteral("color"), m_colour);
    form->addRow(m_blocking);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AgendaItemDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AgendaItemDialog::reject);
    form->addRow(buttons);
}

void AgendaItemDialog::showColour()
{
    const QColor initial(m_colourValue & 0xFF, (m_colourValue >> 8) & 0xFF, (m_colourValue >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, this, QStringLiteral("color"));
    // A cancelled colour dialog returns an invalid colour, and the current one stays.
    if (!chosen.isValid())
        return;
    m_colourValue = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
    showSwatch(m_colour, m_colourValue);
}

QString AgendaItemDialog::apply()
{
    // All checks come before the first write to m_item, so a refused form leaves the item
    // unchanged. A negative value from ClockToTime counts as an unreadable time.
    const TDateTime startTime = ClockToTime(m_startTime->currentText().trimmed());
    if (startTime.value() < 0)
        return QStringLiteral("invalid start time");
    const TDateTime endTime = ClockToTime(m_endTime->currentText().trimmed());
    if (endTime.value() < 0)
        return QStringLiteral("invalid end time");
    if (m_description->text().trimmed().isEmpty())
        return QStringLiteral("please enter a description");
    TDateTime start = dayOf(m_startDate->date()) + startTime.value();
    TDateTime end = dayOf(m_endDate->date()) + endTime.value();
    // Reversed entries are put in order rather than refused: 10:00 to 09:00 on one day is stored
    // as 09:00 to 10:00. Equal times pass as they are.
    if (!(start < end))
        std::swap(start, end);
    m_item.setStart(start);
    m_item.setEnd(end);
    m_item.description = m_description->text();
    m_item.periodical = m_type->currentIndex() > 0;
    m_item.period = m_item.periodical ? TAgendaPeriod(m_type->currentIndex() - 1) : TAgendaPeriod::Day;
    m_item.color = m_colourValue;
    m_item.blocking = m_blocking->isChecked();
    return {};
}

void AgendaItemDialog::accept()
{
    const QString problem = apply();
    if (!problem.isEmpty()) {
        m_prompter.info(problem);
        return;
    }
    QDialog::accept();
}
