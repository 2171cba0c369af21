#include "testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

PinnedClock::PinnedClock(const QDateTime &at) : m_clock(at)
{
    Clock::setInstance(&m_clock);
}

PinnedClock::~PinnedClock()
{
    Clock::setInstance(nullptr);
}

QString testDataPath(const QString &relative)
{
    return QStringLiteral(SKW_TEST_DATA "/") + relative;
}

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(bytes);
}
