#pragma once

// Tor Vorn of the sheet fixtures in an application folder of his own, with the shipped skills,
// ships, messages and scripts, on a pinned clock (Monday 3 March 2008, 12:00), and the main window
// started on it.

#include "controller.h"
#include "mainwindow.h"
#include "recordingprompter.h"
#include "util/datetime.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class VornWindow {
public:
    // `settings` follows Tor Vorn's account lines in settings.dat; `prepare` may add files to the
    // folder before the program reads it.
    explicit VornWindow(const QByteArray &settings = {}, const std::function<void(const QDir &)> &prepare = {})
    {
        Clock::setInstance(&clock);
        const QDir folder(dir.path());
        folder.mkpath(QStringLiteral("data"));
        folder.mkpath(QStringLiteral("XML"));
        QFile::copy(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"), folder.filePath(QStringLiteral("data/skills.xml")));
        for (const char *name : {"messages.bfs", "scripts.bfs"})
            QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name), folder.filePath(QLatin1String(name)));
        for (const char *name : {"ships.pak", "master.pak", "market.txt"})
            QFile::copy(QStringLiteral(SKW_SHIPPED_DATA "/") + QLatin1String(name),
                        folder.filePath(QStringLiteral("data/") + QLatin1String(name)));
        QFile::copy(QStringLiteral(SKW_TEST_DATA "/sheets/vorn.xml"), folder.filePath(QStringLiteral("XML/90000002.xml")));
        QFile s(folder.filePath(QStringLiteral("settings.dat")));
        if (s.open(QIODevice::WriteOnly))
            s.write("[accounts]\npilot=1,0,\n[account.pilot]\ncharacters=Tor Vorn\n[character.Tor Vorn]\nID=90000002\n" +
                    settings);
        s.close();
        if (prepare)
            prepare(folder);
        controller.SetApplicationFolder(dir.path());
        window = std::make_unique<MainWindow>(controller);
        controller.FormCreate();
        controller.Initialize();
    }
    ~VornWindow()
    {
        window.reset();
        Clock::setInstance(nullptr);
    }
    VornWindow(const VornWindow &) = delete;
    VornWindow &operator=(const VornWindow &) = delete;

    TCharacter *vorn() const { return controller.FindCharacter(QStringLiteral("Tor Vorn")); }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2008, 3, 3), QTime(12, 0))};
    RecordingPrompter prompter;
    Controller controller{prompter};
    std::unique_ptr<MainWindow> window;
};
