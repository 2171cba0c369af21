/*
 * Runs the connect window against a local example of the game site, from the first click to the
 * stored account. The web pages load asynchronously, so each step waits for a visible result, such
 * as the address, the message line or a recorded prompt, before the next begins. The login leads
 * to the portrait page, a click on a portrait stores the sheet and the training document, and the
 * controller turns them into an account and a character.
 */
#include "controller.h"
#include "gamesiteprocess.h"
#include "model/character.h"
#include "recordingprompter.h"
#include "retrieval/accounts.h"
#include "safeconnectwindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
// A file that cannot be opened gives an empty array, so a document that was never stored fails the
// startsWith checks below.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The window against the simulated game site: log in, pick a portrait, and the two documents of the
// character are stored as the site sent them.
class SafeConnectWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loginAndPortrait_storeTheCharacterDocuments()
    {
        ExampleGameSite site;
        QVERIFY(site.running());
        QTemporaryDir dir;
        for (const char *name : {"messages.bfs", "scripts.bfs"})
            QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QFile::copy(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"), dir.filePath(QStringLiteral("data/skills.xml")));
        QFile settings(dir.filePath(QStringLiteral("settings.dat")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The site address has to be in the settings before the controller reads them, as it sends
        // the window to the local server.
        settings.write(QStringLiteral("[application]\nrunOnlyOnce=0\n[servers]\nsite=%1\n").arg(site.site()).toUtf8());
        settings.close();

        RecordingPrompter prompter;
        Controller controller(prompter);
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();
        QVERIFY(controller.accounts());

        SafeConnectWindow window(controller);
        window.prepare();
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("'safe' EVE insider connect"));
        QCOMPARE(window.messageLine()->text(), QStringLiteral("please connect"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("safe.html"))));

        window.insiderButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.view()->url().path() == u"/character/skilltree.asp", 30000);
        // Not logged in: the site answers with its login form, which the person fills in.
        QTRY_VERIFY_WITH_TIMEOUT(!window.view()->page()->isLoading(), 30000);
        // The address can change before the document is complete, and this script needs the form
        // to be there, which is why loading must have ended. runJavaScript returns at once; its
        // effect shows in the message line.
        window.view()->page()->runJavaScript(
            QStringLiteral("var f = document.forms[0]; f.username.value = 'pilot'; f.password.value = 'hunter2';"
                           "f.Check.checked = true; f.Login.click();"));
        QTRY_COMPARE_WITH_TIMEOUT(window.messageLine()->text(), QStringLiteral("select character (click on a portrait)"),
                                  30000);
        // The same number serves as the name of the account that is looked up below.
        QCOMPARE(window.logic().sid(), 1234567);

        // The first link of the page is a portrait. The recorded message marks the point from
        // which the stored files can be read.
        window.view()->page()->runJavaScript(QStringLiteral("document.querySelector('a').click();"));
        QTRY_VERIFY_WITH_TIMEOUT(prompter.messages.contains(QStringLiteral("saved XML for character Kaelen Vosk")),
                                 30000);
        const QByteArray sheet = fileBytes(dir.filePath(QStringLiteral("XML/90211436.xml")));
        const QByteArray training = fileBytes(dir.filePath(QStringLiteral("XML/90211436.training.xml")));
        QVERIFY(sheet.startsWith("<?xml"));
        QVERIFY(sheet.contains("name=\"Kaelen Vosk\""));
        QVERIFY(training.startsWith("<?xml"));
        QVERIFY(training.contains("trainingEndTime=\""));
        // A remaining "${now" would mean that a placeholder for the time was stored unfilled.
        QVERIFY(!training.contains("${now"));

        TAccount *account = controller.accounts()->FindAccount(QStringLiteral("1234567"));
        QVERIFY(account);
        // The account that the window creates is marked as its own and stays disabled.
        QVERIFY(account->madeBySafeConnect);
        QVERIFY(!account->enabled);
        TCharacter *kaelen = controller.accounts()->FindCharacterByName(QStringLiteral("Kaelen Vosk"));
        QVERIFY(kaelen);
        QCOMPARE(kaelen->characterID, 90211436);
        // On failure this prints the recorded prompts and the message line, which show how far the
        // exchange got.
        QVERIFY2(kaelen->trainingSkill, qPrintable(prompter.messages.join(u'|') + u'|' + window.messageLine()->text()));

        // Back on the portrait page; a second opening keeps the page and the login.
        QTRY_COMPARE_WITH_TIMEOUT(window.messageLine()->text(), QStringLiteral("select character (click on a portrait)"),
                                  30000);
        window.hide();
        // The test reports the closing itself, handing over what the window's logic has collected,
        // and then expects the account in the settings.
        controller.SafeConnectClosed(window.logic().takeStored());
        QVERIFY(controller.cfg().settings().ReadString(QStringLiteral("accounts"), QStringLiteral("1234567")).startsWith(
            QStringLiteral("0#1#")));
        // Preparing the window again must not send it back to the start page, or the person would
        // have to log in anew.
        window.prepare();
        QVERIFY(window.view()->url().path() == u"/character/skilltree.asp");

        controller.ShutDown();
        controller.FormDestroy();
    }
};

QTEST_MAIN(SafeConnectWindowTest)
#include "safeconnectwindow_test.moc"
