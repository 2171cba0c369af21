#pragma once

#include <QHash>
#include <QMainWindow>
#include <QSize>

class Controller;
class CharacterPanel;
class PlannerPanel;
class SkillListWindow;
class SkillPropertyWindow;
class SkillpointChartWindow;
class WalletWindow;
class WhatIfChartWindow;
class QSplitter;
class ShipBrowser;
class SkillTreePanel;
class QTimer;
class QListWidget;
class TCharacter;
class TrayController;
class QLabel;
class QMenu;
class SafeConnectWindow;

// The main window: menus, status bar and panels; it shows the controller's model and forwards
// commands to it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kStatusPanels = 6; // accounts, update mode, server, game time, ISK total, messages
    static constexpr int kIskPanel = 4;
    // The size the window opens at before it has a stored geometry, where the screen is large enough.
    static constexpr QSize kFirstSize{1240, 760};

    explicit MainWindow(Controller &controller, QWidget *parent = nullptr);

    SkillTreePanel *skillTree() const { return m_skillTree; }
    ShipBrowser *ships() const { return m_ships; }
    CharacterPanel *characters() const { return m_characters; }
    TrayController *tray() const { return m_tray; }
    PlannerPanel *planner() const { return m_planner; }
    QLabel *statusPanel(int index) const { return m_panels.value(index); }
    SkillListWindow *skillList() const { return m_skillList; }
    SkillPropertyWindow *skillProperties() const { return m_skillProperties; }
    void showSkillpointCharts();
    void showWallet();
    void showWhatIfChart();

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
    void showAttributeBreakdown();
    void showSettings();
    // "Manage Your Schedule".
    void showSchedule();
    // "Refresh Character Info" of the current character.
    void refreshCurrentCharacter();
    // First start without an account: the "New Account" wizard.
    void runNewAccountWizard();
    // "Force Safe Connect" and the safe update mode.
    void showSafeConnect();
    QLabel *motdPanel() const { return m_motd; }
    // The one-second training tick: live figures of the displayed character.
    void trainingTick();
    // Hands the window's geometry to the controller's layout before it is saved.
    void storeLayout();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void buildSkillWindows();
    void rebuildSiblingMenu();
    void charactersReloaded();
    void showBooks(TCharacter *character);
    // A bar of the planner strip was clicked.
    void showPlannedSkill(TCharacter *character, const QString &skill);

    Controller &m_controller;
    SkillTreePanel *m_skillTree;
    ShipBrowser *m_ships = nullptr;
    CharacterPanel *m_characters;
    QHash<QString, QAction *> m_logActions;
    TrayController *m_tray;
    PlannerPanel *m_planner;
    QSplitter *m_plannerSplitter = nullptr;
    QListWidget *m_books = nullptr;
    QList<QLabel *> m_panels;
    QMenu *m_siblingMenu = nullptr;
    QMenu *m_debugMenu = nullptr;
    QLabel *m_motd = nullptr;
    SafeConnectWindow *m_safeConnect = nullptr; // made on first use, kept for its login
    SkillListWindow *m_skillList = nullptr;
    SkillPropertyWindow *m_skillProperties = nullptr;
    SkillpointChartWindow *m_spCharts = nullptr;
    WalletWindow *m_wallet = nullptr;
    WhatIfChartWindow *m_whatIf = nullptr;
};
