#include "controller.h"
#include "prompter.h"
#include "queueoverviewwindow.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
class QuietPrompter final : public Prompter {
public:
    void error(const QString &) override {}
    void warning(const QString &) override {}
    void info(const QString &) override {}
    bool question(const QString &, bool d) override { return d; }
    std::optional<QString> password(const QString &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return false; }
};
} // namespace

class QueueOverviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two characters of the sheet fixtures: one with queued steps and nothing training (red, first),
    // one with an empty queue (last).
    void rows_sortByQueueEndAndFlagWhatNeedsAction()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("XML"));
        QFile::copy(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"), dir.filePath(QStringLiteral("data/skills.xml")));
        QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/kestrel.xml"), dir.filePath(QStringLiteral("XML/90000001.xml")));
        QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/vorn.xml"), dir.filePath(QStringLiteral("XML/90000002.xml")));
        QFile settings(dir.filePath(QStringLiteral("settings.dat")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[application]\nrunOnlyOnce=0\n[accounts]\npilot=1#0#\n[account.pilot]\n"
                       "characters=Aria Kestrel#Tor Vorn\n[character.Aria Kestrel]\nID=90000001\n"
                       "[character.Tor Vorn]\nID=90000002\n[skillqueue.Tor Vorn]\n1#Navigation=0-2\n");
        settings.close();
        QuietPrompter prompter;
        Controller controller(prompter);
        controller.SetApplicationFolder(dir.path());
        controller.FormCreate();
        controller.Initialize();

        QueueOverviewWindow window(controller);
        QTableWidget *table = window.table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Tor Vorn"));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("not training"));
        QVERIFY(table->item(0, 1)->text() != u"-");
        QCOMPARE(table->item(0, 0)->background().color(), QColor(0xff, 0xc8, 0xc8));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Aria Kestrel"));
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("-"));
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("empty"));
        controller.ShutDown();
    }
};

QTEST_MAIN(QueueOverviewTest)
#include "queueoverview_test.moc"
