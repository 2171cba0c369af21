/*
 * Drives the planner strip, property view, schedule window and agenda editor through their real
 * widgets and compares what they show with the model and settings behind them. The tests that need
 * a character build a Fixture, which sets up a folder of files, a controller that reads them and a
 * prompter with preset answers. Data runs from the files into the model, from there into the
 * widgets, and back again through edits and clicks. The agenda editor needs no character, so its
 * test brings its own clock and prompter.
 */
#include "agendaitemdialog.h"
#include "characterpanel.h"
#include "characterpropertyview.h"
#include "controller.h"
#include "mainwindow.h"
#include "model/character.h"
#include "plannerpanel.h"
#include "plannerstrip.h"
#include "vornwindow.h"
#include "queuepanel.h"
#include "schedulewindow.h"
#include "skilltreepanel.h"
#include "storage/secure.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Tor Vorn of the sheet fixtures, with the shipped skills, on a pinned clock: Monday 3 March 2008, 12:00.
struct Fixture : VornWindow {
    // The extra settings follow directly on the last queue line, so they either continue that
    // section or must open one of their own. A null schedulePlain leaves schedule.bfs out, while
    // an empty but non-null string would still write the file. The callback holds schedulePlain by
    // reference and therefore has to run before the constructor call ends.
    explicit Fixture(const QByteArray &extraSettings = {}, const QString &schedulePlain = {})
        : VornWindow("[skillqueue.Tor Vorn]\n0#Motion Prediction=0-3\n1#Navigation=0-4\n" + extraSettings,
                     [&schedulePlain](const QDir &folder) {
                         if (!schedulePlain.isNull())
                             TSecure().WriteFile(schedulePlain, folder.filePath(QStringLiteral("schedule.bfs")));
                     })
    {
    }

    CharacterPropertyView *view() const { return window->characters()->information(); }

    // Reads one column of the top-level rows from top to bottom, so the result also records the
    // order in which the view shows them.
    QStringList column(int c) const
    {
        QStringList out;
        QTreeWidget *list = view()->list();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(c);
        return out;
    }
    // Looks the property up by the exact text of column 0 and gives null when there is no such
    // row. The tests use that null to prove a row absent; elsewhere they dereference the result
    // directly, so the row must exist.
    QTreeWidgetItem *row(const QString &property) const
    {
        const QList<QTreeWidgetItem *> rows = view()->list()->findItems(property, Qt::MatchExactly, 0);
        return rows.isEmpty() ? nullptr : rows.first();
    }
};

// A daily entry with equal start and end: it blocks every moment but one.
const QString kAllDay = QStringLiteral(
    "#:agenda item\r\nbusy all day\r\n20080301000000\r\n20080301000000\r\nperiodical\r\nday\r\n255\r\n1\r\n \r\n");
} // namespace

class PlannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Takes one view through the character as loaded, the same character offline with no clone, a
    // clone that is too small, and finally nobody.
    void propertyView_rowsInOrderWithTheirTexts()
    {
        Fixture f;
        TCharacter *c = f.vorn();
        QVERIFY(c);
        QCOMPARE(f.view()->character(), c);
        const QStringList properties = f.column(0);
        QStringList expected{"name", "account", "corporation", "intelligence", "perception", "charisma", "willpower",
                             "memory", "learning", "ISK", "skillpoints", "clone", "currently training"};
        // The warning row is optional, but if it is there it has to stand between "currently
        // training" and "training left"; the comparison of the whole list fixes its place.
        if (properties.contains(QStringLiteral("warning")))
            expected << QStringLiteral("warning");
        expected << QStringList{"training left", "training complete", "last XML update", "origin", "type",
                                "skill cache expiration", "training cache expiration", "implant cache expiration"};
        QCOMPARE(properties, expected);
        QCOMPARE(f.row(QStringLiteral("account"))->text(1), QStringLiteral("pilot"));
        QCOMPARE(f.row(QStringLiteral("corporation"))->text(1), QStringLiteral("Vorn Salvage Works"));
        QCOMPARE(f.row(QStringLiteral("ISK"))->text(1), QStringLiteral("250,000"));
        QCOMPARE(f.row(QStringLiteral("origin"))->text(1), QStringLiteral("from file"));
        QCOMPARE(f.row(QStringLiteral("type"))->text(1), QStringLiteral("valid EVE character"));
        // The breakdown form is a two-digit total followed by a base and one or two addends: "23
        // (15 + 8)" and "23 (15 + 5 + 3)" would both match. The numbers themselves are left open.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d \\(\\d\\d \\+ \\d+( \\+ \\d+)?\\)$"))
                    .match(f.row(QStringLiteral("intelligence"))->text(1))
                    .hasMatch());
        QVERIFY(f.row(QStringLiteral("learning"))->text(2).startsWith(QStringLiteral("factor is 1.")));

        // Only the commands whose windows exist are enabled; the notes switch always is.
        QVERIFY(!f.view()->button(QStringLiteral("Show XML.."))->isEnabled());
        QVERIFY(!f.view()->button(QStringLiteral("ISK Graph"))->isEnabled());
        QVERIFY(f.view()->button(QStringLiteral("Refresh Character Info"))->isEnabled());

        // The clone's colours; the plain attribute form; an offline character has no cache rows.
        c->clone = 0;
        // The fields and the setting are changed behind the view's back, so ShowCharacter is
        // called again to refill the rows from them.
        c->valid = false;
        f.controller.cfg().AttrBreakdown = false;
        f.view()->ShowCharacter(c);
        QCOMPARE(f.row(QStringLiteral("clone"))->text(1), QStringLiteral("please set clone info"));
        QCOMPARE(f.row(QStringLiteral("clone"))->foreground(1).color(), QColor(0xE7, 0x66, 0x18));
        QCOMPARE(f.row(QStringLiteral("type"))->text(1), QStringLiteral("offline"));
        QVERIFY(!f.row(QStringLiteral("skill cache expiration")));
        QVERIFY(!f.row(QStringLiteral("learning")));
        QCOMPARE(f.row(QStringLiteral("memory"))->text(1), QString::number(c->GetAttributes().memory));
        c->clone = 1;
        // A clone of 1 against 2 skill points is set but smaller than the total, which gives red.
        // The unset clone above has its own text and its own orange, so the two cases must stay
        // apart.
        c->totalSkillPoints = 2;
        f.view()->ShowCharacter(c);
        QCOMPARE(f.row(QStringLiteral("clone"))->foreground(1).color(), QColor(Qt::red));

        // Null is a valid argument and empties the view. The refresh button goes dead with nobody
        // to refresh, whereas the notes switch stays enabled because it does not depend on a
        // character.
        f.view()->ShowCharacter(nullptr);
        QCOMPARE(f.view()->list()->topLevelItemCount(), 0);
        QVERIFY(f.view()->notes()->toPlainText().isEmpty());
        QVERIFY(!f.view()->button(QStringLiteral("Refresh Character Info"))->isEnabled());
        QVERIFY(f.view()->button(QStringLiteral("Show Character Notes"))->isEnabled());
    }

    // Setting the text of a QPlainTextEdit emits textChanged just as typing does, so the view has
    // to tell its own filling from an edit. The stored lines are compared before and after
    // ShowCharacter to catch a write during the fill.
    void propertyView_notesStoredOnEditNotOnFill()
    {
        Fixture f;
        TCharacter *c = f.vorn();
        c->skillNotes.SetScript(QStringLiteral("character notes"), QStringLiteral("first line\r\nsecond line"));
        const QStringList before = c->skillNotes.lines();
        f.view()->ShowCharacter(c);
        QCOMPARE(f.view()->notes()->toPlainText(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(c->skillNotes.lines(), before);

        // An edit is stored at once, without a save step. The editor's "\n" becomes "\r\n" and the
        // last line gets a break too: "new plan\nthird" is stored as "new plan\r\nthird\r\n".
        f.view()->notes()->setPlainText(QStringLiteral("new plan\nthird"));
        QCOMPARE(c->skillNotes.GetScript(QStringLiteral("character notes")), QStringLiteral("new plan\r\nthird\r\n"));

        // Clearing the editor and typing afterwards both change its text while nobody is shown.
        // Neither change may reach the character shown last, whose notes must still read as
        // before.
        f.view()->ShowCharacter(nullptr);
        f.view()->notes()->setPlainText(QStringLiteral("typed with nobody selected"));
        QCOMPARE(c->skillNotes.GetScript(QStringLiteral("character notes")), QStringLiteral("new plan\r\nthird\r\n"));
    }

    // The editor works on the item it is given, and apply() returns the refusal as text, or an
    // empty string once the item has been filled.
    void agendaEditor_checksAndSwaps()
    {
        FixedClock clock(QDateTime(QDate(2008, 3, 3), QTime(9, 0)));
        Clock::setInstance(&clock);
        RecordingPrompter prompter;
        const struct {
            const char *start, *end, *description;
            const char *message;
        } cases[] = {{"25:00", "10:00", "x", "invalid start time"},
                     {"9:00", "ten", "x", "invalid end time"},
                     {"9:00", "10:00", "", "please enter a description"},
                     {"9:15", "10:00", "gym", ""}};
        // Each of the first three cases spoils one field and expects the message for that field.
        // The fourth is accepted with an empty message.
        for (const auto &c : cases) {
            TAgendaItem item;
            AgendaItemDialog editor(item, prompter);
            editor.findChild<QComboBox *>(QStringLiteral("startTime"))->setEditText(QLatin1String(c.start));
            editor.findChild<QComboBox *>(QStringLiteral("endTime"))->setEditText(QLatin1String(c.end));
            editor.findChild<QLineEdit *>(QStringLiteral("description"))->setText(QLatin1String(c.description));
            QCOMPARE(editor.apply(), QLatin1String(c.message));
        }
        // An end before the start is stored swapped; the type sets the repetition.
        TAgendaItem item;
        AgendaItemDialog editor(item, prompter);
        editor.findChild<QDateEdit *>(QStringLiteral("startDate"))->setDate(QDate(2008, 3, 5));
        editor.findChild<QComboBox *>(QStringLiteral("startTime"))->setEditText(QStringLiteral("18:30"));
        // Both dates are 5 March, so 18:30 to 07:00 runs backwards. The editor does not move the
        // end to the next day: it exchanges the two, giving 07:00 to 18:30 on the same date.
        editor.findChild<QDateEdit *>(QStringLiteral("endDate"))->setDate(QDate(2008, 3, 5));
        editor.findChild<QComboBox *>(QStringLiteral("endTime"))->setEditText(QStringLiteral("07:00"));
        editor.findChild<QLineEdit *>(QStringLiteral("description"))->setText(QStringLiteral("shift"));
        // The type is chosen by position, and index 2 has to yield a weekly entry. Reordering the
        // choices would make this test select something else.
        editor.findChild<QComboBox *>(QStringLiteral("type"))->setCurrentIndex(2);
        // 48 entries fit a day in half-hour steps. The 9:15 accepted above lies between two of
        // them, so typed times are taken as well as listed ones.
        QCOMPARE(editor.findChild<QComboBox *>(QStringLiteral("startTime"))->count(), 48);
        QCOMPARE(editor.apply(), QString());
        // In these patterns "mm" is the month and "nn" the minute.
        QCOMPARE(item.start.format(QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("05/03/2008 07:00"));
        QCOMPARE(item.end.format(QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("05/03/2008 18:30"));
        QVERIFY(item.periodical);
        QCOMPARE(item.period, TAgendaPeriod::Week);
        // The clock is a local object, so it is taken out of use before it goes out of scope and
        // later tests cannot reach it.
        Clock::setInstance(nullptr);
    }

    // The window edits the controller's own list directly: duplicating and deleting change its
    // count before accept() is called. What accept() adds is the file.
    void scheduleWindow_rowsAndEdits()
    {
        Fixture f({}, kAllDay);
        TAgendaList &list = f.controller.schedule().list();
        QCOMPARE(list.count(), 1);
        ScheduleWindow window(f.controller);
        QTreeWidget *tree = window.tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(3), QStringLiteral("every day, starting at 01/03/2008"));
        tree->setCurrentItem(tree->topLevelItem(0));
        window.duplicateSelected();
        QCOMPARE(list.count(), 2);
        // With the answer set to no, the question is still asked and recorded, but the list keeps
        // its 2 entries. The same call deletes one as soon as the answer is yes.
        f.prompter.answer = false;
        window.deleteSelected();
        QCOMPARE(list.count(), 2);
        QVERIFY(f.prompter.questions.contains(QStringLiteral("do you want to delete this entry?")));
        f.prompter.answer = true;
        window.deleteSelected();
        QCOMPARE(list.count(), 1);
        window.accept();
        // A separate list reads the file back, so the check covers what was written and not what
        // is still in memory.
        TAgendaList saved;
        QCOMPARE(saved.loadFromFile(f.dir.filePath(QStringLiteral("schedule.bfs"))).entries, 1);
        // The prompter still answers yes from above. This call is judged by the list in memory
        // alone; the file is not read again.
        window.deleteAll();
        QVERIFY(list.isEmpty());
        QVERIFY(f.prompter.questions.contains(QStringLiteral("Are you sure you want to empty your entire schedule?")));
    }

    // Follows one strip from its computed layout through the buttons beside it to the mouse. The
    // steps build on each other: the button clicks change the settings and the number of days that
    // the later checks start from.
    void plannerStrip_blockedSkillsAndButtons()
    {
        Fixture f({}, kAllDay);
        MainWindow &w = *f.window;
        // The window gets a size and is exposed before the strip is refreshed, because the last
        // steps aim the mouse at bar rectangles in widget coordinates.
        w.resize(1200, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PlannerStrip *strip = w.planner()->strip();
        strip->refresh();
        const TPlannerLayout &layout = strip->plannerLayout();
        QVERIFY(layout.hasScheduleRow());
        QCOMPARE(int(layout.rows().size()), 1);
        QVERIFY(!layout.rows().front().bars.empty());
        // The all-day entry leaves just one moment free, so the first bar counts as blocked
        // without the test having to know when its skill ends.
        QVERIFY(layout.rows().front().bars.front().blocked);
        QVERIFY(strip->minimumHeight() >= TPlannerLayout::HeightFor(1));
        QVERIFY(!strip->grab().isNull()); // paints without a fault

        auto *highlight = w.planner()->findChild<QToolButton *>(QStringLiteral("highlightBlocked"));
        QVERIFY(!highlight->isChecked());
        QTreeWidget *queue = w.characters()->queue()->tree();
        QVERIFY(!queue->topLevelItem(0)->font(0).bold());
        // One click has to reach three places: the setting, the font of the queue window and
        // settings.dat. The file is read straight afterwards with no save in between, so the click
        // itself must write it.
        highlight->click();
        QVERIFY(f.controller.cfg().ShowAlertsHighlight);
        QVERIFY2(queue->topLevelItem(0)->font(0).bold(), "the queue window shows the blocked style");
        QFile settings(f.dir.filePath(QStringLiteral("settings.dat")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("ShowAlertsHighlight=1"));

        auto *increase = w.planner()->findChild<QToolButton *>(QStringLiteral("increaseDays"));
        auto *decrease = w.planner()->findChild<QToolButton *>(QStringLiteral("decreaseDays"));
        increase->click();
        QCOMPARE(f.controller.state().plannerDays, 6);
        QCOMPARE(f.controller.layout().showdays, 6);
        // Ten steps down from 6 would end at -4; the count has to stop at 1, as a planner of no
        // days could show nothing.
        for (int i = 0; i < 10; ++i)
            decrease->click();
        QCOMPARE(f.controller.state().plannerDays, 1);
        w.planner()->findChild<QToolButton *>(QStringLiteral("fitDays"))->click();
        QCOMPARE(f.controller.state().plannerDays, TPlannerLayout::FitDays(strip->plannerLayout().longestQueue()));

        // Hovering a bar gives its hint; clicking it shows the skill.
        strip->refresh();
        // The bar is fetched after the refresh because the fitted number of days changes the
        // rectangles, and a reference into the earlier rows may no longer hold.
        const TPlannerBar &bar = strip->plannerLayout().rows().front().bars.front();
        QTest::mouseMove(strip, bar.rect.center());
        QCOMPARE(strip->toolTip(), TQueue::BarHint(*bar.step));
        QTest::mouseClick(strip, Qt::LeftButton, {}, bar.rect.center());
        QCOMPARE(w.skillTree()->tree()->currentItem()->text(0), bar.step->skill->BaseName());
    }
};

QTEST_MAIN(PlannerTest)
#include "planner_test.moc"
