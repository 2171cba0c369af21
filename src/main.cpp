/*
 * Turns the command line into one of three ways to run: with windows, as a headless service, or
 * for a single command, with help and version answered early. A rough scan of argv comes first,
 * because it decides which application object to build; the real parser takes its arguments from
 * that object. Usage errors return before the controller exists. Then the controller gets its
 * folder and early settings, the single-instance check is made, and one front end takes over and
 * supplies the exit status.
 */
#include "appfolder.h"
#include "commands.h"
#include "guardedapplication.h"
#include "controller.h"
#include "guifrontend.h"
#include "guiprompter.h"
#include "headlessfrontend.h"
#include "headlessprompter.h"
#include "singleinstance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {
struct Launch {
    bool headless = false;
    bool command = false;
    bool infoOnly = false; // --help / --version
};

// Decides the kind of application object before one exists: widgets need a display.
Launch prescan(int argc, char **argv)
{
    Launch l;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--appdir" || a == "--run-for") {
            // Skips the option's value, so that in "--appdir /data" the path is not taken for a
            // command. The joined form "--appdir=/data" is a single word that starts with a dash,
            // so it matches no branch.
            ++i;
        } else if (a == "--headless") {
            l.headless = true;
        } else if (a == "--help" || a == "-h" || a == "--version" || a == "-v") {
            l.infoOnly = true;
        } else if (!a.startsWith('-')) {
            l.command = true;
        }
    }
    return l;
}

// An empty variable counts as unset. QT_QPA_PLATFORM is enough on its own, since it can name a
// platform plugin that needs no display server.
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Goes to stdout when help was asked for and to stderr after a usage error, so that error text
// does not mix with normal output.
void printUsage(QCommandLineParser &parser, FILE *to)
{
    QString text = parser.helpText();
    text += QStringLiteral("\nCommands:\n");
    for (const QString &line : Commands::usageLines())
        text += QStringLiteral("  ") + line + QLatin1Char('\n');
    text += QStringLiteral("\nExit status: 0 on success, 1 when a command fails, 2 for a usage error.\n"
                           "Report bugs to: %1\n")
                .arg(QString::fromLatin1(Controller::kSupportAddress));
    std::fputs(text.toLocal8Bit().constData(), to);
}
} // namespace

