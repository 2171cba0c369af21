// A headless run of a many-character folder killed at random moments while it saves: settings.dat is
// always either the last completed save or the new one, never a half-rewritten section.
#include "manycharacters.h"
#include "model/baseskillset.h"
#include "storage/inifile.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <random>

namespace {

QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QStringList runArgs(const QString &appDir)
{
    return {QStringLiteral("--appdir"), appDir, QStringLiteral("--headless"), QStringLiteral("--run-for"),
            QStringLiteral("0")};
}

// Milliseconds of a run that is left to end by itself.
qint64 cleanRunMillis(const QString &appDir)
{
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment());
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral(SKW_BINARY), runArgs(appDir));
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << "run failed: " << p.readAllStandardError().toStdString();
    return std::max<qint64>(timer.elapsed(), 20);
}

// Section -> its "key=value" lines.
using Contents = QMap<QString, QStringList>;

Contents contentsOf(const QString &settingsFile)
{
    const TIniFile ini(settingsFile);
    Contents contents;
    for (const QString &section : ini.ReadSections())
        contents.insert(section, ini.ReadSectionValues(section));
    return contents;
}

QStringList keysOf(const QStringList &lines)
{
    QStringList keys;
    for (const QString &line : lines)
        keys.append(line.section(u'=', 0, 0));
    return keys;
}

// Every section and key of the saved state is there; queues and accounts line for line. (A character's
// skill points move on with the training from run to run.)
void expectKept(const Contents &saved, const Contents &now, const std::string &when)
{
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const std::string section = it.key().toStdString();
        ASSERT_TRUE(now.contains(it.key())) << when << ": section " << section << " is gone";
        if (it.key().startsWith(QStringLiteral("skillqueue.")) || it.key().startsWith(QStringLiteral("account")))
            EXPECT_EQ(now.value(it.key()).join(u'\n').toStdString(), it.value().join(u'\n').toStdString())
                << when << ": section " << section;
        else
            EXPECT_EQ(keysOf(now.value(it.key())).join(u' ').toStdString(), keysOf(it.value()).join(u' ').toStdString())
                << when << ": section " << section;
    }
}

} // namespace

TEST(SaveUnderKill, settingsAreTheLastCompletedSaveAfterEveryKill)
{
    TBaseSkillSet skills;
    ASSERT_EQ(skills.LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml")), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(WriteManyCharacterFolder(dir.path(), skills));
    const QString settingsFile = dir.filePath(QStringLiteral("settings.dat"));

    // A clean run settles the folder (files written for the first time, queues tidied); a second one
    // times a run as it will be repeated below.
    cleanRunMillis(dir.path());
    qint64 runMillis = cleanRunMillis(dir.path());
    ASSERT_FALSE(HasFailure());
    const Contents saved = contentsOf(settingsFile);
    ASSERT_GE(saved.size(), 100);
    for (const char *queue : {"skillqueue.Scale Pilot 01", "skillqueue.Scale Pilot 50"})
        ASSERT_GE(saved.value(QLatin1String(queue)).size(), 50) << queue;

    // The saves come in the last part of a run: most kills land there. Run times vary with the
    // machine's load, so the window follows the last run that was not killed.
    std::mt19937 random(20261216);
    int killed = 0;
    for (int i = 0; i < 40; ++i) {
        QProcess p;
        p.setProcessEnvironment(headlessEnvironment());
        QElapsedTimer timer;
        timer.start();
        p.start(QStringLiteral(SKW_BINARY), runArgs(dir.path()));
        ASSERT_TRUE(p.waitForStarted());
        const bool ended =
            p.waitForFinished(int(std::uniform_int_distribution<qint64>(runMillis * 3 / 10, runMillis)(random)));
        if (ended) {
            runMillis = std::max<qint64>(timer.elapsed(), 20);
        } else {
            p.kill();
            p.waitForFinished();
            ++killed;
        }
        expectKept(saved, contentsOf(settingsFile), "after run " + std::to_string(i));
        if (HasFatalFailure())
            return;
    }
    EXPECT_GE(killed, 10) << "too few runs were killed to tell";

    cleanRunMillis(dir.path());
    expectKept(saved, contentsOf(settingsFile), "after a clean run");
}
