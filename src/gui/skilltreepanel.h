#pragma once

#include <QWidget>

class TBaseSkillSet;
class QTreeWidget;
class QTreeWidgetItem;
class QTextBrowser;

// Categories, then their skills; the selected skill's details beside the tree.
class SkillTreePanel final : public QWidget {
    Q_OBJECT
public:
    explicit SkillTreePanel(const TBaseSkillSet &skills, QWidget *parent = nullptr);

    void clear();
    void rebuild();
    QTreeWidget *tree() const { return m_tree; }
    // Selects the skill of that name (any letter case) and shows its details.
    void showSkill(const QString &name);

Q_SIGNALS:
    // A skill was double-clicked: its name.
    void skillActivated(const QString &name);
    // A skill became the current item: its name.
    void skillSelected(const QString &name);
    // The context menu's offline edits of the shown character.
    void trainRequested(const QString &name);
    void setOfflineRequested(const QString &name);
    void untrainRequested(const QString &name);

private:
    void showDetails(QTreeWidgetItem *item);
    void showContextMenu(const QPoint &at);

    const TBaseSkillSet &m_skills;
    QTreeWidget *m_tree;
    QTextBrowser *m_details;
};