int main(int argc, char **argv)
{
    Launch launch = prescan(argc, argv);
    if (!launch.headless && !launch.command && !launch.infoOnly && !haveDisplay()) {
        std::fprintf(stderr, "skillwright: no display found, running headless\n");
        launch.headless = true;
    }
    const bool gui = !launch.headless && !launch.command && !launch.infoOnly;
    using GuiApp = GuardedApplication<QApplication>;
    using CoreApp = GuardedApplication<QCoreApplication>;
    if (gui) // the built-in browser window (Qt WebEngine) shares the GL context of the widgets
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Without windows the signature images still need fonts, and Qt Charts a widgets application:
    // headless runs and commands get one on the offscreen platform; --help and --version need none.
    const bool widgets = !launch.infoOnly;
    // Qt picks the platform plugin while the application is constructed, so the variable must be
    // set first. A value chosen by the user is kept.
    if (!gui && widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the prompters and the controller, so it is destroyed after them.
    std::unique_ptr<QCoreApplication> app(widgets ? static_cast<QCoreApplication *>(new GuiApp(argc, argv))
                                                  : new CoreApp(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("Skillwright"));
    QCoreApplication::setOrganizationName(QStringLiteral("Northgale"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(Controller::kFileVersion));
    if (gui) // the desktop pairs the windows with the installed skillwright.desktop
        QGuiApplication::setDesktopFileName(QStringLiteral("skillwright"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Skillwright, a training companion for EVE Online characters."));
    const QCommandLineOption appDirOption(QStringLiteral("appdir"), QStringLiteral("Use DIR as the application folder."),
                                          QStringLiteral("DIR"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Run without windows until SIGINT or SIGTERM."));
    const QCommandLineOption runForOption(QStringLiteral("run-for"),
                                          QStringLiteral("Shut down in order after SECONDS (0: right after start-up)."),
                                          QStringLiteral("SECONDS"));
    parser.addOptions({appDirOption, headlessOption, runForOption});
    parser.addHelpOption();
    parser.addVersionOption();
    // Words after the command are its own ("version check --yes", "ship tree --all"), not the program's options.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("A command to run, then exit (see below)."),
                                 QStringLiteral("[COMMAND [ARGS...]]"));
    // parse() only reports a failure, while process() would print its own text and exit, bypassing
    // the usage text and exit codes used here.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "skillwright: %s\n\n", qPrintable(parser.errorText()));
        printUsage(parser, stderr);
        return Commands::kUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        printUsage(parser, stdout);
        return Commands::kOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("Skillwright %s\n", Controller::kFileVersion);
        return Commands::kOk;
    }
    // -1 means no time limit; 0 is a valid request, so absence needs a value of its own.
    int runFor = -1;
    if (parser.isSet(runForOption)) {
        bool ok = false;
        runFor = parser.value(runForOption).toInt(&ok);
        if (!ok || runFor < 0) {
            std::fprintf(stderr, "skillwright: --run-for needs a number of seconds\n\n");
            printUsage(parser, stderr);
            return Commands::kUsage;
        }
    }
    QStringList commandArgs = parser.positionalArguments();
    if (!commandArgs.isEmpty() && !Commands::isValid(commandArgs)) {
        std::fprintf(stderr, "skillwright: unknown command or wrong arguments: %s\n\n",
                     qPrintable(commandArgs.join(QLatin1Char(' '))));
        printUsage(parser, stderr);
        return Commands::kUsage;
    }

    // The prompters are declared before the controller, which is given one of them, so they
    // outlive it.
    HeadlessPrompter headlessPrompter;
    GuiPrompter guiPrompter;
    Prompter &prompter = gui ? static_cast<Prompter &>(guiPrompter) : headlessPrompter;
    Controller controller(prompter);
    headlessPrompter.setLogSink([&controller](const QString &line) { controller.appLog().Add(line); });
    const auto onException = [&controller](const QString &message) { controller.HandleGlobalException(message); };
    // The cast has to name the class that was really constructed, so it tests the same flag as the
    // construction above.
    if (widgets)
        static_cast<GuiApp *>(app.get())->setExceptionHandler(onException);
    else
        static_cast<CoreApp *>(app.get())->setExceptionHandler(onException);

    // Settings file first: the single-instance and start-up keys are read before any window.
    QString folderError;
    controller.SetApplicationFolder(ResolveApplicationFolder(parser.value(appDirOption), &folderError));
    controller.cfg().LoadEarly();

    SingleInstance instance(controller.cfg().SettingsFile);
    // acquire() is not called when runOnlyOnce is off. A second copy with windows counts as
    // success, but a command or a headless run has not done its work and so returns failure.
    if (controller.cfg().runOnlyOnce && !instance.acquire()) {
        if (!gui) {
            std::fprintf(stderr,
                         "skillwright: another instance is already running on %s; it was asked to show its window\n",
                         qPrintable(controller.cfg().AppDir));
            return Commands::kFailure;
        }
        return Commands::kOk; // the first instance comes to the front instead
    }
    // Held back until here, so that a second instance leaves without showing the folder error.
    if (!folderError.isEmpty())
        prompter.error(folderError);

    // The temporary front end lives until its run method has returned, so it is gone before the
    // instance, the controller and the application are destroyed.
    if (!commandArgs.isEmpty())
        return HeadlessFrontEnd(controller).runCommand(commandArgs);
    if (!gui)
        return HeadlessFrontEnd(controller).runService(runFor);
    return GuiFrontEnd(controller, guiPrompter, &instance).run(runFor);
}
