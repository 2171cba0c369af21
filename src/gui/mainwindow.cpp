/*
 * Builds the main window and wires its panels, helper windows and tray to one Controller. The
 * constructor creates the panels and then calls buildSkillWindows, buildMenus and buildStatusBar,
 * which fill the pointers that the signal handlers use later. The selected character is the shared
 * state: CharacterPanel announces a change, and the ships, books and skill list follow, while menu
 * commands ask for current() when they run and must cope with null. Edits to a character end in a
 * queue refresh, often followed by trainingTick. The window's layout is read by
 * applyStoredGeometry and showAsStored and written back by storeLayout, and closeEvent lets the
 * controller choose between minimising and shutting down.
 */
#include "mainwindow.h"

#include "characterdocuments.h"

#include "characterdialogs.h"
#include "characterpanel.h"
#include "characterpropertyview.h"
#include "chartwindows.h"
#include "skilllistwindow.h"
#include "skillpropertywindow.h"
#include "plannerpanel.h"
#include "plannerstrip.h"
#include "schedulewindow.h"
#include "controller.h"
#include "browserwindow.h"
#include "igbbrowserwindow.h"
#include "safeconnectwindow.h"
#include "model/character.h"
#include "queueoverviewwindow.h"
#include "queuepanel.h"
#include "reminderwindows.h"
#include "model/skilltexts.h"
#include "prompter.h"
#include "shipbrowser.h"
#include "skilltreepanel.h"
#include "splashscreen.h"
#include "retrieval/threadlist.h"
#include "servergraphwindow.h"
#include "signaturebuilder.h"
#include "textwindow.h"
#include "settings/newaccountwizard.h"
#include "settings/settingsdialog.h"
#include "traycontroller.h"
#include "storage/incident.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QStatusBar>
#include <QUrl>

