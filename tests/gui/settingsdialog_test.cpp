/*
 * Tests the settings dialog and the new account wizard as editors between widgets and the TCFG and
 * TAccounts objects behind them. A dialog fills its pages from these objects when it is built,
 * holds the edits in the widgets and writes them back on accept, while reject leaves the objects
 * alone. Each test sets up the stored state first, then builds the dialog, edits through its pages
 * and compares the objects afterwards. Passwords cross this path in two forms: plain in the
 * editors and enciphered in storage.
 */
#include "model/baseskillset.h"
#include "retrieval/accounts.h"
#include "settings/accountspage.h"
#include "settings/bubblepage.h"
#include "settings/folderspage.h"
#include "settings/generalpage.h"
#include "settings/newaccountwizard.h"
#include "settings/proxypage.h"
#include "settings/smtppage.h"
#include "settings/exportpage.h"
#include "settings/secretedit.h"
#include "settings/settingsdialog.h"
#include "settings/updatepage.h"
#include "storage/cfg.h"
#include "storage/secure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// No settings.dat is created, so a test starts from the defaults of TCFG unless it sets a value
// itself. SettingsFile is joined without a separator, so AppDir has to end in one. The accounts
// are built from cfg and skills and declared after them, which destroys them first.
struct Fixture {
    QTemporaryDir dir;
    TCFG cfg;
    TBaseSkillSet skills;
    std::unique_ptr<TAccounts> accounts;
    Fixture() {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = cfg.AppDir + QStringLiteral("settings.dat");
        cfg.LoadFolders();
        accounts = std::make_unique<TAccounts>(cfg, skills);
    }
};

// The caption serves as the object name of the editor. The page type is needed as well because
// captions repeat: "password" exists on both the proxy and the SMTP page. A caption that is not
// found ends the run, so callers never get null.
template <class Page, class Editor> Editor *editor(const SettingsDialog &dialog, const char *caption) {
    auto *page = dialog.findChild<Page *>();
    Editor *e = page ? page->template findChild<Editor *>(QString::fromUtf8(caption)) : nullptr;
    if (!e)
        qFatal("no editor \"%s\"", caption);
    return e;
}

