#pragma once

#include "ships/shiptree.h"

#include <QWidget>

class Controller;
class QLabel;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCharacter;
struct TBaseSkill;
struct TSkill;

// The "Ships" page of the skill window: the ship tree by market group (optionally by race), only the
// ships the shown character can fly unless "show all ships" is down, and the selected ship's
// properties, required skills and description.
class ShipBrowser final : public QWidget {
    Q_OBJECT
public:
    explicit ShipBrowser(Controller &controller, QWidget *parent = nullptr);

    // The character shown in the main window (null: none); the tree is rebuilt.
    void setCharacter(TCharacter *character);
    // BuildShipTree.
    void buildTree();
    // ShowShip; null empties the details.
    void showShip(const TShip *ship);
    // "add skills for %s to queue" for the ship: the number of queue steps added.
    int addSkillsToQueue(const TShip &ship);

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidget *properties() const { return m_properties; }
    QTreeWidget *requiredSkills() const { return m_skills; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *trainingLabel() const { return m_training; }
    QLabel *resultLabel() const { return m_result; }
    QToolButton *showAllButton() const { return m_showAll; }
    QToolButton *raceGroupsButton() const { return m_raceGroups; }
    QTabWidget *pages() const { return m_pages; }

    // Layout settings shipProps, shipPropCol0 and shipSkillCol0.
    void applyLayout();
    void storeLayout();

Q_SIGNALS:
    // A required skill was selected: the character's own skill when it has it, else the database entry.
    // The skill property view shows it.
    void skillSelected(const QString &name, const TSkill *ownSkill, const TBaseSkill *entry);
    // Steps were added to the shown character's queue.
    void queueChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showContextMenu(const QPoint &at);
    void fillTree(QTreeWidgetItem *item, const TShipTreeNode &node);

    Controller &m_controller;
    TCharacter *m_character = nullptr;
    const TShip *m_shown = nullptr;
    TShipTree m_shipTree;
    QToolButton *m_showAll;
    QToolButton *m_raceGroups;
    QSplitter *m_splitter;
    QTreeWidget *m_tree;
    QLabel *m_name;
    QLabel *m_training;
    QLabel *m_result;
    QTabWidget *m_pages;
    QTreeWidget *m_properties;
    QTreeWidget *m_skills;
    QTextBrowser *m_description;
};
