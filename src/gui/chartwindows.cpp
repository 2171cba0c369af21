/*
 * Three chart windows, for skillpoints, for ISK and for a what-if comparison of training. A change
 * to a control leads to rebuild(), which reads the controls again, asks a chart function for fresh
 * data and swaps the picture through showChart(). The skillpoint and what-if windows keep a plain
 * pointer to their character, so they need a new one, or null, before that character is destroyed.
 * The wallet window keeps no such pointer: it matches its rows by position to the controller's
 * character list, so open() must run again when that list changes.
 */
#include "chartwindows.h"

#include "charts/chartdata.h"
#include "charts/chartimage.h"
#include "controller.h"
#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "storage/columnsettings.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QComboBox *choice(const QStringList &items, const QString &current, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    // A text that is not among the items leaves the first one selected. No slot is connected yet,
    // so this triggers no rebuild.
    box->setCurrentText(current);
    return box;
}

// The view takes the new chart and frees the one it showed.
void showChart(QChartView *view, const TChartData &data)
{
    // Must be read before setChart(), after which chart() returns the new one. setChart() hands
    // ownership of the replaced chart to the caller, so without the delete each rebuild would leak
    // one.
    QChart *old = view->chart();
    view->setChart(BuildChart(data));
    delete old;
}

QChartView *chartView(QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(480, 300);
    return view;
}

} // namespace

SkillpointChartWindow::SkillpointChartWindow(QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_value(choice({QStringLiteral("SP"), QStringLiteral("#")}, QStringLiteral("SP"), this)),
      m_form(choice({QStringLiteral("bars"), QStringLiteral("pie"), QStringLiteral("line")}, QStringLiteral("bars"), this)),
      m_interval(choice(GrowthIntervals(), QStringLiteral("5 days"), this)),
      m_average(choice(GrowthAverages(), QStringLiteral("no average"), this)), m_note(new QLabel(this)),
      m_message(new QLabel(this)), m_view(chartView(this))
{
    setObjectName(QStringLiteral("skillpointChartWindow"));
    setWindowTitle(QStringLiteral("skillpoint related charts"));
    resize(760, 520);
    m_note->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(m_value), static_cast<QWidget *>(m_form),
                       static_cast<QWidget *>(m_interval), static_cast<QWidget *>(m_average)})
        bar->addWidget(w);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_message);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_note);
    // Connected last and without a first rebuild, so the view stays empty until setCharacter() is
    // called.
    for (QComboBox *box : {m_value, m_form, m_interval, m_average})
        connect(box, &QComboBox::currentIndexChanged, this, &SkillpointChartWindow::rebuild);
}

void SkillpointChartWindow::setCharacter(TCharacter *character)
{
    // Null is allowed and shows an empty chart.
    m_character = character;
    rebuild();
}

void SkillpointChartWindow::rebuild()
{
    const bool line = m_form->currentText() == u"line";
    // Choosing "line" while "#" is set first moves the value box to "SP". That change calls
    // rebuild() again from inside this call, and the inner run draws the chart, so going on here
    // would draw it twice. Going back to bars or pie leaves "SP" selected.
    if (line && m_value->currentText() != u"SP") {
        m_value->setCurrentText(QStringLiteral("SP"));
        return;   // the change rebuilds
    }
    // "#" has no growth chart.
    m_value->setEnabled(!line);
    // Interval and average are passed to the growth chart alone, so they are hidden for bars and
    // pie.
    m_interval->setVisible(line);
    m_average->setVisible(line);
    TChartData data;
    // Without a character the data keeps its defaults.
    if (m_character) {
        data = line ? GrowthChart(*m_character, m_interval->currentText(), m_average->currentText())
                    : CategoryChart(*m_character, m_value->currentText() == u"SP", m_form->currentText() == u"pie");
    }
    m_note->setText(data.note);
    // An empty note or message is hidden so that it takes no height from the chart.
    m_note->setVisible(!data.note.isEmpty());
    m_message->setText(data.message);
    m_message->setVisible(!data.message.isEmpty());
    showChart(m_view, data);
}

