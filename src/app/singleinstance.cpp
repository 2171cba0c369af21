/*
 * Decides by a lock file which process is the first for a settings file, and lets later ones
 * signal it over a local socket. The constructor derives the shared name, and acquire either takes
 * the lock and listens or sends the activation text. onNewConnection turns that text into
 * activationRequested in the first process.
 */
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray kActivate = "activate\n";

QString runtimeDir()
{
    // Asked directly: QStandardPaths warns on every start where the variable is unset (services, cron).
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return dir.isEmpty() || !QFileInfo(dir).isDir() ? QDir::tempPath() : dir;
}
} // namespace

SingleInstance::SingleInstance(const QString &settingsFile, QObject *parent) : QObject(parent)
{
    const QString canonical = QFileInfo(settingsFile).absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The first 16 of the 40 hex digits keep the name short. Relative and absolute spellings of a
    // path give the same name; symbolic links are not resolved.
    m_name = QStringLiteral("Skillwright_") + QString::fromLatin1(digest.left(16));
}

SingleInstance::~SingleInstance()
{
    // The server closes while the lock is still held, so it cannot remove the socket of a
    // successor that has just taken the lock.
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::acquire()
{
    m_lock = std::make_unique<QLockFile>(runtimeDir() + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // A lock left by a crashed instance is taken over (QLockFile checks the owner process).
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_counted = true;
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // A crashed instance can leave its socket file behind, which would make listen fail. Only
        // the lock holder gets here, so no running instance loses its socket. If listen still
        // fails, this process counts as the first but cannot be activated.
        QLocalServer::removeServer(m_name);
        if (m_server->listen(m_name))
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
        return true;
    }
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (socket.waitForConnected(2000)) {
        socket.write(kActivate);
        // The caller may exit right after false, so the text is pushed out here without relying on
        // an event loop.
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::onNewConnection()
{
    // One signal may stand for several waiting connections, so all are drained.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains(kActivate.trimmed()))
                Q_EMIT activationRequested();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
