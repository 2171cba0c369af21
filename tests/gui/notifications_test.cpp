/*
 * Checks how notification rules are edited, listed and stored, and how reminders are shown. A rule
 * is one line of text that TMyAction parses; ActionForm edits it and writes it back on accept(),
 * and NotificationPage keeps working rules that reach the service only through apply(). Hooks such
 * as askText, tell, confirm and editRule stand in for dialogs, so a test can supply answers and
 * record the questions. Offsets are in seconds, negative for before the event, while the form
 * shows minutes and a direction.
 */
#include "mailservice.h"
#include "notifications.h"
#include "recordingprompter.h"
#include "reminderwindows.h"
#include "settings/actionform.h"
#include "settings/notificationpage.h"
#include "storage/cfg.h"
#include "storage/logger.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QStandardItemModel>
#include <QToolButton>

namespace {
struct Service {
    // Declared in this order because mail takes the first three and service takes mail; members
    // are built from the top down.
    TCFG cfg;
    RecordingPrompter prompter;
    TTextLog actionLog;
    TLogger logger;
    MailService mail{cfg, prompter, actionLog};
    NotificationService service{cfg, mail, actionLog, logger};
    explicit Service(const QStringList &stored) {
        QStringList lines;
        // Numbers the rules from 0, so the first becomes "0=1,skill,email,...".
        for (qsizetype i = 0; i < stored.size(); ++i)
            lines << QString::number(i) + QLatin1Char('=') + stored.at(i);
        service.Load(lines, {});
    }
};

TMyAction rule(const QString &stored) {
    TMyAction a;
    // The callback says yes to whatever the parser asks, so no rule is turned down on its account.
    a.loadFromString(stored, [](const QString &) { return true; });
    return a;
}
} // namespace

class NotificationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editor_showsTheRuleAndWritesItBack() {
        // Enabled, event, action, offset, characters and extra text. -900 seconds is 15 minutes
        // before, and [Bo] ticks Bo, the second name in the list.
        TMyAction a = rule(QStringLiteral("1,skill,email,-900,[Bo],a@x.net"));
        ActionForm form(a, {QStringLiteral("Ann"), QStringLiteral("Bo")}, {});
        QVERIFY(form.interval()->isChecked());
        QCOMPARE(form.minutes()->value(), 15);
        QCOMPARE(form.beforeAfter()->currentText(), QStringLiteral("before"));
        QVERIFY(form.specificCharacters()->isChecked());
        QCOMPARE(form.characterList()->item(1)->checkState(), Qt::Checked);
        QCOMPARE(form.extraLabel()->text(), QStringLiteral("TO"));

        // Index 1 is "after", so 10 minutes is stored as +600. The names are written in list
        // order, Ann before Bo.
        form.beforeAfter()->setCurrentIndex(1);
        form.minutes()->setValue(10);
        form.characterList()->item(0)->setCheckState(Qt::Checked);
        // Set by hand so that the check below can see accept() clear it.
        a.armed = true;
        form.accept();
        QCOMPARE(a.offset, 600);
        QCOMPARE(a.characters, (QStringList{QStringLiteral("Ann"), QStringLiteral("Bo")}));
        QCOMPARE(a.extra, QStringLiteral("a@x.net"));
        QVERIFY(!a.armed);

