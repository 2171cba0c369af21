/*
 * Shows a tree of ships and, below it, the details of the ship last clicked. The tree is rebuilt
 * from the controller's ship data when the character changes, a toggle is switched or the page is
 * shown, while the details hang on a separate ship pointer and so outlive a rebuild. Tree items
 * carry their ship as a number in item data, which the click and context menu handlers turn back
 * into a pointer. Queue additions and skill selections are reported outward by signals.
 */
#include "shipbrowser.h"

#include "controller.h"
#include "model/character.h"
#include "util/durations.h"
#include "util/textutil.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the ship's address as a quintptr. Items without a ship have no such data, so reading it
// gives 0, which becomes a null pointer.
constexpr int kShipRole = Qt::UserRole + 1;

// Required skills leave as the text the queue takes for a dropped skill with a level; skills the
// database does not know cannot be dragged.
class RequiredSkillList final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Builds the text from the first dragged row: the skill name, a space and the level text. The
    // caller takes ownership of the returned object; null means there is nothing to drag.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setText(items.first()->text(0) + u' ' + items.first()->text(1));
        return data;
    }
};

// Draws a race icon the first time it is asked for and keeps it for later tree rebuilds. The cache
// is an unlocked static holding pixmap icons, so call this from the GUI thread.
QIcon raceIcon(TShipTreeNode::Icon icon)
{
    static const QHash<int, QColor> colours = {{int(TShipTreeNode::Icon::Amarr), QColor(0xC8, 0x9B, 0x2C)},
                                               {int(TShipTreeNode::Icon::Gallente), QColor(0x3A, 0x8C, 0x4A)},
                                               {int(TShipTreeNode::Icon::Minmatar), QColor(0xA0, 0x45, 0x30)},
                                               {int(TShipTreeNode::Icon::Caldari), QColor(0x35, 0x6C, 0xB0)}};
    static QHash<int, QIcon> icons;
    if (icon == TShipTreeNode::Icon::None)
        return {};
    if (icon == TShipTreeNode::Icon::Group)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    auto it = icons.find(int(icon));
    if (it == icons.end()) {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colours.value(int(icon)));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 1, 10, 10);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        it = icons.insert(int(icon), QIcon(pixmap));
    }
    return *it;
}

QToolButton *toggle(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    b->setCheckable(true);
    return b;
}

} // namespace