WalletWindow::WalletWindow(Controller &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(controller), m_tabs(new QTabWidget(this)),
      m_characters(new QListWidget(this)), m_period(choice(IskPeriods(), QStringLiteral("7 days"), this)),
      m_total(new QCheckBox(QStringLiteral("draw total"), this)), m_totalLine(new QLabel(this)),
      m_view(chartView(this)), m_wallet(new QTableWidget(this))
{
    setObjectName(QStringLiteral("walletWindow"));
    setWindowTitle(QStringLiteral("Character Wallet"));
    resize(900, 540);
    // Ticked before the signals are connected, so construction does not rebuild.
    m_total->setChecked(true);
    m_characters->setMaximumWidth(260);
    auto *graph = new QWidget(this);
    auto *side = new QVBoxLayout;
    side->addWidget(m_period);
    side->addWidget(m_total);
    side->addWidget(m_characters, 1);
    side->addWidget(m_totalLine);
    auto *graphLayout = new QHBoxLayout(graph);
    graphLayout->addLayout(side);
    graphLayout->addWidget(m_view, 1);
    m_tabs->addTab(graph, QStringLiteral("ISK Graph"));
    // The transaction list: its columns are kept, what it would list is not known yet, so it stays hidden.
    const TColumnSettings columns = LoadColumns(controller.cfg().settings(), kWalletColumnsSection, WalletColumnDefaults());
    QStringList captions;
    for (const TColumnSetting &c : columns) {
        if (c.shown)
            captions << c.caption;
    }
    // The table gets columns for the shown settings alone, so its column numbers differ from
    // positions in the stored list.
    m_wallet->setColumnCount(int(captions.size()));
    m_wallet->setHorizontalHeaderLabels(captions);
    int column = 0;
    for (const TColumnSetting &c : columns) {
        // The counter moves on for shown columns only: with the first and third shown, their
        // widths go to table columns 0 and 1. The clamp keeps a stored width usable, so 0 becomes
        // 10 and 5000 becomes 2000.
        if (c.shown)
            m_wallet->setColumnWidth(column++, std::clamp(c.width, 10, 2000));
    }
    // Although hidden, the table still holds the captions and widths that closeEvent() saves.
    m_wallet->setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    connect(m_period, &QComboBox::currentIndexChanged, this, &WalletWindow::rebuild);
    connect(m_total, &QCheckBox::toggled, this, &WalletWindow::rebuild);
    connect(m_characters, &QListWidget::itemChanged, this, &WalletWindow::rebuild);
}

void WalletWindow::open(TCharacter *current)
{
    // Setting flags and check states reports itemChanged, and each report would rebuild the chart
    // from a half-filled list. One rebuild follows at the end instead.
    const QSignalBlocker blocker(m_characters);
    m_characters->clear();
    // Rows are added in the controller's order, which rebuild() relies on to find the character
    // for a row.
    for (TCharacter *c : m_controller.characterList()) {
        auto *item = new QListWidgetItem(IskListLine(*c), m_characters);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Just the current character starts checked; with null, none does. The window is filled
        // here but not shown, which is left to the caller.
        item->setCheckState(c == current ? Qt::Checked : Qt::Unchecked);
    }
    rebuild();
}

void WalletWindow::rebuild()
{
    QList<const TCharacter *> checked;
    QList<int> indices;
    const QList<TCharacter *> &all = m_controller.characterList();
    // Both bounds are checked because the controller's list may have become shorter since open()
    // filled the rows.
    for (int i = 0; i < m_characters->count() && i < all.size(); ++i) {
        if (m_characters->item(i)->checkState() == Qt::Checked) {
            checked << all[i];
            // Positions are counted from 1 and stay tied to the full list: with rows 0 and 2
            // checked, the chart gets 1 and 3, not 1 and 2.
            indices << i + 1;
        }
    }
    const TChartData data = IskChart(checked, indices, m_period->currentText(), m_total->isChecked());
    // value(0) gives an empty text when the chart has no lines, where plain indexing would be out
    // of range.
    m_totalLine->setText(data.lines.value(0));
    showChart(m_view, data);
}

void WalletWindow::closeEvent(QCloseEvent *event)
{
    QList<TShownColumn> current;
    // Each column has a header item, because the constructor set a label for every one, so the
    // item can be used without a null check.
    for (int i = 0; i < m_wallet->columnCount(); ++i)
        current.append({m_wallet->horizontalHeaderItem(i)->text(), m_wallet->columnWidth(i)});
    try {
        TIniUpdate update(m_controller.cfg().settings());
        // The table knows the shown columns only, so the full stored set is loaded from the same
        // settings and passed along with the current widths.
        SaveColumns(update.ini(), kWalletColumnsSection,
                    LoadColumns(update.ini(), kWalletColumnsSection, WalletColumnDefaults()), current);
        update.Commit();
    } catch (const std::exception &) {
        // The columns keep their stored form; the settings are written again at shutdown.
    }
    // Reached after a failed save too, so a settings error does not keep the window open.
    QWidget::closeEvent(event);
}

WhatIfChartWindow::WhatIfChartWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), m_from(new QSpinBox(this)), m_to(new QSpinBox(this)),
      m_primary(new QComboBox(this)), m_secondary(new QComboBox(this)),
      m_allPrimary(new QCheckBox(QStringLiteral("show all"), this)),
      m_allSecondary(new QCheckBox(QStringLiteral("show all"), this)),
      m_normal(new QCheckBox(QStringLiteral("show 'normal'"), this)),
      m_learning(new QCheckBox(QStringLiteral("include learning time"), this)), m_primaryLeft(new QLabel(this)),
      m_secondaryLeft(new QLabel(this)), m_view(chartView(this))
{
    setObjectName(QStringLiteral("whatIfChartWindow"));
    setWindowTitle(QStringLiteral("experimental WhatIf? graph"));
    resize(800, 520);
    m_from->setRange(0, 5);
    m_to->setRange(1, 5);
    for (QComboBox *box : {m_primary, m_secondary}) {
        // The blank entry comes first, which puts the number n at index n + 1. rebuild() depends
        // on this offset.
        box->addItem(QString());
        for (int i = 0; i <= 5; ++i)
            box->addItem(QString::number(i));
    }
    m_normal->setChecked(true);
    m_learning->setChecked(true);
    auto *controls = new QGridLayout;
    controls->addWidget(new QLabel(QStringLiteral("train from level"), this), 0, 0);
    controls->addWidget(m_from, 0, 1);
    controls->addWidget(new QLabel(QStringLiteral("train to level"), this), 0, 2);
    controls->addWidget(m_to, 0, 3);
    controls->addWidget(new QLabel(QStringLiteral("primary"), this), 1, 0);
    controls->addWidget(m_primary, 1, 1);
    controls->addWidget(m_allPrimary, 1, 2);
    controls->addWidget(m_primaryLeft, 1, 3);
    controls->addWidget(new QLabel(QStringLiteral("secondary"), this), 2, 0);
    controls->addWidget(m_secondary, 2, 1);
    controls->addWidget(m_allSecondary, 2, 2);
    controls->addWidget(m_secondaryLeft, 2, 3);
    controls->addWidget(m_normal, 3, 0, 1, 2);
    controls->addWidget(m_learning, 3, 2, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_view, 1);
    // setSkill() changes two spin boxes in a row; the flag keeps each of those changes from
    // starting its own rebuild.
    const auto changed = [this] {
        if (!m_filling)
            rebuild();
    };
    connect(m_from, &QSpinBox::valueChanged, this, changed);
    connect(m_to, &QSpinBox::valueChanged, this, changed);
    for (QComboBox *box : {m_primary, m_secondary})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox *box : {m_allPrimary, m_allSecondary, m_normal, m_learning})
        connect(box, &QCheckBox::toggled, this, changed);
}

