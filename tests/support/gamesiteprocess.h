#pragma once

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

    ~GameSiteProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    bool running() const { return httpPort > 0 && statusPort > 0; }
    QString site() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort); }
    QString statusAddress() const { return QStringLiteral("127.0.0.1:%1").arg(statusPort); }

    int httpPort = 0;
    int statusPort = 0;

private:
    QProcess m_process;
};
