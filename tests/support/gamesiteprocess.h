#pragma once

#include "storage/serversettings.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

// One running skw-gamesite on free loopback ports; stopped when the object goes.
class GameSiteProcess {
public:
    GameSiteProcess(const QString &program, const QString &dataFolder, const QStringList &options = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(QStringList{dataFolder, QStringLiteral("--quiet")} + options);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAll();
        const QString text = QString::fromLatin1(line);
        const auto http = QRegularExpression(QStringLiteral("http=(\\d+)")).match(text);
        const auto status = QRegularExpression(QStringLiteral("status=(\\d+)")).match(text);
        httpPort = http.hasMatch() ? http.captured(1).toInt() : 0;
        statusPort = status.hasMatch() ? status.captured(1).toInt() : 0;
    }

    ~GameSiteProcess() { stop(); }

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

    bool running() const { return httpPort > 0 && statusPort > 0; }
    QString site() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort); }
    QString statusAddress() const { return QStringLiteral("127.0.0.1:%1").arg(statusPort); }

    int httpPort = 0;
    int statusPort = 0;

private:
    QProcess m_process;
};

#ifdef SKW_GAMESITE
// skw-gamesite with the example accounts and the given fault rules, and the server settings that point
// the program at it.
class ExampleGameSite : public GameSiteProcess {
public:
    explicit ExampleGameSite(const QStringList &faults = {})
        : GameSiteProcess(QStringLiteral(SKW_GAMESITE), QStringLiteral(SKW_GAMESITE_EXAMPLE), faultArguments(faults))
    {
        if (GameSiteProcess::running())
            servers.site = site();
        servers.portrait = servers.site + QStringLiteral("/serv.asp?s=64&c=%d");
    }
    bool running() const { return servers.site.contains(QLatin1String("127.0.0.1")); }

    TServerSettings servers;

private:
    static QStringList faultArguments(const QStringList &faults)
    {
        QStringList args;
        for (const QString &fault : faults)
            args << QStringLiteral("--fault") << fault;
        return args;
    }
};
#endif
