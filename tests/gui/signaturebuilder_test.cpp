/*
 * Edits a character's signature script in the builder dialog and checks what reaches the character
 * when the dialog closes. The Fixture lays out a small application folder on disk and starts a
 * Controller on it, and the tests then work on the character it loaded. Edits live in the
 * builder's state until accept() stores them in signatureScript, while reject() leaves the old
 * script untouched.
 */
#include "controller.h"
#include "model/character.h"
#include "recordingprompter.h"
#include "signaturebuilder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class SignatureBuilderTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order, so the controller goes first, while the folder
        // it runs in and the prompter it was given still exist.
        QTemporaryDir dir;
        RecordingPrompter prompter;
        Controller controller{prompter};
        Fixture()
        {
            // QFile::copy does not create directories, so both folders must exist before the files
            // go in.
            QDir(dir.path()).mkpath(QStringLiteral("data"));
            QDir(dir.path()).mkpath(QStringLiteral("XML"));
            QFile::copy(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"), dir.filePath(QStringLiteral("data/skills.xml")));
            for (const char *name : {"messages.bfs", "scripts.bfs"})
                QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
            QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/vorn.xml"), dir.filePath(QStringLiteral("XML/90000002.xml")));
            QFile s(dir.filePath(QStringLiteral("settings.dat")));
            s.open(QIODevice::WriteOnly);
            // The account section names the character, and the character section gives the ID that
            // is also the name of the sheet file copied above.
            s.write("[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n");
            // Closing flushes the buffered text, so the controller finds the full settings when it
            // starts.
            s.close();
            controller.SetApplicationFolder(dir.path());
            controller.FormCreate();
            controller.Initialize();
        }
        TCharacter *vorn() const { return controller.FindCharacter(QStringLiteral("Tor Vorn")); }
    };

private Q_SLOTS:
    void defaultScript_editedPreviewedAndStored()
    {
        Fixture f;
        TCharacter *vorn = f.vorn();
        QVERIFY(vorn);
        SignatureBuilder builder(f.controller, vorn);
        QCOMPARE(builder.windowTitle(), QStringLiteral("Signature Builder"));
        QVERIFY(builder.state().eveFont);
        QCOMPARE(builder.state().pages.size(), 1);
        QVERIFY(builder.fileName().endsWith(QStringLiteral("signatures/Tor Vorn.sig")));

        // A second page: the picture becomes an animation and the type a GIF.
        auto *pages = builder.findChild<QListWidget *>();
        auto *text = builder.findChild<QPlainTextEdit *>();
        QVERIFY(pages && text);
        // The button is found by its caption. If none matches, no page is added and the count
        // check below fails.
        const int before = pages->count();
        for (QPushButton *b : builder.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Add page"))
                b->click();
        QCOMPARE(pages->count(), before + 1);
        text->setPlainText(QStringLiteral("%NAME%\n[INTERVAL]500[/INTERVAL]second line"));
        // A page is stored on one line: "1#" marks it enabled and each line break becomes "#LF#".
        QCOMPARE(builder.state().pages.last(), QStringLiteral("1#%NAME%#LF#[INTERVAL]500[/INTERVAL]second line"));
        QCOMPARE(builder.state().imageType, int(kImageGif));

        // The spy must be listening before generate() starts, or an early signal would be lost.
        // The wait then runs the event loop for up to 20 seconds.
        QSignalSpy ready(&builder, &SignatureBuilder::previewReady);
        builder.generate();
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
        QCOMPARE(ready.first().at(0).toInt(), 0);
        QCOMPARE(builder.previewFrames().size(), 2);
        // The delay is still in the script's milliseconds here.
        QCOMPARE(builder.previewFrames().at(1).delay, 500);

        builder.accept();
        QCOMPARE(vorn->signatureScript.last(), QStringLiteral("imageType=GIF"));
        QVERIFY(vorn->signatureScript.contains(QStringLiteral("scriptLine=1#%NAME%#LF#[INTERVAL]500[/INTERVAL]second line")));
    }

    void cancel_dropsTheEdits()
    {
        Fixture f;
        TCharacter *vorn = f.vorn();
        const QStringList before = vorn->signatureScript;
        SignatureBuilder builder(f.controller, vorn);
        builder.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("changed"));
        builder.reject();
        QCOMPARE(vorn->signatureScript, before);
    }
};

QTEST_MAIN(SignatureBuilderTest)
#include "signaturebuilder_test.moc"