// Sets up the widgets first and the connections as soon as both ends exist. Some handlers name
// members that are filled further down, such as m_motd and m_panels, so they count on their
// signals not being emitted while the constructor is still running.
MainWindow::MainWindow(Controller &controller, QWidget *parent)
    : QMainWindow(parent), m_controller(controller), m_skillTree(new SkillTreePanel(controller.skills(), this)),
      m_characters(new CharacterPanel(controller, this)), m_tray(new TrayController(controller, *this, this)),
      m_planner(new PlannerPanel(controller, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Skillwright"));
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_characters);
    auto *skillSide = new QSplitter(Qt::Vertical, splitter);
    // The skill window's pages.
    auto *skillPages = new QTabWidget(skillSide);
    skillPages->setObjectName(QStringLiteral("skillPages"));
    skillPages->addTab(m_skillTree, QStringLiteral("Skills"));
    m_ships = new ShipBrowser(controller, skillPages);
    skillPages->addTab(m_ships, QStringLiteral("Ships"));
    skillSide->addWidget(skillPages);
    connect(m_characters, &CharacterPanel::currentChanged, m_ships, &ShipBrowser::setCharacter);
    connect(m_ships, &ShipBrowser::queueChanged, m_characters->queue(), &QueuePanel::refresh);
    // A required skill of a ship: its details in the skill tree and in the skill property window.
    connect(m_ships, &ShipBrowser::skillSelected, this, [this](const QString &name) {
        // The tree is switched in any case, while the property window needs the null test: it is
        // made in buildSkillWindows, after this connection.
        m_skillTree->showSkill(name);
        if (m_skillProperties) {
            m_skillProperties->showSkill(m_characters->current(), name);
            m_skillProperties->show();
        }
    });
    // The character's skill books; dragged onto the queue like skills of the tree.
    m_books = new QListWidget(skillSide);
    m_books->setObjectName(QStringLiteral("bookList"));
    m_books->setDragEnabled(true);
    // The list starts hidden and appears when panelShown reports TSettingsPanel::Books. It is
    // filled by showBooks even while hidden, so it is up to date when it appears.
    m_books->setVisible(false);
    skillSide->addWidget(m_books);
    splitter->addWidget(skillSide);
    connect(m_characters, &CharacterPanel::currentChanged, this, &MainWindow::showBooks);
    // With no character selected an empty name is passed on, so the previous name does not linger
    // there.
    connect(m_characters, &CharacterPanel::currentChanged, this,
            [this](TCharacter *c) { m_controller.igb().SetShownCharacter(c ? c->name : QString()); });
    // The item text is used as the skill name, so showBooks must put the bare name in the list
    // without any decoration.
    connect(m_books, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { m_characters->queue()->addSkill(item->text()); });
    // Maps each settings panel to its widget; a panel without a branch here is ignored. The
    // character notes are a part of the information view, so that view is told about them and is
    // not hidden itself.
    connect(&m_controller, &Controller::panelShown, this, [this](TSettingsPanel panel, bool shown) {
        if (panel == TSettingsPanel::Books)
            m_books->setVisible(shown);
        else if (panel == TSettingsPanel::Characters)
            m_characters->setVisible(shown);
        else if (panel == TSettingsPanel::Planner)
            m_planner->setVisible(shown);
        else if (panel == TSettingsPanel::CharacterNotes)
            m_characters->information()->setNotesShown(shown);
        else if (panel == TSettingsPanel::Motd)
            m_motd->setVisible(shown);
    });
    // Room beyond the first sizes goes to the queue, whose columns are the widest content.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({700, 320});
    // The planner strip runs under the queue, across the whole window.
    m_plannerSplitter = new QSplitter(Qt::Vertical, this);
    m_plannerSplitter->addWidget(splitter);
    m_plannerSplitter->addWidget(m_planner);
    m_plannerSplitter->setStretchFactor(0, 1);
    m_plannerSplitter->setStretchFactor(1, 0);
    m_plannerSplitter->setSizes({600, 148});
    setCentralWidget(m_plannerSplitter);
    connect(m_planner->strip(), &PlannerStrip::barClicked, this, &MainWindow::showPlannedSkill);
    connect(m_planner, &PlannerPanel::highlightChanged, m_characters->queue(), &QueuePanel::refresh);
    connect(m_characters->information(), &CharacterPropertyView::refreshRequested, this,
            &MainWindow::refreshCurrentCharacter);
    connect(&m_controller, &Controller::layoutLoaded, this, [this] {
        m_characters->information()->applyLayout();
        m_ships->applyLayout();
        // A height of 0 would make the splitter collapse the planner, hence at least 1. The total
        // leaves at least 200 pixels for the upper pane even when the window is still small: with
        // a splitter height of 480 and a planner of 400 the total is 600 and the sizes are 200 and
        // 400, which the splitter then scales to the room it has.
        const int plannerHeight = std::max(1, m_controller.layout().planner);
        const int total = std::max(m_plannerSplitter->height(), plannerHeight + 200);
        m_plannerSplitter->setSizes({total - plannerHeight, plannerHeight});
        m_planner->loadSettings();
    });
    connect(m_skillTree, &SkillTreePanel::skillActivated, m_characters->queue(), &QueuePanel::addSkill);
    // Makes a slot out of one of the offline edit functions, so that the three share the check for
    // a character and the update afterwards. The inner lambda copies the function pointer, because
    // it outlives this constructor's locals. The views are updated when the edit returns true; on
    // false nothing is redrawn.
    const auto offlineEdit = [this](bool (*edit)(Controller &, TCharacter &, const QString &, QWidget *)) {
        return [this, edit](const QString &skill) {
            TCharacter *c = m_characters->current();
            if (!c) {
                m_controller.prompter().info(QStringLiteral("please select a character first"));
                return;
            }
            if (edit(m_controller, *c, skill, this)) {
                m_characters->queue()->refresh();
                trainingTick();
            }
        };
    };
    connect(m_skillTree, &SkillTreePanel::trainRequested, this, offlineEdit(&TrainSkillOffline));
    connect(m_skillTree, &SkillTreePanel::setOfflineRequested, this, offlineEdit(&SetSkillOffline));
    connect(m_skillTree, &SkillTreePanel::untrainRequested, this, offlineEdit(&UntrainSkillOffline));
    connect(&m_controller, &Controller::charactersChanged, this, &MainWindow::charactersReloaded);
    connect(&m_controller, &Controller::characterCleared, m_characters, &CharacterPanel::clearSelection);
    connect(&m_controller, &Controller::trainingTicked, this, &MainWindow::trainingTick);
    connect(m_tray, &TrayController::aboutRequested, this, &MainWindow::showAbout);
    connect(m_tray, &TrayController::settingsRequested, this, &MainWindow::showSettings);
    connect(m_tray, &TrayController::updateRequested, this, [this] { m_controller.RetrieveSkillData(); });
    connect(&m_controller, &Controller::captionChanged, this, &QWidget::setWindowTitle);
    // value() gives null for an index outside the list, so text for an unknown panel is dropped.
    connect(&m_controller, &Controller::statusPanelText, this, [this](int panel, const QString &text) {
        if (QLabel *label = m_panels.value(panel))
            label->setText(text);
    });
    // The order matters: buildMenus takes the toggle action of m_skillList, which
    // buildSkillWindows creates.
    buildSkillWindows();
    buildMenus();
    buildStatusBar();
    connect(&m_controller, &Controller::skillTreeCleared, m_skillTree, &SkillTreePanel::clear);
    connect(&m_controller, &Controller::skillTreeRebuilt, m_skillTree, &SkillTreePanel::rebuild);
    // Messages go to the last, widest panel. repaint() draws at once, without waiting for the
    // event loop, so the text can be seen while a long job holds up this thread.
    connect(&m_controller, &Controller::statusMessage, this, [this](const QString &text) {
        m_panels.last()->setText(text);
        m_panels.last()->repaint();
    });
    // Override cursors form a stack in Qt, so each busy signal with true needs one with false. Two
    // in a row with true keep the wait cursor until the second false.
    connect(&m_controller, &Controller::busyChanged, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // Shows each reminder twice, in a window and as a desktop notification. The notification's
    // body is the message, a line break and the text, or the text alone when the message is empty,
    // which avoids a blank first line.
    connect(&m_controller.notifications(), &NotificationService::reminderRequested, this,
            [this](const TReminder &reminder) {
                ShowReminder(reminder, this);
                m_tray->notifyDesktop(reminder.heading,
                                      reminder.message.isEmpty() ? reminder.text : reminder.message + u'\n' + reminder.text);
            });
    connect(&m_controller, &Controller::debugMenuShown, this,
            [this](bool shown) { m_debugMenu->menuAction()->setVisible(shown); });
    connect(&m_controller, &Controller::layoutSaving, this, &MainWindow::storeLayout);
    connect(&m_controller.updateChecks(), &UpdateCheckService::motdChanged, this, [this](const QString &text) {
        m_motd->setText(text);
        // The panel only grows, to the text's width and 10 pixels.
        const int wanted = m_motd->fontMetrics().horizontalAdvance(text) + 10;
        // For example, a text 300 pixels wide sets the minimum to 310; a later one of 100 wants
        // 110 and changes nothing, so the status bar does not jump about.
        if (wanted > m_motd->minimumWidth())
            m_motd->setMinimumWidth(wanted);
    });
    connect(&m_controller.updateChecks(), &UpdateCheckService::newsAvailable, this, [this](const QUrl &address) {
        ShowBrowserWindow(this, QStringLiteral("newsWindow"), QStringLiteral("Latest Skillwright Information"), address,
                          m_controller.prompter());
    });
    connect(&m_controller, &Controller::safeConnectRequested, this, &MainWindow::showSafeConnect);
}

// Runs the safe connect window, which needs Qt WebEngine at build time. The window is created on
// first use and kept in m_safeConnect, so later requests call run() on the same object. Builds
// without SKW_HAVE_WEBENGINE answer with a message.
void MainWindow::showSafeConnect()
{
#ifdef SKW_HAVE_WEBENGINE
    if (!m_safeConnect)
        m_safeConnect = new SafeConnectWindow(m_controller, this);
    m_safeConnect->run();
#else
    m_controller.prompter().info(QStringLiteral("this build has no built-in browser for safe connect"));
#endif
}

// Fills the menu bar. Most commands are lambdas that look up the current character when triggered
// and not when the menu is built, so they stay right after the selection changes or the list is
// reloaded.
void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *save = file->addAction(QStringLiteral("Save"), this, [this] { m_controller.acSaveExecute(); });
    save->setShortcut(QKeySequence::Save);
    file->addAction(QStringLiteral("Settings.."), this, &MainWindow::showSettings);
    file->addAction(QStringLiteral("New Account"), this, &MainWindow::runNewAccountWizard);
    file->addAction(QStringLiteral("Retrieve Skill Data"), this, [this] { m_controller.RetrieveSkillData(); });
    file->addAction(QStringLiteral("Force Safe Connect"), this, [this] { m_controller.ForceSafeConnect(); });
    file->addAction(QStringLiteral("IGB Access"), this, [this] { OpenIgbAccess(m_controller, this); });
    file->addSeparator();
    file->addAction(QStringLiteral("export BaseSkills as XML"), this, &MainWindow::exportBaseSkills);
    QAction *trigger = file->addAction(QStringLiteral("Trigger Manual Exports"), this,
                                       [this] { m_controller.exports().RunDue(true); });
    trigger->setStatusTip(QStringLiteral("execute all manual export jobs"));
    trigger->setToolTip(trigger->statusTip());
    file->addAction(QStringLiteral("Trigger Corp upload"), this, [this] { m_controller.corp().TriggerManual(); });
    QMenu *quick = file->addMenu(QStringLiteral("Quick Export"));
    const QList<std::pair<QString, int>> quickExports{
        {QStringLiteral("Skills by Category"), ExportContent::kSkillCategories},
        {QStringLiteral("Skills by Training Time"), ExportContent::kTrainingTime},
        {QStringLiteral("Queued Skills"), ExportContent::kQueue},
        {QStringLiteral("Levels Per Category"), ExportContent::kLevelCount},
    };
    // The init capture copies the number into the lambda. The list is a local that is gone when
    // the action is triggered, and a structured binding could not be captured by its plain name
    // before C++20.
    for (const auto &[label, content] : quickExports)
        quick->addAction(label, this, [this, content = content] {
            const TCharacter *c = m_characters->current();
            if (!c)
                return;
            // An empty result means that there is no file to show, so nothing is opened.
            if (const QString written = m_controller.exports().QuickExport(content, c->name); !written.isEmpty())
                m_controller.prompter().openUrl(QUrl::fromLocalFile(written));
        });
    file->addSeparator();
    // acExitExecute has to run before close(), since close() leads straight to closeEvent, where
    // FormCloseQuery decides whether the window goes away or is minimised.
    QAction *exit = file->addAction(QStringLiteral("Close Application"), this, [this] {
        m_controller.acExitExecute();
        close();
    });
    exit->setShortcut(QKeySequence::Quit);

    QMenu *skills = menuBar()->addMenu(QStringLiteral("&Skills"));
    // The dock's own action is used because Qt keeps its check mark in step with the dock, also
    // when the user closes the dock by its title bar. setText replaces the text it took from the
    // dock's title.
    QAction *list = m_skillList->toggleViewAction();
    list->setText(QStringLiteral("Skill List"));
    skills->addAction(list);
    skills->addAction(QStringLiteral("Skill Properties"), this, [this] {
        m_skillProperties->show();
        m_skillProperties->raise();
    });
    skills->addAction(QStringLiteral("Skillpoint Charts"), this, &MainWindow::showSkillpointCharts);
    skills->addAction(QStringLiteral("ISK Graph"), this, &MainWindow::showWallet);
    skills->addAction(QStringLiteral("WhatIf? Graph"), this, &MainWindow::showWhatIfChart);
    skills->addAction(QStringLiteral("Skillpoint Table"), this, &MainWindow::showSkillpointTable);
    skills->addAction(QStringLiteral("Skills History"), this, &MainWindow::showSkillsHistory);

    QMenu *character = menuBar()->addMenu(QStringLiteral("&Character"));
    character->addAction(QStringLiteral("Refresh Character Info"), this, &MainWindow::refreshCurrentCharacter);
    character->addAction(QStringLiteral("Manage Your Schedule"), this, &MainWindow::showSchedule);
    character->addAction(QStringLiteral("Queue overview"), this, [this] {
        QueueOverviewWindow window(m_controller, this);
        window.exec();
    });
    character->addAction(QStringLiteral("Learning advice"), this, [this] {
        if (!m_characters->current()) {
            m_controller.prompter().info(QStringLiteral("please select a character first"));
            return;
        }
        m_characters->queue()->showLearningAdvice();
    });
    character->addAction(QStringLiteral("Stop Training"), this, [this] {
        TCharacter *c = m_characters->current();
        // The test for a character comes first, so the user is not asked for a confirmation when
        // there is nothing to stop.
        if (c && m_controller.ConfirmManualChange()) {
            c->StopTraining();
            m_characters->queue()->refresh();
            trainingTick();
        }
    });
    character->addAction(QStringLiteral("Export Character as XML"), this, [this] {
        TCharacter *c = m_characters->current();
        if (!c) {
            m_controller.prompter().info(QStringLiteral("please select a character first"));
            return;
        }
        // The export reports failure by throwing. It is caught here because an exception must not
        // travel on through Qt's event handling; the user sees its text instead.
        try {
            m_controller.prompter().openUrl(QUrl::fromLocalFile(CharacterDocuments(m_controller).ExportCharacterXML(*c)));
        } catch (const std::exception &e) {
            m_controller.prompter().error(QString::fromUtf8(e.what()));
        }
    });
    character->addAction(QStringLiteral("Signature Builder"), this,
                         [this] { OpenSignatureBuilder(m_controller, m_characters->current(), this); });
    character->addAction(QStringLiteral("Attribute Breakdown"), this, &MainWindow::showAttributeBreakdown);
    character->addAction(QStringLiteral("Clone.."), this, [this] {
        if (TCharacter *c = m_characters->current())
            CloneDialog(*c, this).exec();
    });
    character->addAction(QStringLiteral("Implants.."), this, [this] {
        if (TCharacter *c = m_characters->current()) {
            // The tick follows however the dialog was closed, so the displayed training data is
            // brought up to date with the implants.
            ImplantsDialog(*c, this).exec();
            trainingTick();
        }
    });
    character->addSeparator();
    character->addAction(QStringLiteral("Add a blank character"), this, [this] { AddBlankCharacter(m_controller, this); });

    QMenu *logs = menuBar()->addMenu(QStringLiteral("&Logs"));
    // Each row holds the menu text and the key that is used three times: for LogText, for the
    // action's object name (app becomes log_app) and in m_logActions.
    const struct {
        const char *title;
        const char *which;
    } logWindows[] = {{"Application Log..", "app"},
                      {"Connection Log..", "connection"},
                      {"Action Log..", "action"},
                      {"Exception Log..", "error"}};
    for (const auto &w : logWindows) {
        const QString title = QString::fromLatin1(w.title);
        const QString which = QString::fromLatin1(w.which);
        QAction *action = logs->addAction(title, this, [this, title, which] {
            QString caption = title;
            // Drops the two dots that mark a menu entry which opens a window: "Action Log.."
            // becomes "Action Log". The log text is fetched at this click, so the window shows the
            // log as it is now.
            caption.chop(2);
            (new TextWindow(caption, m_controller.LogText(which), this))->show();
        });
        action->setObjectName(QStringLiteral("log_") + which);
        m_logActions.insert(which, action);
    }
    QAction *graph = logs->addAction(QStringLiteral("Server Graph.."), this, [this] {
        const QList<TServerLogRecord> records = m_controller.serverLog().records();
        if (records.isEmpty()) {
            m_controller.prompter().info(QStringLiteral("no server data available"));
            return;
        }
        (new ServerGraphWindow(records, this))->show();
    });
    m_logActions.insert(QStringLiteral("server"), graph);
    logs->addAction(QStringLiteral("threads"), this, [this] {
        (new TextWindow(QStringLiteral("threads"), ThreadList().StatusText(), this))->show();
    });
    connect(&m_controller, &Controller::logCommandsEnabled, this,
            [this](bool connection, bool server, bool action, bool exception) {
                // value() returns null for a key it does not hold, so these strings must match the
                // keys inserted above; the exception flag belongs to the key "error". The
                // application log has no flag in this signal and is left as it is.
                m_logActions.value(QStringLiteral("server"))->setEnabled(server);
                m_logActions.value(QStringLiteral("connection"))->setEnabled(connection);
                m_logActions.value(QStringLiteral("action"))->setEnabled(action);
                m_logActions.value(QStringLiteral("error"))->setEnabled(exception);
            });

    m_debugMenu = menuBar()->addMenu(QStringLiteral("&Debug"));
    m_debugMenu->addAction(QStringLiteral("set source folder"), this, &MainWindow::setSourceFolder);
    m_debugMenu->addAction(QStringLiteral("parse XML"), this, [this] {
        // The message appears when there is a character and parsing returned false. Without a
        // character the command goes on quietly to the refresh.
        if (TCharacter *c = m_characters->current(); c && !c->DebugParseXML())
            m_controller.prompter().info(QStringLiteral("the character's XML could not be parsed"));
        m_characters->queue()->refresh();
    });
    m_debugMenu->addAction(QStringLiteral("schedule listing"), this, [this] {
        (new TextWindow(QStringLiteral("schedule listing"), AgendaDiagnostic(m_controller.schedule().list()), this))
            ->show();
    });
    m_debugMenu->addAction(QStringLiteral("test a skill pop-up"), this, [this] {
        const TCharacter *c = m_characters->current();
        // Hands over a name and a lookup function in place of the pointer, so the character can be
        // found again when it is needed and no stale pointer has to be kept meanwhile. With
        // nothing selected the name is empty.
        m_controller.notifications().TestSkillPopupLater(c ? c->name : QString(),
                                                         [this](const QString &name) -> const TCharacter * {
                                                             return m_controller.FindCharacter(name);
                                                         });
    });
    m_debugMenu->addAction(QStringLiteral("reload scripts.bfs"), this, [this] {
        const QString problem = m_controller.ReloadScripts();
        if (!problem.isEmpty())
            m_controller.prompter().info(problem);
    });
    // Hidden by way of its menu action, which is what the menu bar displays. The debugMenuShown
    // handler switches the same action.
    m_debugMenu->menuAction()->setVisible(false);

    m_siblingMenu = menuBar()->addMenu(QStringLiteral("Northgale"));
    rebuildSiblingMenu();

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Export Incident"), this, &MainWindow::exportIncident);
    QAction *contents = help->addAction(QStringLiteral("Help"), this, [this] {
        if (!m_controller.ShowHelp())
            m_controller.prompter().info(QStringLiteral("no help viewer for %1 is available").arg(m_controller.cfg().HelpFile));
    });
    contents->setShortcut(QKeySequence::HelpContents);
    help->addAction(QStringLiteral("Check for Updates"), this, [this] { m_controller.updateChecks().VersionCheck(false); });
    help->addAction(QStringLiteral("Get Tranquility Message of the Day "), this,
                    [this] { m_controller.updateChecks().RequestMotd(); });
    help->addAction(QStringLiteral("About.."), this, &MainWindow::showAbout);
}

