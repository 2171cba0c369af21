/*
 * Drives the ship browser and the corporation link windows through their widgets and compares what
 * they show with the character, queue and layout data behind them. Each test builds its own
 * Fixture and reaches the widgets through it: select() picks the character, find() fetches a tree
 * item by caption and column() flattens a list for comparison. Clicks on tree items are sent by
 * emitting the signal, so nothing depends on screen positions. The last test follows one link from
 * stored data into a window, back into the character and on to the settings page.
 */
#include "characterpanel.h"
#include "controller.h"
#include "corpmanagerwindow.h"
#include "mainwindow.h"
#include "model/character.h"
#include "vornwindow.h"
#include "queuepanel.h"
#include "settings/corpmanagerpage.h"
#include "settings/secretedit.h"
#include "shipbrowser.h"
#include "storage/secure.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Tor Vorn (Caldari Frigate, Spaceship Command) with the shipped skills and ships.
struct Fixture : VornWindow {
    Fixture() { prompter.opens = true; }
    ShipBrowser *ships() const { return window->ships(); }
    void select(int row) const
    {
        // Clearing the row first makes the second call a real change even when that row is already
        // current, because QListWidget signals only changes. With row -1 the second call does
        // nothing more.
        window->characters()->list()->setCurrentRow(-1);
        window->characters()->list()->setCurrentRow(row);
    }