void WhatIfChartWindow::setSkill(TCharacter *character, const QString &skill)
{
    m_character = character;
    m_skill = skill;
    m_filling = true;
    // No character, or a negative level, counts as level 0.
    const int level = character ? std::max(0, character->SkillLevel(skill)) : 0;
    m_from->setValue(level);
    // Proposes the next level: from 3 the range is 3 to 4, while at 5 both boxes show 5.
    m_to->setValue(std::min(level + 1, 5));
    // Cleared before the one rebuild that draws the finished range. Without the flag, the first
    // spin box would draw the new start level against the old target.
    m_filling = false;
    rebuild();
}

void WhatIfChartWindow::rebuild()
{
    if (!m_character) {
        showChart(m_view, TChartData());
        return;
    }
    TWhatIfOptions o;
    o.fromLevel = m_from->value();
    o.toLevel = m_to->value();
    // Undoes the offset of the blank entry: blank gives -1, "0" gives 0 and "5" gives 5, so no
    // choice stays distinct from a choice of zero.
    o.primaryExtra = m_primary->currentIndex() - 1;
    o.secondaryExtra = m_secondary->currentIndex() - 1;
    o.showAllPrimary = m_allPrimary->isChecked();
    o.showAllSecondary = m_allSecondary->isChecked();
    o.showNormal = m_normal->isChecked();
    o.includeLearningTime = m_learning->isChecked();
    const TWhatIfChart chart = WhatIfChart(*m_character, m_skill, o);
    // The labels keep Qt's automatic text format, so the font tag makes the text rich and the
    // warning red. Without a warning the text stays plain, as in "2 levels left".
    const auto leftText = [](int left, const QString &warning) {
        QString text = QStringLiteral("%1 levels left").arg(left);
        if (!warning.isEmpty())
            text += QStringLiteral(" <font color=red>%1</font>").arg(warning);
        return text;
    };
    m_primaryLeft->setText(leftText(chart.primaryLeft, chart.primaryWarning));
    m_secondaryLeft->setText(leftText(chart.secondaryLeft, chart.secondaryWarning));
    showChart(m_view, chart.chart);
}