// Builds the entries anew from the controller's list. clear() also deletes the old actions, since
// the menu owns them, so repeated calls pile up neither entries nor connections. Each action keeps
// its own copy of the name.
void MainWindow::rebuildSiblingMenu()
{
    m_siblingMenu->clear();
    const QStringList names = m_controller.SiblingMenuEntries();
    for (const QString &name : names)
        m_siblingMenu->addAction(name, this, [this, name] { m_controller.LaunchSibling(name); });
}

void MainWindow::buildStatusBar()
{
    // Panels are appended in index order, because statusPanelText and kIskPanel address them by
    // position. The last one gets a minimum of 200 instead of 70 and the stretch factor 1, so it
    // takes the spare width for status messages.
    for (int i = 0; i < kStatusPanels; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        label->setMinimumWidth(i + 1 < kStatusPanels ? 70 : 200);
        if (i + 1 < kStatusPanels)
            statusBar()->addWidget(label);
        else
            statusBar()->addWidget(label, 1);
        m_panels << label;
    }
    m_motd = new QLabel(QStringLiteral("no MOTD data available"), this);
    m_motd->setObjectName(QStringLiteral("motdPanel"));
    m_motd->setTextFormat(Qt::PlainText);
    // Hidden until panelShown reports TSettingsPanel::Motd; the text is kept up to date meanwhile.
    m_motd->setVisible(false);
    statusBar()->addPermanentWidget(m_motd);
}

