/*
 * Checks the queue overview table and the learning advice window against a small application
 * folder with two characters. Folder writes the files, lets a controller load them and hands out
 * the loaded characters, so a test varies just the queue text of Tor Vorn. The windows then work
 * on those live objects, and the tests read the result from the widgets and from the character's
 * queue.
 */
#include "controller.h"
#include "learningadvicewindow.h"
#include "model/character.h"
#include "model/queuehealth.h"
#include "notifications.h"
#include "recordingprompter.h"
#include "queueoverviewwindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <stdexcept>

// Two characters of the sheet fixtures: Tor Vorn with `torQueue` queued and nothing training, Aria
// Kestrel with an empty queue.
class Folder {
public:
    // The files must be in place before the controller is pointed at the folder and initialised,
    // since the accounts, sheets and queue are loaded from there.
    explicit Folder(const QByteArray &torQueue)
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("XML"));
        QFile::copy(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"), dir.filePath(QStringLiteral("data/skills.xml")));
        QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/kestrel.xml"), dir.filePath(QStringLiteral("XML/90000001.xml")));
        QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/vorn.xml"), dir.filePath(QStringLiteral("XML/90000002.xml")));
        QFile settings(dir.filePath(QStringLiteral("settings.dat")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The queue text comes last so that its lines fall into the section opened just before it.
        // It may hold several lines, each ended by a line break.
        settings.write("[application]\nrunOnlyOnce=0\n[accounts]\npilot=1#0#\n[account.pilot]\n"
                       "characters=Aria Kestrel#Tor Vorn\n[character.Aria Kestrel]\nID=90000001\n"
                       "[character.Tor Vorn]\nID=90000002\n[skillqueue.Tor Vorn]\n" + torQueue);
        // Closing flushes the text to disk before the controller reads the file.
        settings.close();
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();
    }
    ~Folder() { controller.ShutDown(); }

    // AllCharacters hands out const pointers, but the advice window changes the queue, hence the
    // cast. The name must match exactly, and an unknown one throws because a reference cannot be
    // null.
    TCharacter &character(const QString &name)
    {
        for (const TCharacter *c : NotificationService::AllCharacters(controller.accounts()))
            if (c->name == name)
                return *const_cast<TCharacter *>(c);
        throw std::runtime_error("no such character");
    }

    // Members are destroyed in reverse order: first the controller, then the prompter it was
    // given, and the temporary folder last.
    QTemporaryDir dir;
    RecordingPrompter prompter;
    Controller controller{prompter};
};

class QueueOverviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The one with queued steps and nothing training is red and first; the empty queue comes last.
    void rows_sortByQueueEndAndFlagWhatNeedsAction()
    {
        Folder folder("1#Navigation=0-2\n");
        QueueOverviewWindow window(folder.controller);
        QTableWidget *table = window.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Tor Vorn"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("not training"));
        // The text itself is left open; it just must not be the dash that stands for an empty
        // queue in the row below.
        QVERIFY(table->item(0, 1)->text() != u"-");
        QCOMPARE(table->item(0, 0)->background().color(), QColor(0xff, 0xc8, 0xc8));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Aria Kestrel"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("-"));
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("empty"));
    }

    void learningAdvice_showsTheLevelsAndChangesTheQueueOnlyOnApply()
    {
        Folder folder("1#Gunnery=0-5\n2#Motion Prediction=0-5\n3#Navigation=0-5\n");
        TCharacter &tor = folder.character(QStringLiteral("Tor Vorn"));
        const QString before = tor.queue.QueueText();
        {
            // The first window lives in its own block, so it is rejected and gone before the queue
            // is compared and a second window opens on the same character.
            LearningAdviceWindow window(tor);
            QVERIFY(!window.advice().steps.empty());
            QCOMPARE(window.steps()->topLevelItemCount(), int(window.advice().steps.size()));
            QVERIFY(window.summary()->text().contains(QStringLiteral("saved: ")));
            QVERIFY(window.applyButton()->isEnabled());
            window.reject();
        }
        QCOMPARE(tor.queue.QueueText(), before);

        LearningAdviceWindow window(tor);
        QSignalSpy applied(&window, &LearningAdviceWindow::applied);
        window.applyButton()->click();
        QCOMPARE(applied.count(), 1);
        // After Apply the first advised skill heads the queue, and the time left computed from the
        // changed queue equals the one the advice promised. The two calculations must therefore
        // stay in step.
        QCOMPARE(tor.queue.at(0)->skill->baseSkill, window.advice().steps.front().skill);
        QCOMPARE(QueueHealthOf(tor.queue, tor.IsTrainingNow()).secondsLeft, window.advice().secondsAfter);

        // An empty queue still opens the window; it explains itself in the summary and offers
        // nothing to apply.
        LearningAdviceWindow empty(folder.character(QStringLiteral("Aria Kestrel")));
        QVERIFY(!empty.applyButton()->isEnabled());
        QCOMPARE(empty.summary()->text(), QStringLiteral("The queue holds nothing to train."));
    }
};

QTEST_MAIN(QueueOverviewTest)
#include "queueoverview_test.moc"
