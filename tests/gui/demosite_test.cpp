/*
 * Takes the first-run wizard through its demo choice with a real controller, from the ticked box
 * to characters read over a local address, and checks that the choice isn't offered when the
 * wizard gets no way to start the demo. The folder is filled first and the controller started
 * next, because the wizard works on the controller's own settings and accounts.
 */
#include "controller.h"
#include "recordingprompter.h"
#include "retrieval/accounts.h"
#include "settings/newaccountwizard.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The first-run wizard's "use the demo site": the bundled simulated site starts and the program reads
// the example characters from it.
class DemoSiteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wizard_usesTheDemoSite()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QFile::copy(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"), dir.filePath(QStringLiteral("data/skills.xml")));
        for (const char *name : {"messages.bfs", "scripts.bfs"})
            QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
        RecordingPrompter prompter;
        prompter.answer = false;
        Controller controller(prompter);
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();
        QVERIFY(controller.accounts());

        // The callback is how the wizard starts the demo site; the other test leaves it out and
        // gets a null demoChoice().
        NewAccountWizard wizard(controller.cfg(), *controller.accounts(), nullptr,
                                [&controller] { return controller.UseDemoSite(); });
        QVERIFY(wizard.demoChoice());
        wizard.demoChoice()->setChecked(true);
        // With the demo chosen no user name can be typed, yet accept() must still end with an
        // account, pilot.
        QVERIFY(!wizard.userNameEdit()->isEnabled());
        wizard.accept();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(controller.accounts()->FindAccount(QStringLiteral("pilot")));
        QVERIFY(controller.servers().site.startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(controller.cfg().settings().ReadBool(QStringLiteral("servers"), QStringLiteral("demo"), false));

        // The spy is set up before the retrieval starts, and wait() only counts a signal that
        // arrives while it waits, so updateFinished has to come later through the event loop,
        // within 30 seconds.
        QSignalSpy finished(&controller, &Controller::updateFinished);
        controller.RetrieveSkillData();
        QVERIFY(finished.wait(30000));
        QVERIFY2(controller.accounts()->FindCharacterByName(QStringLiteral("Kaelen Vosk")),
                 qPrintable(prompter.messages.join(u'|')));
        controller.ShutDown();
        controller.FormDestroy();
    }

    void wizard_withoutTheDemoOffersNoChoice()
    {
        TCFG cfg;
        QTemporaryDir dir;
        cfg.setAppDir(dir.path());
        TBaseSkillSet skills;
        TAccounts accounts(cfg, skills);
        NewAccountWizard wizard(cfg, accounts);
        QVERIFY(!wizard.demoChoice());
    }
};

QTEST_MAIN(DemoSiteTest)
#include "demosite_test.moc"