// Places the window before it is shown, from the stored settings. A layout marked as centred is
// sized and put in the middle of the screen; otherwise the four stored numbers are used as they
// are.
void MainWindow::applyStoredGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    TLayoutSettings stored;
    // Without a primary screen 1920 x 1080 stands in for the screen size.
    stored.LoadLayout(m_controller.cfg().settings(), screen ? screen->size() : QSize(1920, 1080));
    if (stored.centred) {
        // First start: kFirstSize where the screen has room for it (1280 x 800 up), so the queue's columns
        // show in full; the stored default on smaller screens.
        QSize size(stored.width, stored.height);
        // boundedTo takes the smaller value of each dimension, so the result equals kFirstSize
        // when both width and height fit; a screen that is wide enough but too low fails.
        // expandedTo then takes the larger values, so a bigger stored size is not cut down.
        if (screen && kFirstSize.boundedTo(screen->availableGeometry().size()) == kFirstSize)
            size = size.expandedTo(kFirstSize);
        resize(size);
        // Must follow resize(), since rect() has to have the final size. Example: a 1280 x 800
        // window in a free area of 1920 x 1040 at the origin has the centres (639, 399) and (959,
        // 519), so it moves to (320, 120).
        if (screen)
            move(screen->availableGeometry().center() - rect().center());
    } else {
        setGeometry(stored.left, stored.top, stored.width, stored.height);
    }
}

