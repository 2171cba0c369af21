#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One running instance per settings file and user. The first instance holds a lock file and
// listens on a local socket of the same name; a later start asks it to come to the front.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &settingsFile, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the counted instance. Otherwise the first one has been
    // asked to show its window (when it still answers).
    bool acquire();
    bool isCounted() const { return m_counted; }
    QString name() const { return m_name; }

Q_SIGNALS:
    // Another start asked this instance to bring its window to the front.
    void activationRequested();

private:
    void onNewConnection();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    bool m_counted = false;
};