        ActionForm again(a, {QStringLiteral("Ann"), QStringLiteral("Bo")}, {});
        // On completion is stored as offset 0, even though the rule came in with 600, and all
        // characters as an empty list.
        again.onCompletion()->setChecked(true);
        again.allCharacters()->setChecked(true);
        again.accept();
        QCOMPARE(a.offset, 0);
        QVERIFY(a.characters.isEmpty());
    }

    void editor_enablingAndKindChanges() {
        TMyAction a = rule(QStringLiteral("1,skill,message,0,[],hello"));
        ActionForm form(a, {QStringLiteral("Ann")}, {});
        QVERIFY(form.timingGroup()->isEnabled());
        // [] means all characters, so the list is of no use until specific ones are chosen.
        QVERIFY(!form.characterList()->isEnabled());
        form.specificCharacters()->setChecked(true);
        QVERIFY(form.characterList()->isEnabled());
        form.eventChoice()->setCurrentIndex(int(TActionEvent::ServerDown));
        QVERIFY(!form.timingGroup()->isEnabled());
        QVERIFY(!form.characterGroup()->isEnabled());

        // Another kind than the rule's clears the field and relabels it; "..." asks with the kind's words.
        form.actionChoice()->setCurrentIndex(int(TActionKind::Email));
        QVERIFY(form.extraField()->text().isEmpty());
        QCOMPARE(form.extraLabel()->text(), QStringLiteral("TO"));
        QStringList asked;
        form.askText = [&](const QString &title, const QString &label, const QString &) {
            asked << title + QLatin1Char('|') + label;
            return QStringLiteral("b@y.org");
        };
        QString told;
        form.tell = [&](const QString &text) { told = text; };
        form.findChild<QToolButton *>()->click();
        QCOMPARE(asked, QStringList{QStringLiteral("send email|please enter the recipient email address")});
        QCOMPARE(form.extraField()->text(), QStringLiteral("b@y.org"));
        form.actionChoice()->setCurrentIndex(int(TActionKind::None));
        QCOMPARE(form.extraLabel()->text(), QString());
        form.findChild<QToolButton *>()->click();
        QCOMPARE(told, QStringLiteral("no extra data required"));
    }

    void editor_queueRuleIsWarnedOfBeforeItsEndOnly() {
        TMyAction a = rule(QStringLiteral("1,queueend,email,-7200,[Bo],a@x.net"));
        ActionForm form(a, {QStringLiteral("Ann"), QStringLiteral("Bo")}, {});
        QCOMPARE(form.eventChoice()->currentText(), QStringLiteral("queue running out"));
        QVERIFY(form.timingGroup()->isEnabled());
        QVERIFY(form.characterList()->isEnabled());
        QCOMPARE(form.minutes()->value(), 120);
        // The single choice is disabled through the combo box's item model, where item 1 is
        // "after".
        auto *choices = qobject_cast<QStandardItemModel *>(form.beforeAfter()->model());
        QVERIFY(choices && !choices->item(1)->isEnabled());
        // An untouched form must give back the same text: 120 minutes before is -7200 again.
        form.accept();
        QCOMPARE(a.asString(), QStringLiteral("1,queueend,email,-7200,[Bo],a@x.net"));

        // Coming from a skill rule set to "after", the choice falls back to "before".
        TMyAction b = rule(QStringLiteral("1,skill,email,600,[],a@x.net"));
        ActionForm other(b, {}, {});
        QCOMPARE(other.beforeAfter()->currentIndex(), 1);
        // 600 is 10 minutes after. Only the direction changes, so the stored offset becomes -600.
        other.eventChoice()->setCurrentIndex(int(TActionEvent::QueueEnd));
        QCOMPARE(other.beforeAfter()->currentIndex(), 0);
        other.accept();
        QCOMPARE(b.offset, -600);
        other.eventChoice()->setCurrentIndex(int(TActionEvent::Skill));
        QVERIFY(qobject_cast<QStandardItemModel *>(other.beforeAfter()->model())->item(1)->isEnabled());
    }

    void page_keepsARuleOfANewerVersion() {
        // marketalert is an event this program doesn't know. The rule can't be edited, but it is
        // kept word for word, and its box may still be unticked: only the leading 1 turns into 0.
        const QString newer = QStringLiteral("1,marketalert,email,-60,[],a@x.net");
        Service s({newer});
        TCFG cfg;
        NotificationPage page(cfg, &s.service, nullptr);
        QString told;
        page.tell = [&](const QString &text) { told = text; };
        bool edited = false;
        // The assignment is meant: it notes the call and returns true. editRow() must refuse
        // before getting here.
        page.editRule = [&](TMyAction &) { return edited = true; };
        page.editRow(0);
        QVERIFY(!edited);
        QVERIFY(told.contains(QStringLiteral("newer version")));
        page.list()->item(0)->setCheckState(Qt::Unchecked);
        page.apply();
        QCOMPARE(s.service.rules()[0]->asString(), QStringLiteral("0") + newer.mid(1));
    }

    void editor_testWritesBackThenFires() {
        TMyAction a = rule(QStringLiteral("1,skill,message,0,[],hello"));
        QString fired;
        ActionForm form(a, {}, [&](TMyAction &tried) { fired = tried.description(); });
        form.minutes()->setValue(5);
        form.interval()->setChecked(true);
        form.findChild<QPushButton *>(QStringLiteral("Test"))->click();
        // The rule came in with offset 0, so these 5 minutes show that the fields were written
        // back before the callback ran.
        QCOMPARE(fired, QStringLiteral("with skill, display message 5 minutes before completion"));
    }

    void page_addEditDeleteAndApply() {
        Service s({QStringLiteral("1,skill,email,-900,[],a@x.net"),
                   QStringLiteral("0,serverdown,message,0,[],down")});
        TCFG cfg;
        NotificationPage page(cfg, &s.service, nullptr);
        QCOMPARE(page.list()->count(), 2);
        QCOMPARE(page.list()->item(0)->text(),
                 QStringLiteral("with skill, send email 15 minutes before completion"));
        QCOMPARE(page.list()->item(1)->checkState(), Qt::Unchecked);

        // Edit, then Cancel: nothing changes.
        page.editRule = [](TMyAction &r) {
            // Changes the rule and then cancels; the 60 must not survive in the working rules.
            r.offset = 60;
            return false;
        };
        page.editRow(0);
        QCOMPARE(page.workingRules().front()->offset, -900);
        page.editRule = [](TMyAction &r) {
            r.action = TActionKind::Sound;
            r.extra = QStringLiteral("/s/new.wav");
            return true;
        };
        // Adding goes through editRule as well. The hook sets only action and extra, so skill,
        // offset 0 and all characters in the final text are the new rule's defaults.
        page.addRule();
        QCOMPARE(page.list()->count(), 3);
        QCOMPARE(page.list()->item(2)->checkState(), Qt::Checked);

        QStringList questions;
        // The question is counted first, so the first call answers no and the second yes; hence
        // the two deletions, of which only the second takes effect.
        page.confirm = [&](const QString &q) {
            questions << q;
            return questions.size() > 1;
        };
        page.deleteRow(0);
        QCOMPARE(page.list()->count(), 3);
        page.deleteRow(0);
        QCOMPARE(page.list()->count(), 2);
        QCOMPARE(questions.first(), QStringLiteral("Do you want to delete this action?"));

        page.list()->item(0)->setCheckState(Qt::Checked);
        // Nothing reaches the service before OK.
        QCOMPARE(s.service.rules().size(), size_t(2));
        page.apply();
        // Two rules, one added and one deleted: the number is 2 before and after, so the texts
        // below are the real check.
        QCOMPARE(s.service.rules().size(), size_t(2));
        QCOMPARE(s.service.rules()[0]->asString(), QStringLiteral("1,serverdown,message,0,[],down"));
        QCOMPARE(s.service.rules()[1]->asString(), QStringLiteral("1,skill,sound,0,[],/s/new.wav"));
    }

    void reminderWindows_showTheirTexts() {
        TReminder r;
        r.heading = QStringLiteral("Skill Training Reminder");
        r.stamp = QStringLiteral("10/01/2024 12:00:00");
        r.text = QStringLiteral("\r\ncharacter: Ann\r\nskill training complete!\r\n");
        r.snoozeText = r.text;
        r.message = QStringLiteral("go dock");
        ActionMessageForm plain(r);
        QCOMPARE(plain.windowTitle(), QStringLiteral("friendly reminder"));
        QCOMPARE(plain.findChild<QLabel *>(QStringLiteral("heading"))->text(), r.heading);
        // The message comes first, then the text with its own leading blank line; toPlainText()
        // gives \n for the stored \r\n.
        QCOMPARE(plain.findChild<QPlainTextEdit *>()->toPlainText(),
                 QStringLiteral("go dock\n\ncharacter: Ann\nskill training complete!\n"));

        ActionMessageOutlookForm outlook(r);
        QVERIFY(outlook.windowTitle().startsWith(QStringLiteral("Reminder - ")));
        QCOMPARE(outlook.information()->text(), QStringLiteral("Location:"));
        const QList<QPushButton *> buttons = outlook.findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            if (b->text() == QStringLiteral("Snooze"))
                b->click();
        // Snooze swaps "Location:" for the message and snoozeText, here without the last line
        // break that the plain window keeps.
        QCOMPARE(outlook.information()->text(),
                 QStringLiteral("go dock\n\ncharacter: Ann\nskill training complete!"));
    }
};

QTEST_MAIN(NotificationsTest)
#include "notifications_test.moc"