// Shows the window and then applies the stored state. Just windowstate is used from the settings
// loaded here; position and size are the business of applyStoredGeometry.
void MainWindow::showAsStored()
{
    show();
    TLayoutSettings stored;
    stored.LoadLayout(m_controller.cfg().settings(), size());
    if (stored.windowstate == TWindowState::Maximized)
        showMaximized();
    else
        showNormal();
}

void MainWindow::bringToFront()
{
    // showNormal also undoes a maximised state, so it is kept for a window that is minimised or
    // hidden; a visible maximised one is merely raised. raise() changes the stacking and
    // activateWindow() asks for the keyboard focus.
    if (isMinimized() || isHidden())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::showSkillpointTable()
{
    (new TextWindow(QStringLiteral("skillpoint table"), SkillpointTableText(), this))->show();
}

void MainWindow::showSkillsHistory()
{
    (new TextWindow(QStringLiteral("Skill version history"), SkillsHistoryText(m_controller.skills()), this))->show();
}

void MainWindow::exportBaseSkills()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("export base skills"), QString(),
                                                      QStringLiteral("XML files (*.xml);;All files (*)"));
    if (path.isEmpty())
        return;
    // ExportBaseSkills returns its error as text, and an empty text means success. The file is
    // opened after a success only.
    const QString error = m_controller.ExportBaseSkills(path);
    if (!error.isEmpty()) {
        m_controller.prompter().error(error);
        return;
    }
    m_controller.prompter().openUrl(QUrl::fromLocalFile(path));
}

