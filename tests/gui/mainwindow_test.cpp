/*
 * Builds the main window on a real controller in a temporary folder and checks its skill tree,
 * menus, stored geometry, character and queue panels, tray state and closing, along with the
 * splash screen. Fixture fills the folder and only then names it to the controller; tests that
 * need data make the window next and call FormCreate() and Initialize() after it. Selections in
 * the queue and the skill tree feed one shared property window, so the order of selections in that
 * test matters.
 */
#include "controller.h"
#include "characterpanel.h"
#include "mainwindow.h"
#include "queuepanel.h"
#include "recordingprompter.h"
#include "skillpropertywindow.h"
#include "skilltreepanel.h"
#include "splashscreen.h"
#include "textwindow.h"
#include "traycontroller.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {
// Small enough to count by hand: two categories, with two skills and one. It has no prerequisites,
// so the queue test swaps in the full file.
const char kSkills[] = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<skillTree><version><version>12</version></version>
<skillCategory><skillCategoryName>Gunnery</skillCategoryName>
<skill><skillName>Gunnery</skillName><typeID>3300</typeID><rank>1</rank></skill>
<skill><skillName>Motion Prediction</skillName><typeID>3310</typeID><rank>2</rank></skill>
</skillCategory>
<skillCategory><skillCategoryName>Navigation</skillCategoryName>
<skill><skillName>Navigation</skillName><typeID>3449</typeID><rank>1</rank></skill>
</skillCategory></skillTree>
)";
} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order matters: the controller is built from the prompter, and members are destroyed
        // in reverse, so the controller goes first and the folder last.
        QTemporaryDir dir;
        RecordingPrompter prompter;
        Controller controller{prompter};
        explicit Fixture(const QByteArray &settings = {})
        {
            QDir(dir.path()).mkpath(QStringLiteral("data"));
            QFile f(dir.filePath(QStringLiteral("data/skills.xml")));
            f.open(QIODevice::WriteOnly);
            f.write(kSkills);
            // Closing flushes the buffered text, so the file is complete before the controller is
            // given the folder.
            f.close();
            for (const char *name : {"messages.bfs", "scripts.bfs"})
                QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
            for (const char *name : {"ships.pak", "master.pak", "market.txt"})
                QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name),
                            dir.filePath(QStringLiteral("data/") + QLatin1String(name)));
            // With no settings passed there is no settings.dat at all, which is how the default
            // window size is tested.
            if (!settings.isEmpty()) {
                QFile s(dir.filePath(QStringLiteral("settings.dat")));
                s.open(QIODevice::WriteOnly);
                s.write(settings);
            }
            controller.SetApplicationFolder(dir.path());
        }
    };

