/*
 * Exercises the skill list, the skill property window and the two chart windows on one character
 * with known data. The Fixture feeds stored column settings and skillpoint samples into the base
 * window setup, and each test then drives a window through its own methods and reads the resulting
 * tables, titles and chart series. Column choices also make the way back into the settings, so
 * both loading and storing are covered.
 */
#include "characterpanel.h"
#include "chartwindows.h"
#include "controller.h"
#include "mainwindow.h"
#include "model/character.h"
#include "vornwindow.h"
#include "skilllistwindow.h"
#include "skillpropertywindow.h"
#include "storage/inifile.h"
#include "util/datetime.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {
// Tor Vorn of the sheet fixtures with the shipped skills on a pinned clock, and column settings with
// an unknown column and a bad width.
struct Fixture : VornWindow {
    // Settings and samples go in through the base constructor, because this body runs only once
    // the base is complete. A column entry reads name=shown#width.
    Fixture()
        : VornWindow("[SkillListColumns]\nskill name=1#150\nbogus=1#x\nrank=1#40\n", [](const QDir &folder) {
            // Each line is timestamp=value, and the two samples lie one day apart.
            QFile sp(folder.filePath(QStringLiteral("XML/Tor Vorn.sp")));
            if (sp.open(QIODevice::WriteOnly))
                sp.write("20080301120000=10000\r\n20080302120000=12000\r\n");
        })
    {
        prompter.answer = true;
    }
};
} // namespace

class SkillWindowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void skillList_fillsSortsAndStoresItsColumns()
    {
        Fixture f;
        SkillListWindow *list = f.window->skillList();
        list->setCharacter(f.vorn());
        list->show();
        list->fill();
        QTableWidget *table = list->table();
        QCOMPARE(table->columnCount(), 7);   // the three stored, then the shown defaults missing from them
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("bogus"));
        QVERIFY(table->rowCount() > 0);
        QCOMPARE(list->windowTitle(), QStringLiteral("Tor Vorn's skills"));
        // Remembered as the baseline: showing all skills must give more rows than this.
        const int trained = table->rowCount();

        list->setAllSkills(true);
        QVERIFY(table->rowCount() > trained);
        QCOMPARE(list->windowTitle(), QStringLiteral("Tor Vorn's skills (showing all skills)"));
        // Untrained rows in navy, alternating backgrounds.
        bool navy = false;
        // Stops at the first navy cell, so one untrained row is enough.
        for (int r = 0; r < table->rowCount() && !navy; ++r)
            navy = table->item(r, 0)->foreground().color() == QColor(0, 0, 0x80);
        QVERIFY(navy);
        QVERIFY(table->alternatingRowColors());
        // Alternation switched on would still be invisible if both palette colours were equal.
        QVERIFY(table->palette().color(QPalette::Base) != table->palette().color(QPalette::AlternateBase));

        // Sorting twice by the same column turns the order round, so the highest rank comes first.
        // Only the two end rows are compared. Rank is column 2, being third in the stored
        // settings.
        list->sortBy(QStringLiteral("rank"));
        list->sortBy(QStringLiteral("rank"));
        QVERIFY(table->item(0, 2)->text().toInt() >= table->item(table->rowCount() - 1, 2)->text().toInt());

        // The order of the names is also the order of the columns, so rank moves from column 2 to
        // 0.
        list->chooseColumns({QStringLiteral("rank"), QStringLiteral("skill name")});
        QCOMPARE(table->columnCount(), 2);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("rank"));
        list->storeColumns();
        const QStringList stored = f.controller.cfg().settings().ReadSectionValues(QStringLiteral("SkillListColumns"));
        // Cutting at the first '#' drops the width, which this check leaves open.
        QCOMPARE(stored.value(0).section(u'#', 0, 0), QStringLiteral("rank=1"));
        // Columns not chosen stay in the settings with flag 0, so their width survives being
        // hidden.
        QVERIFY(stored.contains(QStringLiteral("level=0#50")));

        const QString file = f.dir.filePath(QStringLiteral("Tor Vorn.xls"));
        QVERIFY(list->saveTabSeparated(file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The file is opened without text mode, so the carriage return stays visible. The header
        // follows the chosen columns and their order.
        QCOMPARE(saved.readLine(), QByteArray("rank\tskill name\r\n"));
    }

    void skillProperties_showRowsGridAndAdvice()
    {
        Fixture f;
        SkillPropertyWindow *w = f.window->skillProperties();
        w->showSkill(f.vorn(), QStringLiteral("Drone Navigation"));
        QCOMPARE(w->rowValue(QStringLiteral("name")), QStringLiteral("Drone Navigation"));
        QCOMPARE(w->rowValue(QStringLiteral("level")), QStringLiteral("not trained"));
        QCOMPARE(w->rowValue(QStringLiteral("skillbook")), QStringLiteral("no"));
        QCOMPARE(w->grid()->rowCount(), 13);
        QCOMPARE(w->grid()->item(0, 0)->text(), QStringLiteral(" 0->1"));
        QCOMPARE(w->advice()->item(0)->text(), QStringLiteral("(select a cell)"));
        // Emitted directly in place of a mouse click. The advice must replace the "(select a
        // cell)" hint and not be appended to it, hence the count of 1.
        Q_EMIT w->grid()->cellClicked(3, 1);
        QCOMPARE(w->advice()->count(), 1);
        QVERIFY(w->advice()->item(0)->text().contains(QStringLiteral(" to level ")));

        // The rows below expect a trained skill, so a sheet without it fails here with a clear
        // cause.
        QVERIFY(f.vorn()->skills.FindSkill(QStringLiteral("Spaceship Command")));
        w->showSkill(f.vorn(), QStringLiteral("Spaceship Command"));
        QVERIFY(w->rowValue(QStringLiteral("skillpoints")).contains(u'/'));
        // This skill sits at the root of the tree: it requires nothing itself, but others build on
        // it.
        QVERIFY(w->requirements()->topLevelItemCount() == 0);
        QVERIFY(w->dependents()->topLevelItemCount() > 0);
        w->RefreshTraining();   // not the training skill: nothing to do, nothing to break
    }

    void charts_drawTheCoreData()
    {
        Fixture f;
        SkillpointChartWindow sp;
        sp.setCharacter(f.vorn());
        QVERIFY(sp.view()->chart());
        QVERIFY(sp.view()->chart()->title().startsWith(QStringLiteral("number of skillpoints per category for Tor Vorn")));
        // Changing the form rebuilds the title and the series, so the chart is asked for again
        // from view() for each check.
        sp.form()->setCurrentText(QStringLiteral("line"));
        QVERIFY(sp.view()->chart()->title().startsWith(QStringLiteral("skillpoint growth for Tor Vorn")));
        QVERIFY(!sp.value()->isEnabled());
        QCOMPARE(sp.view()->chart()->series().size(), 1);

        WalletWindow wallet(f.controller);
        wallet.open(f.vorn());
        QCOMPARE(wallet.characters()->count(), 1);
        QCOMPARE(wallet.characters()->item(0)->checkState(), Qt::Checked);
        QCOMPARE(wallet.totalLine()->text(), QStringLiteral("total: 250,000 isk"));
        QCOMPARE(wallet.view()->chart()->series().size(), 2);   // the character and the total
        // Removing the total leaves the character's own series, so two become one.
        wallet.drawTotal()->setChecked(false);
        QCOMPARE(wallet.view()->chart()->series().size(), 1);
    }
};

QTEST_MAIN(SkillWindowsTest)
#include "skillwindows_test.moc"
