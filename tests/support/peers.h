#pragma once

// Mail and FTP servers on 127.0.0.1 for the tests: aiosmtpd, pyftpdlib and dovecot, each started on a
// free port for one test and stopped with it.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

// A program that prints "READY <port>" once it listens; it ends when its standard input closes.
class PeerProcess {
public:
    PeerProcess(const QString &program, const QStringList &arguments) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        QByteArray out;
        while (m_process.waitForReadyRead(15000)) {
            out += m_process.readAllStandardOutput();
            if (const qsizetype at = out.indexOf("READY "); at >= 0 && out.indexOf('\n', at) > at) {
                port = out.mid(at + 6, out.indexOf('\n', at) - at - 6).trimmed().toInt();
                break;
            }
        }
    }
    ~PeerProcess() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    int port = 0;

private:
    QProcess m_process;
};

inline QString peerScript(const char *name) {
    return QStringLiteral(SKW_SOURCE_DIR "/tests/support/peers/") + QLatin1String(name);
}

// aiosmtpd storing each accepted message as JSON; with a login, sending needs it.
class SmtpPeer {
public:
    explicit SmtpPeer(const QString &login = QString(), bool starttls = false)
        : m_process(QStringLiteral("/usr/bin/python3"),
                    QStringList{peerScript("smtp_peer.py"), QStringLiteral("--store"), m_dir.path()} +
                        (login.isEmpty() ? QStringList() : QStringList{QStringLiteral("--login"), login}) +
                        (starttls ? QStringList{QStringLiteral("--starttls")} : QStringList())) {}
    int port() const { return m_process.port; }
    QString folder() const { return m_dir.path(); }
    // The stored messages, oldest first.
    QList<QJsonObject> messages() const {
        QList<QJsonObject> out;
        const QStringList names =
            QDir(m_dir.path()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QFile file(m_dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(file.readAll()).object();
        }
        return out;
    }
    // How many sessions greeted the server.
    int greetings() const {
        QFile file(m_dir.filePath(QStringLiteral("connections.log")));
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

private:
    QTemporaryDir m_dir;
    PeerProcess m_process;
};

// pyftpdlib with one user whose home is `home`; with `proxyLogin` ("user:password", user may be empty)
// it plays an FTP proxy that records the commands it gets.
class FtpPeer {
public:
    FtpPeer(const QString &home, const QString &login, const QString &proxyLogin = QString(),
            const QString &target = QString())
        : m_record(QDir(home).absoluteFilePath(QStringLiteral("../ftp-commands.log")))
        , m_process(QStringLiteral("/usr/bin/python3"),
                    arguments(home, login, proxyLogin, target, m_record)) {}
    int port() const { return m_process.port; }
    QStringList commands() const {
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    static QStringList arguments(const QString &home, const QString &login, const QString &proxyLogin,
                                 const QString &target, const QString &record) {
        QStringList a{peerScript("ftp_peer.py"),
                      QStringLiteral("--home"),
                      home,
                      QStringLiteral("--login"),
                      login,
                      QStringLiteral("--record"),
                      record};
        if (!proxyLogin.isNull())
            a << QStringLiteral("--proxy") << proxyLogin << QStringLiteral("--target") << target;
        return a;
    }
    QString m_record;
    PeerProcess m_process;
};

inline int unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// dovecot serving POP3 only, with the users of `users` ("name:password" each) and empty mailboxes.
class Pop3Peer {
public:
    explicit Pop3Peer(const QStringList &users) {
        port = unusedLoopbackPort();
        const QString base = m_dir.path();
        // dovecot's own users must reach the sockets, and the mailbox owner its home.
        QFile::setPermissions(base, QFileDevice::Permissions(0x7755));
        for (const char *sub : {"run", "state", "home"})
            QDir(base).mkpath(QLatin1String(sub));
        QFile::setPermissions(base + QStringLiteral("/home"), QFileDevice::Permissions(0x7777));
        QByteArray passwd;
        for (const QString &user : users)
            passwd += user.section(QLatin1Char(':'), 0, 0).toUtf8() + ":{PLAIN}" +
                      user.section(QLatin1Char(':'), 1).toUtf8() + "::::::\n";
        write(base + QStringLiteral("/users"), passwd);
        // As root the mailboxes belong to nobody; otherwise everything runs as the calling user.
        const uint uid = geteuid() == 0 ? 65534 : getuid();
        const uint gid = geteuid() == 0 ? 65534 : getgid();
        const QString config = QStringLiteral(R"(base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/users
}
userdb {
  driver = static
  args = uid=%3 gid=%4 home=%1/home/%u
}
mail_location = maildir:~/Maildir
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = %2
  }
}
)")
                                   .arg(base)
                                   .arg(port)
                                   .arg(uid)
                                   .arg(gid);
        write(base + QStringLiteral("/dovecot.conf"), config.toUtf8());
        m_process.setProgram(QStringLiteral("dovecot"));
        m_process.setArguments(
            {QStringLiteral("-F"), QStringLiteral("-c"), base + QStringLiteral("/dovecot.conf")});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        for (int i = 0; i < 100 && !ready(); ++i)
            QThread::msleep(50);
    }
    ~Pop3Peer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool ready() const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        return socket.waitForConnected(200);
    }
    // The lines dovecot logged: logins, refusals, disconnects.
    QString log() const {
        QFile file(m_dir.path() + QStringLiteral("/dovecot.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int port = 0;

private:
    static void write(const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QTemporaryDir m_dir;
    QProcess m_process;
};