private Q_SLOTS:
    void skillTree_showsCategoriesThenSkills()
    {
        Fixture f;
        MainWindow w(f.controller);
        f.controller.FormCreate();
        f.controller.Initialize();
        QTreeWidget *tree = w.skillTree()->tree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Gunnery"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("Navigation"));
        QVERIFY(f.prompter.messages.filter(QStringLiteral("critical")).isEmpty());
        for (int i = 0; i < MainWindow::kStatusPanels; ++i)
            QVERIFY(w.statusPanel(i));
    }

    void menus_holdTheCommands()
    {
        Fixture f;
        MainWindow w(f.controller);
        QStringList texts;
        // Goes one level deep: a submenu would add its title here but not its entries.
        for (QAction *menu : w.menuBar()->actions())
            for (QAction *a : menu->menu()->actions())
                texts << a->text();
        for (const char *expected : {"Save", "export BaseSkills as XML", "Close Application", "Skillpoint Table",
                                     "Skills History", "About..", "Hullwise", "Starchart", "set source folder"})
            QVERIFY2(texts.contains(QString::fromLatin1(expected)), expected);
    }

    void geometry_followsTheLayoutSection()
    {
        {
            Fixture f;
            MainWindow w(f.controller);
            w.applyStoredGeometry();
            QCOMPARE(w.size(), QSize(800, 600));
        }
        {
            // Compares position as well as size; the case above has no layout section and falls
            // back to 800 by 600.
            Fixture f("[layout]\nleft=10\ntop=20\nwidth=640\nheight=480\n");
            MainWindow w(f.controller);
            w.applyStoredGeometry();
            QCOMPARE(w.geometry(), QRect(10, 20, 640, 480));
        }
    }

    void splash_labelsForStartAndAbout()
    {
        SplashScreen start(SplashScreen::Mode::StartUp, -1);
        QCOMPARE(start.labelText(), QStringLiteral("v0.0.16.9 (beta)"));
        QCOMPARE(start.height(), 220);
        // The version passed in, 12, must turn up in the About label, while the start-up label
        // ends at the program version.
        SplashScreen about(SplashScreen::Mode::About, 12);
        QCOMPARE(about.labelText(), QStringLiteral("Skillwright v0.0.16.9 (beta) - skills.xml v12 "));
        QCOMPARE(about.height(), 310);
        QVERIFY(about.findChild<QWidget *>(QStringLiteral("closeButton")));
        QCOMPARE(SplashScreen::credits().size(), 18);
    }

    void characters_listedWithTheirQueue()
    {
        // The queue section holds Motion Prediction alone; the Gunnery row expected below is added
        // as its prerequisite.
        Fixture f("[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n"
                  "[skillqueue.Tor Vorn]\n0#Motion Prediction=0-3\n");
        QDir(f.dir.path()).mkpath(QStringLiteral("XML"));
        QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/vorn.xml"), f.dir.filePath(QStringLiteral("XML/90000002.xml")));
        QFile realSkills(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml")); // the queue needs real prerequisites
        // QFile::copy() refuses to overwrite, so the small file has to go first. The swap is done
        // before FormCreate() and Initialize().
        QFile::remove(f.dir.filePath(QStringLiteral("data/skills.xml")));
        QVERIFY(realSkills.copy(f.dir.filePath(QStringLiteral("data/skills.xml"))));
        MainWindow w(f.controller);
        f.controller.FormCreate();
        f.controller.Initialize();
        CharacterPanel *panel = w.characters();
        QCOMPARE(panel->list()->count(), 1);
        QCOMPARE(panel->list()->item(0)->text(), QStringLiteral("Tor Vorn"));
        QVERIFY(panel->summaryText().contains(QStringLiteral("Tor Vorn")));
        QTreeWidget *queue = panel->queue()->tree();
        QCOMPARE(queue->topLevelItemCount(), 2); // the prerequisite comes first
        QCOMPARE(queue->topLevelItem(0)->text(0), QStringLiteral("Gunnery"));
        QCOMPARE(queue->topLevelItem(1)->text(0), QStringLiteral("Motion Prediction"));
        // The last column is left out. sizeHintForColumn() is protected in QTreeView but public in
        // QAbstractItemView, hence the cast; the call is virtual and still measures the tree.
        for (int c = 0; c < queue->columnCount() - 1; ++c) // nothing cut to "Mot…"
            QVERIFY2(queue->header()->sectionSize(c) >= static_cast<QAbstractItemView *>(queue)->sizeHintForColumn(c), qPrintable(QString::number(c)));

        // Name and level are given in one string, with the level as a Roman numeral, and the level
        // ends up in a column of its own in a new last row.
        panel->queue()->addSkill(QStringLiteral("Navigation II"));
        QCOMPARE(queue->topLevelItemCount(), 3);
        QCOMPARE(queue->topLevelItem(2)->text(1), QStringLiteral("II"));

        // The open property window follows the queue's and the skill tree's selection; a closed one
        // stays closed.
        queue->setCurrentItem(queue->topLevelItem(1));
        QVERIFY(!w.skillProperties()->isVisible());
        w.skillProperties()->show();
        // Row 2 is the Navigation II just added; the window shows the skill's name without the
        // level.
        queue->setCurrentItem(queue->topLevelItem(2));
        QCOMPARE(w.skillProperties()->rowValue(QStringLiteral("name")), QStringLiteral("Navigation"));
        QTreeWidget *tree = w.skillTree()->tree();
        // Skills are children of their categories, and findItems() looks at top-level items only
        // unless told to recurse.
        const QList<QTreeWidgetItem *> found = tree->findItems(QStringLiteral("Motion Prediction"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        tree->setCurrentItem(found.first());
        QCOMPARE(w.skillProperties()->rowValue(QStringLiteral("name")), QStringLiteral("Motion Prediction"));
        w.skillProperties()->hide();
        QVERIFY(w.statusPanel(MainWindow::kIskPanel)->text().contains(QStringLiteral("250,000")));

        // Nobody of the account trains: the training tray icon is red; minimising goes to the tray.
        QVERIFY(!w.tray()->trainingIconGreen());
        w.show();
        w.showMinimized();
        // The window state changes through events, so the flag is polled rather than read once.
        QTRY_VERIFY(f.controller.state().isMinimized);
        QVERIFY(f.controller.state().inTrayIcon);
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("manual"));
    }

    void closeButton_minimisesWhenConfigured()
    {
        Fixture f("[application]\nminimizeOnClose=1\n");
        MainWindow w(f.controller);
        f.controller.FormCreate();
        f.controller.Initialize();
        w.show();
        // close() returns false when the close event is refused, so the window stays in use and no
        // shutdown has run. After acExitExecute() the same call must go through, despite the
        // setting.
        QVERIFY(!w.close());
        QVERIFY(!f.controller.state().shutDownDone);
        f.controller.acExitExecute();
        QVERIFY(w.close());
        QVERIFY(f.controller.state().shutDownDone);
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
