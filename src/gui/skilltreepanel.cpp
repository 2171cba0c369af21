/*
 * Fills a two-level tree from a borrowed skill set and answers clicks with signals and an HTML
 * summary. A skill row carries its index in the set under a private role; a row without it is a
 * category, and the handlers test for that before acting. Signals carry the name in column 0, not
 * the index. Since the indices date from the last rebuild(), it has to run again after the set
 * changes. Selection by mouse or through showSkill() takes the same path: currentItemChanged
 * refreshes the details, then announces the skill.
 */
#include "skilltreepanel.h"

#include "model/baseskillset.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {
// Holds a skill's index in m_skills. Category rows never get it, so an invalid QVariant under this
// role means "not a skill".
constexpr int kSkillRole = Qt::UserRole + 1;
}

SkillTreePanel::SkillTreePanel(const TBaseSkillSet &skills, QWidget *parent)
    : QWidget(parent), m_skills(skills), m_tree(new QTreeWidget(this)), m_details(new QTextBrowser(this))
{
    m_tree->setObjectName(QStringLiteral("skillTree"));
    setMinimumWidth(260);
    m_tree->setHeaderLabels({QStringLiteral("Skill"), QStringLiteral("Rank")});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A tree view stretches its last column by default, which would take width from the skill
    // names.
    m_tree->header()->setStretchLastSection(false);
    m_tree->setRootIsDecorated(true);
    m_details->setObjectName(QStringLiteral("skillDetails"));
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_details);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    m_tree->setDragEnabled(true); // skills are dragged onto the queue
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) {
        if (item && item->data(0, kSkillRole).isValid())
            Q_EMIT skillActivated(item->text(0));
    });
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &SkillTreePanel::showContextMenu);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *) {
        showDetails(current);
        if (current && current->data(0, kSkillRole).isValid())
            Q_EMIT skillSelected(current->text(0));
    });
}

void SkillTreePanel::clear()
{
    m_tree->clear();
    // Blanked directly, so the text cannot outlive the rows whether or not emptying the tree
    // reports a new current item.
    m_details->clear();
}

void SkillTreePanel::rebuild()
{
    clear();
    m_tree->setUpdatesEnabled(false);
    QHash<QString, QTreeWidgetItem *> categoryItems;
    const QStringList categories = m_skills.categories;
    for (const QString &category : categories) {
        auto *item = new QTreeWidgetItem(m_tree, {category});
        // Leaving out the drag flag keeps categories off the queue although the tree allows
        // dragging.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Lower-case keys let a skill find its category whatever the letter case. Of two
        // categories differing only in case, the later one gets the skills.
        categoryItems.insert(category.toLower(), item);
    }
    for (qsizetype i = 0; i < m_skills.count(); ++i) {
        const TBaseSkill *skill = m_skills.at(i);
        QTreeWidgetItem *parent = categoryItems.value(skill->category.toLower());
        if (!parent) // categories are rebuilt with every load; guard anyway
            continue;
        auto *item = new QTreeWidgetItem(parent, {skill->name, QString::number(skill->rank)});
        // The index is stored on the row because sorting below breaks any link between row
        // position and place in the set.
        item->setData(0, kSkillRole, QVariant::fromValue(static_cast<qlonglong>(i)));
    }
    for (QTreeWidgetItem *item : std::as_const(categoryItems))
        item->sortChildren(0, Qt::AscendingOrder);
    m_tree->setUpdatesEnabled(true);
}

void SkillTreePanel::showDetails(QTreeWidgetItem *item)
{
    if (!item || !item->data(0, kSkillRole).isValid()) {
        m_details->clear();
        return;
    }
    const qsizetype index = item->data(0, kSkillRole).toLongLong();
    // The set may have shrunk since the rows were built; at() must not be called with such an
    // index.
    if (index < 0 || index >= m_skills.count())
        return;
    const TBaseSkill *s = m_skills.at(index);
    // One arg() call fills all four places in a single pass, so a name containing "%2" is not
    // expanded again.
    QString html = QStringLiteral("<h3>%1</h3><p>rank %2 &middot; %3 / %4</p>")
                       .arg(s->name.toHtmlEscaped(), QString::number(s->rank), AttributeName(s->primaryAttribute),
                            AttributeName(s->secondaryAttribute));
    if (!s->requirements.isEmpty()) {
        html += QStringLiteral("<p>requires: ");
        QStringList parts;
        for (const TSkillRequirement &r : s->requirements) {
            // The text has the form name=level: "Gunnery=3" gives the name before the sign and 3
            // for the numeral. The linked skill's own name wins when there is one. Without a sign,
            // the whole text is the name and the level is normally 0.
            const qsizetype eq = r.text.indexOf(QLatin1Char('='));
            const QString name = r.skill ? r.skill->name : r.text.left(eq);
            parts << QString(name + QLatin1Char(' ') + LevelToRoman(r.text.mid(eq + 1).toInt())).toHtmlEscaped();
        }
        html += parts.join(QStringLiteral(", ")) + QStringLiteral("</p>");
    }
    // Escaping comes first; done after the replacement it would turn the <br> tags into visible
    // text.
    QString description = s->description.toHtmlEscaped();
    description.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html += QStringLiteral("<p>") + description + QStringLiteral("</p>");
    m_details->setHtml(html);
}

void SkillTreePanel::showContextMenu(const QPoint &at)
{
    QTreeWidgetItem *item = m_tree->itemAt(at);
    if (!item || !item->data(0, kSkillRole).isValid())
        return;
    // Copied because exec() runs its own event loop, during which the tree, and with it the item,
    // could be rebuilt.
    const QString name = item->text(0);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Set as skill in training"), this, [this, name] { Q_EMIT trainRequested(name); });
    menu.addAction(QStringLiteral("Change off-line properties"), this, [this, name] { Q_EMIT setOfflineRequested(name); });
    menu.addAction(QStringLiteral("Un-train skill"), this, [this, name] { Q_EMIT untrainRequested(name); });
    menu.exec(m_tree->viewport()->mapToGlobal(at));
}

void SkillTreePanel::showSkill(const QString &name)
{
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = m_tree->topLevelItem(c);
        for (int i = 0; i < category->childCount(); ++i) {
            QTreeWidgetItem *item = category->child(i);
            if (item->text(0).compare(name, Qt::CaseInsensitive) == 0) {
                // Making the item current is what fills the details and emits skillSelected;
                // neither happens again if it already was current. An unknown name leaves the
                // selection alone.
                m_tree->setCurrentItem(item);
                m_tree->scrollToItem(item);
                return;
            }
        }
    }
}
