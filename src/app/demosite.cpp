/*
 * Runs a separate site process and builds server settings that point at it on the loopback
 * address. Start finds the program and its data, launches the process and reads the port numbers
 * from its standard output. Servers turns those ports into addresses, so it is useful only after
 * Start has returned true.
 */
#include "demosite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// With folder set a candidate must be a directory, otherwise an executable file. The first match
// wins, so callers list installed places before the build tree's.
QString firstExisting(const QStringList &candidates, bool folder)
{
    for (const QString &path : candidates) {
        const QFileInfo info(path);
        if (folder ? info.isDir() : (info.isFile() && info.isExecutable()))
            return info.absoluteFilePath();
    }
    return {};
}

QString exeDir()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}
} // namespace

DemoSite::~DemoSite()
{
    Stop();
}

QString DemoSite::Program()
{
    const QString dir = exeDir();
    if (dir.isEmpty())
        return {};
    return firstExisting({dir + QStringLiteral("/../libexec/skillwright/skw-gamesite"),
                          dir + QStringLiteral("/../tools/skw-gamesite")},
                         false);
}

QString DemoSite::DataFolder()
{
    const QString dir = exeDir();
    if (dir.isEmpty())
        return {};
    QStringList candidates{dir + QStringLiteral("/../share/skillwright/demo-site")};
#ifdef SKW_DEMO_SITE_DATA
    candidates << QStringLiteral(SKW_DEMO_SITE_DATA); // the build tree's
#endif
    return firstExisting(candidates, true);
}

bool DemoSite::Start(QString *error)
{
    if (Running())
        return true;
    const QString program = Program();
    const QString data = DataFolder();
    if (program.isEmpty() || data.isEmpty()) {
        *error = QStringLiteral("the demo site is not installed with this program");
        return false;
    }
    m_process.setProgram(program);
    m_process.setArguments({data, QStringLiteral("--quiet")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    QByteArray line;
    // Output may arrive in pieces, so it is gathered until a line break is seen. The limit applies
    // to each wait, not to the whole start.
    while (!line.contains('\n') && m_process.waitForReadyRead(kStartWaitMs))
        line += m_process.readAllStandardOutput();
    // A line with "http=8080 status=8081" yields the ports 8080 and 8081.
    const auto ports = QRegularExpression(QStringLiteral("http=(\\d+) status=(\\d+)")).match(QString::fromLatin1(line));
    if (!ports.hasMatch()) {
        *error = QStringLiteral("the demo site did not start: %1").arg(m_process.errorString());
        Stop();
        return false;
    }
    m_http = ports.captured(1).toInt();
    m_status = ports.captured(2).toInt();
    return true;
}

void DemoSite::Stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // The process gets five seconds to end on request before it is killed.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    m_http = 0;
}

TServerSettings DemoSite::Servers() const
{
    TServerSettings servers;
    servers.site = QStringLiteral("http://127.0.0.1:%1").arg(m_http);
    servers.portrait = servers.site + QStringLiteral("/serv.asp?s=64&c=%d");
    servers.status = QStringLiteral("127.0.0.1:%1").arg(m_status);
    return servers;
}
