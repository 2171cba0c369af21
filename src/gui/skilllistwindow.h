#pragma once

#include "storage/columnsettings.h"

#include <QDockWidget>

#include <memory>

class Controller;
class QCheckBox;
class QTableWidget;
class TCharacter;
class TSkillList;

// The skill list: the selected character's skills (or all skills) with the chosen columns, docked
// in the main window. Closing it stores its columns and docks it back; it is never destroyed.
class SkillListWindow final : public QDockWidget {
    Q_OBJECT
public:
    SkillListWindow(Controller &controller, QWidget *parent = nullptr);
    ~SkillListWindow() override;

    void setCharacter(TCharacter *character);
    void setAllSkills(bool all);
    void fill();
    // Header click: sort by that column (again: the other way).
    void sortBy(const QString &column);
    // The column chooser's OK.
    void chooseColumns(const QStringList &shown);
    void storeColumns();
    bool saveTabSeparated(const QString &path) const;

    QTableWidget *table() const { return m_table; }
    const TColumnSettings &columnSettings() const { return m_columns; }
    QStringList selectedSkills() const;

Q_SIGNALS:
    void skillSelected(TCharacter *character, const QString &skill);
    void addToQueue(const QString &skill);
    // An offline edit changed the character.
    void characterEdited();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showTable();
    void contextMenu(const QPoint &at);
    void manageColumns();
    void saveAs();
    void setTraining();
    void modifyOffline();
    void untrain();
    void setPriority(const QString &priority);

    Controller &m_controller;
    TCharacter *m_character = nullptr;
    TColumnSettings m_columns;
    bool m_all = false;
    std::unique_ptr<TSkillList> m_list;
    QString m_sortColumn;
    bool m_ascending = true;
    QTableWidget *m_table;
    QCheckBox *m_allBox;
};