// m_tree is created inside m_splitter, so the header must keep declaring m_splitter before m_tree:
// members are initialised in declaration order. The labels and lists made without a parent get one
// when they are put into layouts, tabs or splitters below.
ShipBrowser::ShipBrowser(Controller &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_showAll(toggle(QStringLiteral("show all ships"), this)),
      m_raceGroups(toggle(QStringLiteral("divide ships into race groups"), this)),
      m_splitter(new QSplitter(Qt::Vertical, this)), m_tree(new QTreeWidget(m_splitter)), m_name(new QLabel),
      m_training(new QLabel), m_result(new QLabel), m_pages(new QTabWidget), m_properties(new QTreeWidget),
      m_skills(new RequiredSkillList), m_description(new QTextBrowser)
{
    setObjectName(QStringLiteral("shipBrowser"));
    m_tree->setObjectName(QStringLiteral("shipTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_properties->setObjectName(QStringLiteral("shipProperties"));
    m_properties->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_properties->setRootIsDecorated(false);
    m_skills->setObjectName(QStringLiteral("shipSkills"));
    m_skills->setHeaderLabels({QStringLiteral("Required skill"), QStringLiteral("Level")});
    m_skills->setRootIsDecorated(false);
    m_skills->setDragEnabled(true);
    m_skills->setDragDropMode(QAbstractItemView::DragOnly);
    m_name->setObjectName(QStringLiteral("shipName"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_training->setObjectName(QStringLiteral("shipTrainingTime"));
    m_result->setObjectName(QStringLiteral("shipQueueResult"));

    auto *tools = new QHBoxLayout;
    tools->addWidget(m_showAll);
    tools->addWidget(m_raceGroups);
    tools->addStretch(1);

    auto *detail = new QWidget(m_splitter);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_name);
    detailLayout->addWidget(m_training);
    auto *lists = new QSplitter(Qt::Horizontal);
    lists->addWidget(m_properties);
    lists->addWidget(m_skills);
    m_pages->addTab(lists, QStringLiteral("Properties"));
    m_pages->addTab(m_description, QStringLiteral("Description"));
    detailLayout->addWidget(m_pages, 1);
    detailLayout->addWidget(m_result);
    // The order matters: applyLayout() and storeLayout() count on the tree being pane 0 and the
    // details pane 1. The stretch factor gives extra height to the tree.
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(detail);
    m_splitter->setStretchFactor(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(m_splitter, 1);

    connect(m_showAll, &QToolButton::toggled, this, &ShipBrowser::buildTree);
    connect(m_raceGroups, &QToolButton::toggled, this, &ShipBrowser::buildTree);
    // A click on an item without a ship leaves the current details in place.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (const auto *ship = reinterpret_cast<const TShip *>(item->data(0, kShipRole).value<quintptr>()))
            showShip(ship);
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &ShipBrowser::showContextMenu);
    connect(m_skills, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (!item || !m_shown)
            return;
        const int row = m_skills->indexOfTopLevelItem(item);
        // The row number doubles as the index into the ship's entries, so the list must stay
        // unsorted and in the order of requiredSkillEntries. An index out of range gives null.
        const TBaseSkill *entry = m_shown->requiredSkillEntries.value(row);
        const TSkill *own = m_character ? m_character->skills.FindSkill(item->text(0)) : nullptr;
        Q_EMIT skillSelected(item->text(0), own, entry);
    });
    // Puts the detail widgets in their empty state; it needs the description tab, so it comes
    // after the pages are added.
    showShip(nullptr);
}

// Showing the same ship again recolours its skill levels and recomputes the training time for the
// new character.
void ShipBrowser::setCharacter(TCharacter *character)
{
    m_character = character;
    buildTree();
    showShip(m_shown);
}

// Rebuilding on show picks up changes made to the character or the ships while the page was
// hidden.
void ShipBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildTree();
}

void ShipBrowser::buildTree()
{
    // The tree's nodes point at the ships; the detail view keeps its own pointer.
    m_tree->clear();
    m_controller.ships().BuildTree(m_shipTree, m_character, {m_showAll->isChecked(), m_raceGroups->isChecked()});
    // The old items are gone, so expansion and selection are lost on a rebuild; the root alone is
    // opened again.
    auto *root = new QTreeWidgetItem(m_tree);
    fillTree(root, m_shipTree.root());
    root->setExpanded(true);
}

// Copies one node into its item, then recurses into the children, each new item being owned by its
// parent item.
void ShipBrowser::fillTree(QTreeWidgetItem *item, const TShipTreeNode &node)
{
    item->setText(0, node.caption);
    if (node.bold) {
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
    }
    item->setIcon(0, raceIcon(node.icon));
    if (node.ship)
        item->setData(0, kShipRole, QVariant::fromValue(reinterpret_cast<quintptr>(node.ship)));
    for (const auto &child : node.children)
        fillTree(new QTreeWidgetItem(item), *child);
}

// Fills the details in stages: ship data needs no character, but the level colours and the
// training time do. Null is valid and leaves the empty state.
void ShipBrowser::showShip(const TShip *ship)
{
    m_shown = ship;
    m_properties->clear();
    m_skills->clear();
    m_result->clear();
    if (!ship) {
        m_name->setText(QStringLiteral("(no ship selected)"));
        m_description->clear();
        m_training->clear();
        m_pages->setTabVisible(1, false);
        return;
    }
    m_name->setText(ship->name);
    m_description->setPlainText(ship->description);
    m_pages->setTabVisible(1, !ship->description.isEmpty());
    for (const TRequiredSkillRow &row : RequiredSkillRows(*ship, m_character)) {
        auto *item = new QTreeWidgetItem(m_skills, {row.skill, row.level});
        if (m_character)
            item->setForeground(1, row.met ? QColor(0, 128, 0) : QColor(255, 0, 0));
        // The entry is null when the skill is unknown, and dropping the drag flag keeps that row
        // from being dragged to the queue.
        if (!row.entry)
            item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
    }
    for (const TShipRow &row : ShipPropertyRows(*ship, NumberLocale::system()))
        new QTreeWidgetItem(m_properties, {row.property, row.value});
    if (!m_character) {
        m_training->clear();
        return;
    }
    // The result has three cases: 0 means the ship can be flown now, a negative value means no
    // time could be computed, and a positive one is the seconds still to train.
    const qint64 seconds = TrainingSecondsToFly(*ship, *m_character);
    if (seconds == 0)
        m_training->setText(QStringLiteral("%1 can fly this ship").arg(m_character->name));
    else if (seconds < 0)
        m_training->setText(QStringLiteral("training time to fly: unknown (invalid attribute values)"));
    else
        m_training->setText(QStringLiteral("training time to fly: %1").arg(FormatDuration(0, seconds)));
}

// Without a character it returns 0 and emits nothing. With one, queueChanged is emitted even if no
// step was added.
int ShipBrowser::addSkillsToQueue(const TShip &ship)
{
    if (!m_character)
        return 0;
    const int added = AddShipSkillsToQueue(ship, *m_character);
    m_result->setText(QStringLiteral("%1 step(s) added to the queue of %2").arg(added).arg(m_character->name));
    Q_EMIT queueChanged();
    return added;
}

// Works on the item under the pointer, which need not be the ship shown in the details. The
// position is in viewport coordinates, hence the mapping through the viewport before the menu
// opens.
void ShipBrowser::showContextMenu(const QPoint &at)
{
    QTreeWidgetItem *item = m_tree->itemAt(at);
    const auto *ship = item ? reinterpret_cast<const TShip *>(item->data(0, kShipRole).value<quintptr>()) : nullptr;
    if (!ship)
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("add skills for %1 to queue").arg(ship->name), this,
                   [this, ship] { addSkillsToQueue(*ship); });
    menu.exec(m_tree->viewport()->mapToGlobal(at));
}

void ShipBrowser::applyLayout()
{
    const TLayoutSettings &layout = m_controller.layout();
    // Leaves the tree a share of at least 100. With shipProps 200, a height of 500 gives 300 and
    // 200; a height of 150 is raised to 300 and gives 100 and 200.
    const int total = std::max(m_splitter->height(), layout.shipProps + 100);
    m_splitter->setSizes({total - layout.shipProps, layout.shipProps});
    m_properties->header()->resizeSection(0, layout.shipPropCol0);
    m_skills->header()->resizeSection(0, layout.shipSkillCol0);
}

// Reads back the same three values that applyLayout() sets. If the splitter reports no second
// pane, the stored shipProps is kept.
void ShipBrowser::storeLayout()
{
    TLayoutSettings &layout = m_controller.layout();
    if (m_splitter->height() > 0) // never laid out: the loaded values stand
        layout.shipProps = m_splitter->sizes().value(1, layout.shipProps);
    layout.shipPropCol0 = m_properties->header()->sectionSize(0);
    layout.shipSkillCol0 = m_skills->header()->sectionSize(0);
}