void MainWindow::showSettings()
{
    SettingsDialog dialog(m_controller.cfg(), m_controller.accounts(), this, &m_controller.notifications(),
                          &m_controller.exports(), &m_controller);
    // On Cancel the controller is not told, so nothing is reloaded from here. On OK it also learns
    // whether a new account was set up in the dialog.
    if (dialog.exec() == QDialog::Accepted)
        m_controller.SettingsDialogClosed(dialog.newAccountConfigured());
}

void MainWindow::runNewAccountWizard()
{
    if (!m_controller.accounts())
        return;
    // The wizard gets an empty function when there is no demo site, which it can test for. Both
    // arms name std::function, because a lambda and an empty function have no common type to
    // choose otherwise.
    NewAccountWizard wizard(m_controller.cfg(), *m_controller.accounts(), this,
                            DemoSite::Available() ? std::function<QString()>([this] { return m_controller.UseDemoSite(); })
                                                  : std::function<QString()>());
    if (wizard.exec() == QDialog::Accepted)
        m_controller.SettingsDialogClosed(true);
}

void MainWindow::refreshCurrentCharacter()
{
    TCharacter *c = m_characters->current();
    if (!c)
        return;
    m_controller.PauseTrainingTick(true); // the character is rebuilt under the tick
    c->RefreshCharacterInfo();
    m_controller.PauseTrainingTick(false);
    // The same character stays selected, so the views are updated by hand here and do not rely on
    // a change of selection. This comes after the tick is resumed and the new data is in place.
    m_characters->queue()->refresh();
    m_characters->information()->ShowCharacter(c);
    trainingTick();
}