// Edits on four pages whose effect on TCFG the tests compare.
void editSome(SettingsDialog &d) {
    editor<GeneralPage, QCheckBox>(d, "start minimized")->setChecked(true);
    auto *mode = editor<UpdatePage, QComboBox>(d, "update mode");
    // The entry is found by its label, which keeps the test independent of the order in the box.
    // An unknown label gives -1 and deselects the entry, and the comparisons on TCFG would then
    // fail.
    mode->setCurrentIndex(mode->findText(QStringLiteral("safe")));
    editor<UpdatePage, QSpinBox>(d, "server status interval (seconds)")->setValue(10);
    editor<ProxyPage, QLineEdit>(d, "host")->setText(QStringLiteral("proxy.example"));
    auto *date = editor<BubblePage, QComboBox>(d, "date format");
    date->setCurrentIndex(date->findText(QStringLiteral("short")));
}
} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers a check box, two choices, a number and a text, so several kinds of editor are written
    // back by one accept.
    void ok_writesEditedValues() {
        Fixture f;
        SettingsDialog d(f.cfg, f.accounts.get());
        editSome(d);
        d.accept();
        QVERIFY(f.cfg.startMinimized);
        QCOMPARE(f.cfg.UpdateMode, TUpdateMode::Safe);
        QCOMPARE(f.cfg.ServerStatusInterval, 10); // raising it to 60 is the program's, not the dialog's
        QCOMPARE(f.cfg.Proxy.host, QStringLiteral("proxy.example"));
        QCOMPARE(f.cfg.bubble.dateFormat, TBubbleDateFormat::Short);
        // The snapshot must carry the new host too, not just the live configuration.
        QCOMPARE(f.cfg.snapshot().ProxyHost, QStringLiteral("proxy.example"));
    }

    // Makes the same edits as the test above and rejects them. The expected values are the
    // defaults, such as 60 seconds where the spin box already showed 10.
    void cancel_leavesCfgUntouched() {
        Fixture f;
        SettingsDialog d(f.cfg, f.accounts.get());
        editSome(d);
        d.reject();
        QVERIFY(!f.cfg.startMinimized);
        QCOMPARE(f.cfg.UpdateMode, TUpdateMode::Manual);
        QCOMPARE(f.cfg.ServerStatusInterval, 60);
        QVERIFY(f.cfg.Proxy.host.isEmpty());
        QCOMPARE(f.cfg.bubble.dateFormat, TBubbleDateFormat::Long);
    }

    // Pressing OK without an edit must not rewrite values merely because they passed through an
    // editor.
    void untouchedDialog_keepsEveryValueAsStored() {
        Fixture f;
        f.cfg.UpdateMode = TUpdateMode::Smart;
        f.cfg.Proxy.FTPtype = 4;
        // This text is no product of Encipher, so deciphering it for display and enciphering it
        // again could not be relied on to give it back. The page has to keep the stored string as
        // long as nobody types.
        f.cfg.Proxy.password = QStringLiteral("not cipher output");
        const QString stored = f.cfg.Stored.LogDir;
        SettingsDialog d(f.cfg, f.accounts.get());
        d.accept();
        QCOMPARE(f.cfg.UpdateMode, TUpdateMode::Smart);
        QCOMPARE(f.cfg.Proxy.FTPtype, 4);
        QCOMPARE(f.cfg.Proxy.password, QStringLiteral("not cipher output"));
        QCOMPARE(f.cfg.Stored.LogDir, stored);
    }

    // The box states the opposite of the setting, so both directions are checked: runOnlyOnce
    // being true shows it clear, and ticking it turns the setting false.
    void allowMultipleInstances_isInverseOfRunOnlyOnce() {
        Fixture f;
        SettingsDialog d(f.cfg, f.accounts.get());
        auto *box = editor<GeneralPage, QCheckBox>(d, "allow multiple instances");
        QVERIFY(f.cfg.runOnlyOnce);
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        d.accept();
        QVERIFY(!f.cfg.runOnlyOnce);
    }

    void typedProxyPassword_isStoredEnciphered() {
        Fixture f;
        SettingsDialog d(f.cfg, f.accounts.get());
        auto *secret = editor<ProxyPage, SecretEdit>(d, "password");
        QCOMPARE(secret->lineEdit()->echoMode(), QLineEdit::Password);
        secret->setText(QStringLiteral("hunter2"));
        d.accept();
        // Two checks belong together here: the stored string must not contain the typed text, and
        // it must decipher back to it. The snapshot carries the enciphered form as well.
        QVERIFY(!f.cfg.Proxy.password.contains(QStringLiteral("hunter2")));
        QCOMPARE(TSecure().Decipher(f.cfg.Proxy.password), QStringLiteral("hunter2"));
        QCOMPARE(f.cfg.snapshot().ProxyPassword, f.cfg.Proxy.password);
    }

    // One page holds two logins, for sending and for the POP server. One password is left alone
    // and the other typed, so a mix-up between the two or a loss of the untouched one would show.
    void smtpPage_bindsBothLoginsAndEnciphersTheirPasswords() {
        Fixture f;
        // Enciphered before the dialog is built, because the page reads the value while it is
        // being constructed and shows it deciphered.
        f.cfg.SMTP.password = TSecure().Encipher(QStringLiteral("smtp-old"));
        SettingsDialog d(f.cfg, f.accounts.get());
        auto *smtpPassword = editor<SmtpPage, SecretEdit>(d, "password");
        QCOMPARE(smtpPassword->text(), QStringLiteral("smtp-old"));
        editor<SmtpPage, QLineEdit>(d, "server")->setText(QStringLiteral("mail.example.net"));
        auto *port = editor<SmtpPage, QSpinBox>(d, "port");
        port->setValue(587);
        editor<SmtpPage, QCheckBox>(d, "server requires login:")->setChecked(true);
        editor<SmtpPage, QLineEdit>(d, "pop server")->setText(QStringLiteral("pop.example.net"));
        editor<SmtpPage, SecretEdit>(d, "pop password")->setText(QStringLiteral("pop-new"));
        editor<SmtpPage, QSpinBox>(d, "pop port")->setValue(1110);
        QCOMPARE(port->maximum(), 99999);
        // This editor sits on another page, yet the same accept has to store it.
        editor<ExportPage, QSpinBox>(d, "FTP throttle (0 = off)")->setValue(3);
        d.accept();
        QCOMPARE(f.cfg.SMTP.host, QStringLiteral("mail.example.net"));
        QCOMPARE(f.cfg.SMTP.port, 587);
        QVERIFY(f.cfg.SMTP.loginrequired);
        // The comparison is made on the deciphered text, so it does not demand that the enciphered
        // string itself stays the same.
        QCOMPARE(TSecure().Decipher(f.cfg.SMTP.password), QStringLiteral("smtp-old"));
        QCOMPARE(f.cfg.SMTP.popAuthServer, QStringLiteral("pop.example.net"));
        QCOMPARE(f.cfg.SMTP.popPort, 1110);
        QVERIFY(!f.cfg.SMTP.popPass.contains(QStringLiteral("pop-new")));
        QCOMPARE(TSecure().Decipher(f.cfg.SMTP.popPass), QStringLiteral("pop-new"));
        QCOMPARE(f.cfg.FTPthrottleConnections, 3);
    }

    // The editor holds the deciphered password from the start; the reveal button changes the echo
    // mode, not the text.
    void storedProxyPassword_isShownMaskedUntilRevealed() {
        Fixture f;
        f.cfg.Proxy.password = TSecure().Encipher(QStringLiteral("secret"));
        SettingsDialog d(f.cfg, f.accounts.get());
        auto *secret = editor<ProxyPage, SecretEdit>(d, "password");
        QCOMPARE(secret->text(), QStringLiteral("secret"));
        QCOMPARE(secret->lineEdit()->echoMode(), QLineEdit::Password);
        secret->revealButton()->setChecked(true);
        QCOMPARE(secret->lineEdit()->echoMode(), QLineEdit::Normal);
    }

    // An absolute path below the application folder is stored with a placeholder in front and a
    // slash at the end, so that the setting does not name the folder's place on disk:
    // "<folder>/out/new" becomes "%APPDIR%/out/new/". Accepting also creates the directory,
    // including the missing "out" above it.
    void chosenFolder_isStoredRelativeToAppDir() {
        Fixture f;
        SettingsDialog d(f.cfg, f.accounts.get());
        editor<FoldersPage, QLineEdit>(d, "export folder")
            ->setText(f.dir.filePath(QStringLiteral("out/new")));
        d.accept();
        QCOMPARE(f.cfg.Stored.ExportDir, QStringLiteral("%APPDIR%/out/new/"));
        QVERIFY(QDir(f.dir.filePath(QStringLiteral("out/new"))).exists());
    }

    // Makes the same changes twice, first cancelled and then accepted. The order matters: the
    // cancelled round must leave Alpha and Beta in place, or the second could not repeat the
    // steps.
    void accountsPage_addsAndRemovesOnOkOnly() {
        Fixture f;
        f.accounts->AddAccount(QStringLiteral("Alpha"), TSecure().Encipher(QStringLiteral("a")), false, true);
        f.accounts->AddAccount(QStringLiteral("Beta"), TSecure().Encipher(QStringLiteral("b")), false, true);
        for (const bool ok : {false, true}) {
            SettingsDialog d(f.cfg, f.accounts.get());
            auto *page = d.findChild<AccountsPage *>();
            page->removeAccount(0);
            // "beta" clashes with the stored "Beta", so names are compared without regard to case.
            // A refusal comes back as text and adds no row; a successful call returns an empty
            // string.
            QVERIFY(page->addAccount(QStringLiteral("beta"), QString(), true)
                        .contains(QStringLiteral("already exists")));
            QVERIFY(!page->addAccount(QStringLiteral(" "), QString(), true).isEmpty());
            QCOMPARE(page->addAccount(QStringLiteral("Gamma"), QStringLiteral("pw"), false), QString());
            // Two rows less Alpha plus Gamma make 2 again; the two refused names have added
            // nothing.
            QCOMPARE(page->table()->rowCount(), 2);
            ok ? d.accept() : d.reject();
            // From here each result follows ok: Alpha is gone and Gamma is there after accept, and
            // neither has happened after reject.
            QCOMPARE(d.newAccountConfigured(), ok);
            QCOMPARE(f.accounts->FindAccount(QStringLiteral("Alpha")) == nullptr, ok);
            QCOMPARE(f.accounts->FindAccount(QStringLiteral("Gamma")) != nullptr, ok);
        }
        // Beta and Gamma remain. Gamma was added with a plain password and must have been
        // enciphered on the way into storage.
        QCOMPARE(f.accounts->count(), 2);
        const TAccount *gamma = f.accounts->FindAccount(QStringLiteral("Gamma"));
        QVERIFY(!gamma->enabled);
        QCOMPARE(TSecure().Decipher(gamma->password), QStringLiteral("pw"));
        QVERIFY(gamma->password != QStringLiteral("pw"));
    }

    void accountsPage_editKeepsAnUntouchedPassword() {
        Fixture f;
        f.accounts->AddAccount(QStringLiteral("Alpha"), QStringLiteral("not cipher output"), false, true);
        SettingsDialog d(f.cfg, f.accounts.get());
        auto *page = d.findChild<AccountsPage *>();
        // The edit passes the text that deciphering the stored string gives, as a person would who
        // left the password alone, and switches the account off. The page must recognise the
        // password as unchanged and keep the stored string while still taking the other change.
        page->editAccount(0, TSecure().Decipher(QStringLiteral("not cipher output")), false);
        d.accept();
        QCOMPARE(f.accounts->at(0)->password, QStringLiteral("not cipher output"));
        QVERIFY(!f.accounts->at(0)->enabled);
        // Changing an existing account does not count as configuring a new one.
        QVERIFY(!d.newAccountConfigured());
    }

    void wizard_addsAccountWithEncipheredPasswordAndMode() {
        Fixture f;
        NewAccountWizard w(f.cfg, *f.accounts);
        // The wizard is never shown here, and showing it is what normally starts it, so restart()
        // has to put it on its first page before next() can work.
        w.restart();
        w.userNameEdit()->setText(QStringLiteral("Pilot"));
        w.passwordEdit()->setText(QStringLiteral("s3cret"));
        w.next();
        w.updateModeChoice()->setCurrentIndex(w.updateModeChoice()->findText(QStringLiteral("smart")));
        w.accept();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        const TAccount *a = f.accounts->FindAccount(QStringLiteral("Pilot"));
        QVERIFY(a);
        QVERIFY(a->enabled);
        QVERIFY(a->password != QStringLiteral("s3cret"));
        QCOMPARE(TSecure().Decipher(a->password), QStringLiteral("s3cret"));
        QCOMPARE(f.cfg.UpdateMode, TUpdateMode::Smart);
    }

    // The blank name consists of spaces, so the check has to look past its mere length. The second
    // row differs from the stored "Pilot" in case alone, and the message repeats the name as
    // typed.
    void wizard_refusesEmptyOrExistingUserName_data() {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("please enter a user name");
        QTest::newRow("existing, other case")
            << QStringLiteral("pilot") << QStringLiteral("an account named pilot already exists");
    }
    void wizard_refusesEmptyOrExistingUserName() {
        QFETCH(QString, userName);
        QFETCH(QString, refusal);
        Fixture f;
        f.accounts->AddAccount(QStringLiteral("Pilot"), QString(), false, true);
        NewAccountWizard w(f.cfg, *f.accounts);
        w.restart();
        // The page number is remembered before next(), so staying put can be told from moving on.
        const int first = w.currentId();
        w.userNameEdit()->setText(userName);
        w.next();
        QCOMPARE(w.currentId(), first);
        QCOMPARE(w.message(), refusal);
        // Accepting directly skips the check made by next(), so accept() has to refuse the name as
        // well. Neither the account list nor the update mode may have changed.
        w.accept();
        QVERIFY(w.result() != int(QDialog::Accepted));
        QCOMPARE(f.accounts->count(), 1);
        QCOMPARE(f.cfg.UpdateMode, TUpdateMode::Manual);
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "settingsdialog_test.moc"
