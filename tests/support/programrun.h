#pragma once

// Runs the built program as a user would from a shell, without a display, and keeps what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The test's environment without a display; `tz` replaces the time zone when given.
inline QProcessEnvironment environment(const QString &tz = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!tz.isEmpty())
        env.insert(QStringLiteral("TZ"), tz);
    return env;
}

// A run that outlasts `timeoutMs` is killed and fails the test.
inline Result run(const QStringList &args, const QProcessEnvironment &env = environment(),
                  const QString &binary = QStringLiteral(SKW_BINARY), int timeoutMs = 30000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binary, args);
    Result r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "timed out: " << args.join(QLatin1Char(' ')).toStdString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
