/*
 * Starts a site program as a child process, takes its ports from the first line it prints, and
 * ends it with SIGTERM. The constructor blocks until that line arrives or start() gives up, so the
 * ports are settled before a test uses them. start() and stop() exist twice, once on QProcess and
 * once on posix_spawn for ThreadSanitizer builds, behind the same constructor and destructor. The
 * derived class passes the resulting address on to the server settings.
 */
#pragma once

#include "storage/serversettings.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SKW_TSAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
// GCC announces ThreadSanitizer with this macro, while Clang answers through __has_feature above.
#define SKW_TSAN_BUILD 1
#endif

#ifdef SKW_TSAN_BUILD
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
extern char **environ;
#endif

// One running skw-gamesite on free loopback ports; stopped when the object goes.
class GameSiteProcess {
public:
    GameSiteProcess(const QString &program, const QString &dataFolder, const QStringList &options = {})
    {
        const QStringList arguments = QStringList{dataFolder, QStringLiteral("--quiet")} + options;
        const QString text = QString::fromLatin1(start(program, arguments));
        const auto http = QRegularExpression(QStringLiteral("http=(\\d+)")).match(text);
        const auto status = QRegularExpression(QStringLiteral("status=(\\d+)")).match(text);
        // A line holding "http=8080 status=8081" gives 8080 and 8081. A missing entry leaves its
        // port at 0, which running() takes as a failed start.
        httpPort = http.hasMatch() ? http.captured(1).toInt() : 0;
        statusPort = status.hasMatch() ? status.captured(1).toInt() : 0;
    }

    // A test may call stop() earlier to check the result; the call here then finds the process
    // gone and sends no signal.
    ~GameSiteProcess() { stop(); }

    bool running() const { return httpPort > 0 && statusPort > 0; }
    QString site() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort); }
    QString statusAddress() const { return QStringLiteral("127.0.0.1:%1").arg(statusPort); }

    int httpPort = 0;
    int statusPort = 0;

#ifndef SKW_TSAN_BUILD
    // True when the program ended on SIGTERM by itself with exit code 0.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
            return false;
        }
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    // The site's first line, which names its ports.
    QByteArray start(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QByteArray line;
        // The 10 seconds apply to each wait for more output, not to the whole loop. A timeout or
        // an early exit ends it with whatever was read, possibly nothing.
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAll();
        return line;
    }

    QProcess m_process;
#else
    // ThreadSanitizer cannot follow the clone() that QProcess starts its child with (it loses track
    // of the parent's locks, or stops on a failed check), so this build spawns the site itself.
    bool stop()
    {
        if (m_pid <= 0)
            return m_stoppedCleanly;
        ::kill(m_pid, SIGTERM);
        bool clean = waitFor(10000);
        // waitFor() zeroes m_pid once the child is reaped, so a positive value here means SIGTERM
        // did not end it in time.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitFor(-1);
            clean = false;
        }
        if (m_output >= 0)
            ::close(m_output);
        m_output = -1;
        m_stoppedCleanly = clean;
        return clean;
    }

private:
    QByteArray start(const QString &program, const QStringList &arguments)
    {
        int out[2];
        // O_CLOEXEC keeps the original pipe ends out of the child; the copy that dup2 makes on its
        // standard output does not inherit the flag.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return {};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<QByteArray> words{program.toLocal8Bit()};
        for (const QString &argument : arguments)
            words.push_back(argument.toLocal8Bit());
        // These pointers refer to the buffers inside `words`, which must stay alive and unchanged
        // until posix_spawn returns.
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_output = out[0];
        if (spawned != 0) {
            // After a failed spawn the pid is unspecified; 0 stops stop() from signalling an
            // unrelated process.
            m_pid = 0;
            return {};
        }
        QByteArray line;
        char buffer[256];
        pollfd ready{m_output, POLLIN, 0};
        // The parent has closed its own write end by now, so a child that exits early yields end
        // of file and read() returns 0.
        while (!line.contains('\n') && ::poll(&ready, 1, 10000) > 0) {
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, n);
        }
        return line;
    }

    // Reaps the site within `ms` (-1: however long); true when it exited by itself with code 0.
    bool waitFor(int ms)
    {
        // A pidfd becomes readable when the process exits, which lets poll() put a time limit on
        // the wait.
        const int handle = int(::syscall(SYS_pidfd_open, m_pid, 0));
        if (handle >= 0) {
            pollfd ended{handle, POLLIN, 0};
            ::poll(&ended, 1, ms);
            ::close(handle);
        }
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs; m_pid then stays set for the
        // caller to act on.
        if (::waitpid(m_pid, &status, handle >= 0 ? WNOHANG : 0) != m_pid)
            return false;
        m_pid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t m_pid = 0;
    int m_output = -1;
    bool m_stoppedCleanly = false;
#endif
};

#ifdef SKW_GAMESITE
// skw-gamesite with the example accounts and the given fault rules, and the server settings that point
// the program at it.
class ExampleGameSite : public GameSiteProcess {
public:
    explicit ExampleGameSite(const QStringList &faults = {})
        : GameSiteProcess(QStringLiteral(SKW_GAMESITE), QStringLiteral(SKW_GAMESITE_EXAMPLE), faultArguments(faults))
    {
        // The qualified call checks the ports; this class's own running() looks at servers.site,
        // which is only being filled in here.
        if (GameSiteProcess::running())
            servers.site = site();
        servers.portrait = servers.site + QStringLiteral("/serv.asp?s=64&c=%d");
    }
    bool running() const { return servers.site.contains(QLatin1String("127.0.0.1")); }

    TServerSettings servers;

private:
    static QStringList faultArguments(const QStringList &faults)
    {
        // Each rule gets its own switch: "a" and "b" become --fault a --fault b.
        QStringList args;
        for (const QString &fault : faults)
            args << QStringLiteral("--fault") << fault;
        return args;
    }
};
#endif