void MainWindow::showSchedule()
{
    ScheduleWindow window(m_controller, this);
    window.exec();
}

// Answers a click on a planner bar. The character is selected before the skill is shown, so the
// rest of the window already matches it. A null or unlisted character leaves the selection alone,
// and the skill is shown all the same.
void MainWindow::showPlannedSkill(TCharacter *character, const QString &skill)
{
    if (character && character != m_characters->current()) {
        // The position in the controller's list is used as the row of the list widget, so both
        // must keep the same order.
        const qsizetype row = m_controller.characterList().indexOf(character);
        if (row >= 0)
            m_characters->list()->setCurrentRow(int(row));
    }
    m_skillTree->showSkill(skill);
}

void MainWindow::showBooks(TCharacter *character)
{
    // Cleared before the null test, so that losing the selection leaves an empty list and not the
    // former character's books.
    m_books->clear();
    if (!character)
        return;
    for (qsizetype i = 0; i < character->books.count(); ++i)
        m_books->addItem(character->books.nameAt(i));
}

void MainWindow::charactersReloaded()
{
    m_characters->reload();
    // The total needs the accounts, which may be null; the panel then keeps its text. at()
    // requires that buildStatusBar has already made the panel.
    if (m_controller.accounts())
        m_panels.at(kIskPanel)->setText(FormatIskTotal(m_controller.accounts()->TotalBalance()));
}

// Updates the running training in the character panel and the property window. Nothing is drawn
// while the window is minimised, by the controller's flag or by Qt's own state. m_skillProperties
// is used without a test, so buildSkillWindows must have run before the first tick.
void MainWindow::trainingTick()
{
    if (m_controller.state().isMinimized || isMinimized())
        return;
    m_characters->tick();
    m_skillProperties->RefreshTraining();
}

// Creates the skill list as a dock, hidden at first, and the property window, and connects both to
// the selection and the queue. Both are made once and stay, which lets other methods use the
// pointers directly.
void MainWindow::buildSkillWindows()
{
    m_skillList = new SkillListWindow(m_controller, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_skillList);
    m_skillList->hide();
    m_skillProperties = new SkillPropertyWindow(m_controller, this);
    connect(m_characters, &CharacterPanel::currentChanged, m_skillList, &SkillListWindow::setCharacter);
    connect(m_skillList, &SkillListWindow::addToQueue, m_characters->queue(), &QueuePanel::addSkill);
    connect(m_skillList, &SkillListWindow::skillSelected, this, [this](TCharacter *c, const QString &skill) {
        m_skillProperties->showSkill(c, skill);
        m_skillProperties->show();
    });
    // While the property window is open it follows the skill tree's and the queue's selection.
    const auto follow = [this](const QString &skill) {
        if (m_skillProperties->isVisible())
            m_skillProperties->showSkill(m_characters->current(), skill);
    };
    connect(m_skillTree, &SkillTreePanel::skillSelected, this, follow);
    connect(m_characters->queue(), &QueuePanel::skillSelected, this, follow);
    // Shared by both windows' characterEdited signals. The lambdas are copied into the
    // connections, as these locals end with the method.
    const auto edited = [this] {
        m_characters->queue()->refresh();
        trainingTick();
    };
    connect(m_skillList, &SkillListWindow::characterEdited, this, edited);
    connect(m_skillProperties, &SkillPropertyWindow::characterEdited, this, [this, edited] {
        edited();
        // A hidden list is not refilled here, which saves the work while nobody can see it.
        if (m_skillList->isVisible())
            m_skillList->fill();
    });
    connect(m_characters->information(), &CharacterPropertyView::chartRequested, this, [this](const QString &which) {
        // Compares with the literal chart name; any other text opens the skillpoint charts.
        if (which == u"ISK Graph")
            showWallet();
        else
            showSkillpointCharts();
    });
}

// Creates the window at the first call and reuses it afterwards. The character is set on each
// call, because nothing here connects the chart to a change of selection. raise() is needed since
// show() does not bring an already visible window forward.
void MainWindow::showSkillpointCharts()
{
    if (!m_spCharts)
        m_spCharts = new SkillpointChartWindow(this);
    m_spCharts->setCharacter(m_characters->current());
    m_spCharts->show();
    m_spCharts->raise();
}

void MainWindow::showWallet()
{
    if (!m_wallet)
        m_wallet = new WalletWindow(m_controller, this);
    m_wallet->open(m_characters->current());
    m_wallet->show();
    m_wallet->raise();
}

