/*
 * Checks the export job editor and the page that lists the jobs, without opening a dialog for
 * messages or questions. The form works on one TExportItem, and WriteBack() returns a complaint,
 * or an empty string when the job is accepted. The page edits its own rows and hands them to the
 * ExportService only in apply(). Its tell, confirm and editJob hooks are replaced by lambdas, so
 * the test decides the answers and sees the messages.
 */
#include "exportservice.h"
#include "mailservice.h"
#include "recordingprompter.h"
#include "settings/exportjobform.h"
#include "settings/exportpage.h"
#include "storage/cfg.h"
#include "storage/logger.h"
#include "storage/scriptprovider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class ExportPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void form_validatesInTheOrderOfItsChecks() {
        QTemporaryDir dir;
        struct Case {
            const char *name;
            std::function<void(ExportJobForm &)> edit;
            QString message;
        };
        const QList<Case> cases{
            {"no name", [](ExportJobForm &f) { f.name->clear(); },
             QStringLiteral("please enter a name for this job")},
            {"bad time",
             [](ExportJobForm &f) {
                 // The job starts with minutes 0, so a daily schedule (1440 minutes) is chosen
                 // before the time is spoiled.
                 f.every->setCurrentIndex(f.every->findData(1440));
                 f.time->setCurrentText(QStringLiteral("25:99"));
             },
             QStringLiteral("please enter a valid time")},
            {"mail without address", [](ExportJobForm &f) { f.email->setChecked(true); },
             QStringLiteral("please enter a recipient email address")},
            {"missing folder", [](ExportJobForm &f) { f.folder->setText(QStringLiteral("/no/such/folder")); },
             QStringLiteral("please enter a valid local folder")},
            {"ftp without host", [](ExportJobForm &f) { f.remote->setChecked(true); },
             QStringLiteral("please enter a hostname for the ftp server")},
            {"no character", [](ExportJobForm &f) { f.characters->item(0)->setCheckState(Qt::Unchecked); },
             QStringLiteral("please specify at least one character")},
            {"all good", [](ExportJobForm &) {}, QString()},
        };
        for (const Case &c : cases) {
            // Each case gets a fresh job that passes the checks, then breaks one thing, so a
            // message can only come from that edit; the last case changes nothing and expects an
            // empty string.
            TExportItem job;
            job.name = QStringLiteral("daily");
            job.minutes = 0;
            job.localFolder = dir.path();
            // Ann is item 0 and the only one ticked, so unticking her leaves the job with no
            // character.
            job.characters = QStringLiteral("Ann");
            ExportJobForm form(job, {QStringLiteral("Ann"), QStringLiteral("Bo")}, {});
            c.edit(form);
            QCOMPARE(form.WriteBack(), c.message);
        }
    }

    void form_showsScheduleAndFormatRules() {
        TExportItem odd;
        odd.minutes = 2000; // no such frequency: shown as not chosen, and not scheduled
        odd.content = ExportContent::kSnapshot;
        ExportJobForm form(odd, {}, {});
        QCOMPARE(form.every->currentIndex(), -1);
        QCOMPARE(form.nextJob->text(), QStringLiteral("this is not an automatic job"));
        QVERIFY(!form.format->isEnabled());
        form.type->setCurrentIndex(form.type->findData(ExportContent::kQueue));
        QVERIFY(form.format->isEnabled());
        form.every->setCurrentIndex(form.every->findData(10080));
        // 10080 minutes is 7 * 24 * 60, a week, which brings up the weekday. The form is never
        // shown, so isVisible() would be false; isVisibleTo() asks whether the field would appear
        // with the form.
        QVERIFY(form.weekday->isVisibleTo(&form));
        QVERIFY(form.nextJob->text() != QStringLiteral("this is not an automatic job"));
        // Typing a host chooses the remote location.
        QTest::keyClicks(form.host, QStringLiteral("ftp.example.net"));
        QVERIFY(form.remote->isChecked());
    }

    void page_listEditsAndApply() {
        TCFG cfg;
        RecordingPrompter prompter;
        TTextLog actionLog;
        TScriptProvider scripts;
        MailService mail(cfg, prompter, actionLog);
        ExportService service(cfg, scripts, mail, actionLog, prompter);
        for (const char *name : {"first", "second"}) {
            auto job = std::make_unique<TExportItem>();
            job->name = QString::fromLatin1(name);
            job->active = true;
            // A fixed value that would show at once if apply() reset or recomputed the schedule.
            job->nextRun = TDateTime(45000.5);
            service.list().add(std::move(job));
        }
        ExportPage page(cfg, &service, nullptr);
        QStringList told;
        page.tell = [&](const QString &text) { told << text; };
        page.confirm = [](const QString &) { return true; };
        QCOMPARE(page.list()->count(), 2);
        // -1 stands for no selected row.
        page.exportNow(-1);
        QCOMPARE(told, QStringList{QStringLiteral("select an export job first")});
        page.duplicateRow(0);
        QCOMPARE(page.list()->item(2)->text(), QStringLiteral("copy of first"));
        // Takes the place of the edit dialog; returning true accepts the change.
        page.editJob = [](TExportItem &job) {
            job.name = QStringLiteral("renamed");
            return true;
        };
        page.editRow(1);
        // Rows were first, second, copy of first. Row 1 has become renamed, and deleting row 0
        // moves it up, so the box unticked next belongs to renamed.
        page.deleteRow(0);
        page.list()->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(service.list().count(), 2); // nothing reaches the jobs before OK
        page.apply();
        // Two jobs plus one copy minus one deletion is again 2, so only the names below prove that
        // the edits arrived.
        QCOMPARE(service.list().count(), 2);
        QCOMPARE(service.list().at(0)->name, QStringLiteral("renamed"));
        QVERIFY(!service.list().at(0)->active);
        // Editing keeps the run-time schedule.
        QCOMPARE(service.list().at(0)->nextRun.value(), 45000.5);
        QCOMPARE(service.list().at(1)->name, QStringLiteral("copy of first"));
    }
};

QTEST_MAIN(ExportPageTest)
#include "exportpage_test.moc"