    QTreeWidgetItem *find(const QString &caption) const
    {
        // MatchRecursive is needed because ships sit below group items, and findItems otherwise
        // looks at the top level only. The caption must match in full. No match gives null, which
        // the tests use to show that a ship is hidden.
        const auto items = ships()->tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    QStringList column(QTreeWidget *list, int c) const
    {
        // Only top-level rows are read, so children would be left out. A list without rows gives
        // an empty result.
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
};
} // namespace

class ShipBrowserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tree_followsTogglesAndCharacter()
    {
        Fixture f;
        // Checked before anything else, so that a failed start shows up as such and not as a
        // puzzling tree mismatch further down.
        QVERIFY(f.prompter.messages.filter(QStringLiteral("critical")).isEmpty());
        QTreeWidget *tree = f.ships()->tree();
        f.select(-1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("no character selected (showing all)"));
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QVERIFY(f.find(QStringLiteral("Rifter")));
        f.select(0);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Ships Tor Vorn can fly"));
        QVERIFY(f.find(QStringLiteral("Bantam")));
        // The Rifter is the counterexample: it needs Minmatar Frigate, a skill this character
        // lacks, so it must vanish until all ships are shown.
        QVERIFY(!f.find(QStringLiteral("Rifter")));
        f.ships()->showAllButton()->click();
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("All Ships"));
        QVERIFY(f.find(QStringLiteral("Rifter")));
        f.ships()->raceGroupsButton()->click();
        // Looked up after the click, since the toggle changes which parent the ship hangs under.
        QTreeWidgetItem *rifter = f.find(QStringLiteral("Rifter"));
        QCOMPARE(rifter->parent()->text(0), QStringLiteral("Minmatar"));
        QVERIFY(rifter->parent()->font(0).bold());
        QVERIFY(!rifter->icon(0).isNull());
    }

    void showShip_fillsRowsColoursAndTrainingTime()
    {
        Fixture f;
        f.select(0);
        // Without this the Rifter would not be in the tree, as Tor Vorn cannot fly it.
        f.ships()->showAllButton()->click();
        QTreeWidgetItem *item = f.find(QStringLiteral("Rifter"));
        QVERIFY(item);
        Q_EMIT f.ships()->tree()->itemClicked(item, 0);
        QCOMPARE(f.ships()->nameLabel()->text(), QStringLiteral("Rifter"));
        const QStringList properties = f.column(f.ships()->properties(), 0);
        // Only the first four rows are pinned, so further properties may follow them.
        QCOMPARE(properties.mid(0, 4), (QStringList{"Race", "High slots", "Medium slots", "Low slots"}));
        QCOMPARE(f.column(f.ships()->requiredSkills(), 0), QStringList{QStringLiteral("Minmatar Frigate")});
        // Column 1 carries the verdict as a colour: red for a requirement not met here, dark green
        // for the Bantam's met one below.
        QCOMPARE(f.ships()->requiredSkills()->topLevelItem(0)->foreground(1).color(), QColor(255, 0, 0));
        QVERIFY(f.ships()->trainingLabel()->text().startsWith(QStringLiteral("training time to fly: ")));
        QVERIFY(f.ships()->pages()->isTabVisible(1));

        Q_EMIT f.ships()->tree()->itemClicked(f.find(QStringLiteral("Bantam")), 0);
        QCOMPARE(f.ships()->requiredSkills()->topLevelItem(0)->foreground(1).color(), QColor(0, 128, 0));
        QCOMPARE(f.ships()->trainingLabel()->text(), QStringLiteral("Tor Vorn can fly this ship"));

        // A required skill leaves as "name level"; selecting it names the skill for the property view.
        QString selected;
        connect(f.ships(), &ShipBrowser::skillSelected, [&](const QString &name) { selected = name; });
        QTreeWidget *skills = f.ships()->requiredSkills();
        skills->setCurrentItem(skills->topLevelItem(0));
        // The signal carries the bare skill name, in the form the first column shows, with no
        // level attached.
        QCOMPARE(selected, QStringLiteral("Caldari Frigate"));

        // A null ship is valid input and must clear the view, not leave the Bantam's rows behind.
        f.ships()->showShip(nullptr);
        QCOMPARE(f.ships()->nameLabel()->text(), QStringLiteral("(no ship selected)"));
        QCOMPARE(f.ships()->properties()->topLevelItemCount(), 0);
    }

    void addSkills_fillsTheQueueAndSaysHowMany()
    {
        Fixture f;
        f.select(0);
        f.ships()->showAllButton()->click();
        const TShip *caracal = f.controller.ships().ships().find(QStringLiteral("Caracal"));
        QVERIFY(caracal);
        // The queue may already hold entries, so growth is compared and not the total. The check
        // for added > 0 keeps the comparison from passing with nothing added.
        const qsizetype before = f.vorn()->queue.count();
        const int added = f.ships()->addSkillsToQueue(*caracal);
        QVERIFY(added > 0);
        QCOMPARE(f.vorn()->queue.count(), before + added);
        QCOMPARE(f.ships()->resultLabel()->text(), QStringLiteral("%1 step(s) added to the queue of Tor Vorn").arg(added));
        // Nothing without a character.
        f.ships()->setCharacter(nullptr);
        QCOMPARE(f.ships()->addSkillsToQueue(*caracal), 0);
    }

    void layout_isStoredAndApplied()
    {
        Fixture f;
        // Two different widths, so that swapping the two columns on the way in or out would be
        // noticed.
        f.controller.layout().shipPropCol0 = 123;
        f.controller.layout().shipSkillCol0 = 77;
        f.ships()->applyLayout();
        QCOMPARE(f.ships()->properties()->header()->sectionSize(0), 123);
        // Only the skill column is moved. After storing, it must read 99 instead of 77, while the
        // property column keeps its 123.
        f.ships()->requiredSkills()->header()->resizeSection(0, 99);
        f.ships()->storeLayout();
        QCOMPARE(f.controller.layout().shipSkillCol0, 99);
        QCOMPARE(f.controller.layout().shipPropCol0, 123);
    }

    void corpManager_editsTheLinkAndThePageTheEnabledBox()
    {
        Fixture f;
        TCharacter *vorn = f.vorn();
        QVERIFY(vorn);
        // Entries are name=flag pairs joined by '#'. Names left out count as off: row 1 of the
        // send list, absent here, starts unchecked and is written back later as "my current
        // location=0".
        vorn->corpLink.include = QStringLiteral("ISK balance=1#my skills=1");
        // The character holds the password enciphered, while the window has to show it in plain
        // text and encipher it again on the way back.
        vorn->corpLink.pass = TSecure().Encipher(QStringLiteral("secret"));
        {
            // The inner block ends the window's life before the character is read, so the checks
            // after it see only what was written back.
            CorpManagerWindow window(f.controller, *vorn);
            QCOMPARE(window.findChild<SecretEdit *>(QStringLiteral("password"))->text(), QStringLiteral("secret"));
            QCOMPARE(window.sendList()->item(0)->checkState(), Qt::Checked);
            QCOMPARE(window.sendList()->item(1)->checkState(), Qt::Unchecked);
            QCOMPARE(window.sendList()->count(), 8);
            QCOMPARE(window.retrieveList()->count(), 2);
            window.findChild<QLineEdit *>(QStringLiteral("server"))->setText(QStringLiteral("corp.example.net"));
            window.findChild<SecretEdit *>(QStringLiteral("shared key"))->setText(QStringLiteral("k3y"));
            window.sendList()->item(2)->setCheckState(Qt::Checked);
            window.enabledBox()->setChecked(true);
            window.viewExample();
            QCOMPARE(f.prompter.opened.size(), 1);
            QVERIFY(QFile::exists(f.prompter.opened.first().toLocalFile()));
            QVERIFY(vorn->corpLink.host.isEmpty()); // only closing writes back
            // Leaving through reject() keeps the edits, so for this window it is the normal way to
            // close and not a cancel.
            window.reject();
        }
        QCOMPARE(vorn->corpLink.host, QStringLiteral("corp.example.net"));
        QVERIFY(vorn->corpLink.enabled);
        QCOMPARE(vorn->corpLink.SharedKey(), QStringLiteral("k3y"));
        QCOMPARE(TSecure().Decipher(vorn->corpLink.pass), QStringLiteral("secret"));
        QVERIFY(vorn->corpLink.include.startsWith(QStringLiteral("ISK balance=1#my current location=0#skill queue=1#")));

        CorpManagerPage page(f.controller.cfg(), f.controller);
        QCOMPARE(page.list()->count(), 1);
        QCOMPARE(page.list()->item(0)->checkState(), Qt::Checked);
        // Unticking changes only the page's own list. The character's flag follows when apply()
        // runs.
        page.list()->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(vorn->corpLink.enabled); // until OK
        page.apply();
        QVERIFY(!vorn->corpLink.enabled);
    }
};

// Supplies main() with the QApplication that widgets need. The moc file comes last because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(ShipBrowserTest)
#include "shipbrowser_test.moc"