void MainWindow::showWhatIfChart()
{
    if (!m_whatIf)
        m_whatIf = new WhatIfChartWindow(this);
    // The first skill selected in the skill list wins, even if that list is hidden. Next comes the
    // skill in training, and with neither the name stays empty.
    QString skill;
    if (const QStringList selected = m_skillList->selectedSkills(); !selected.isEmpty())
        skill = selected.first();
    else if (TCharacter *c = m_characters->current(); c && c->trainingSkill)
        skill = c->trainingSkill->BaseName();
    m_whatIf->setSkill(m_characters->current(), skill);
    m_whatIf->show();
    m_whatIf->raise();
}

void MainWindow::showAttributeBreakdown()
{
    const TCharacter *c = m_characters->current();
    if (!c)
        return;
    QStringList lines;
    const struct {
        const char *name;
        TAttribute code;
    } attributes[] = {{"intelligence", kIntelligence}, {"perception", kPerception}, {"charisma", kCharisma},
                      {"willpower", kWillpower},       {"memory", kMemory}};
    // Worked out once, as the bonuses are the same for all five attributes.
    const TAttributes bonuses = c->skills.LearningSkillBonuses();
    for (const auto &a : attributes) {
        lines << AttributeBreakdownLines(QString::fromLatin1(a.name), c->baseAttributes, bonuses, c->implants,
                                         c->LearningLevel());
        // An empty entry becomes a blank line after each attribute's block when the lines are
        // joined.
        lines << QString();
    }
    (new TextWindow(QStringLiteral("Attribute Breakdown"), lines.join(QLatin1Char('\n')), this))->show();
}

void MainWindow::exportIncident()
{
    // Declared outside the try block because the path is needed after it; on failure the method
    // returns before the message box is built.
    QString archive;
    try {
        archive = m_controller.ExportIncidentArchive();
    } catch (const std::exception &e) {
        m_controller.prompter().error(QString::fromUtf8(e.what()));
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Export Incident"),
                    IncidentMessage(QString::fromLatin1(Controller::kSupportAddress)), QMessageBox::Ok, this);
    // The link leads to the folder, not the archive: for /data/out/report.zip absolutePath() gives
    // /data/out. Both texts go into one arg() call, which fills the markers in a single pass, so a
    // percent sign in the path cannot be taken for a marker.
    box.setInformativeText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(QUrl::fromLocalFile(QFileInfo(archive).absolutePath()).toString(),
                                    QString::fromLatin1(kIncidentFolderLink)));
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.exec();
}

// Writes the current sizes into the controller's layout when it announces that the layout is being
// saved. The panels store their own parts first; this method adds the planner height and the
// window itself.
void MainWindow::storeLayout()
{
    TLayoutSettings &layout = m_controller.layout();
    m_characters->information()->storeLayout();
    m_ships->storeLayout();
    // A hidden planner has no useful height, so the earlier value is kept for the time it is shown
    // again.
    if (m_planner->isVisible() && m_plannerSplitter->sizes().size() == 2)
        layout.planner = std::max(1, m_plannerSplitter->sizes().at(1));
    layout.windowstate = isMaximized() ? TWindowState::Maximized : TWindowState::Normal;
    // A maximised window leaves the four numbers untouched, so the size to return to is not
    // replaced by that of the screen. normalGeometry() also gives the proper rectangle for a
    // minimised window. Like setGeometry, it leaves out the frame, so the window does not creep
    // from one start to the next.
    if (!isMaximized()) {
        const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
        layout.left = g.left();
        layout.top = g.top();
        layout.width = g.width();
        layout.height = g.height();
    }
}

void MainWindow::showAbout()
{
    // Made with new because show() returns at once and the window must outlive this call. The
    // modality blocks the rest of the application even so. It is centred on the main window before
    // it is shown, so it does not jump.
    auto *about = new SplashScreen(SplashScreen::Mode::About, m_controller.skills().version, this);
    about->setWindowModality(Qt::ApplicationModal);
    about->move(geometry().center() - about->rect().center());
    about->show();
}

void MainWindow::setSourceFolder()
{
    // The user picks a settings.dat file, and it is that file's path which is handed on, not the
    // folder's. An empty path means the dialog was cancelled.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("set source folder"),
                                                      m_controller.cfg().AppDir + QStringLiteral("settings.dat"),
                                                      QStringLiteral("settings (*.dat)"));
    if (!path.isEmpty())
        m_controller.SetSourceFolder(path);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        if (isMinimized())
            m_tray->windowMinimised();
        else if (m_controller.state().isMinimized)
            m_tray->windowRestored();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A refusal turns closing into minimising, which in turn reaches the tray through changeEvent.
    // ShutDown runs once the close is certain, so a refused close leaves the controller working.
    if (!m_controller.FormCloseQuery()) {
        event->ignore();
        showMinimized();
        return;
    }
    m_controller.ShutDown();
    event->accept();
}
