#pragma once

#include <QMainWindow>

class Controller;
class SkillTreePanel;
class QLabel;
class QMenu;

// The main window: menus, status bar and panels; it shows the controller's model and forwards
// commands to it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kStatusPanels = 5; // accounts, update mode, server, game time, messages

    explicit MainWindow(Controller &controller, QWidget *parent = nullptr);

    SkillTreePanel *skillTree() const { return m_skillTree; }
    QLabel *statusPanel(int index) const { return m_panels.value(index); }

    // Geometry and state from the layout settings.
    void applyStoredGeometry();
    void showAsStored();
    void bringToFront();

    void showSkillpointTable();
    void showSkillsHistory();
    void exportBaseSkills();
    void showAbout();
    void setSourceFolder();
    void exportIncident();
    // Hands the window's geometry to the controller's layout before it is saved.
    void storeLayout();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void rebuildSiblingMenu();

    Controller &m_controller;
    SkillTreePanel *m_skillTree;
    QList<QLabel *> m_panels;
    QMenu *m_siblingMenu = nullptr;
    QMenu *m_debugMenu = nullptr;
};
