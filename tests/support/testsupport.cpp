/*
 * Gives tests a shared skill set, a replaceable clock and file helpers. The file helpers report
 * failures to GoogleTest as non-fatal, so the calling test carries on.
 */
#include "testsupport.h"

#include "model/baseskillset.h"
#include "model/skillprocessor.h"

#include <QFile>
#include <QSaveFile>
#include <gtest/gtest.h>

const TBaseSkillSet &ShippedSkills()
{
    // Built on the first call and never deleted, so returned references stay valid until the
    // process ends.
    static const TBaseSkillSet *skills = [] {
        auto *set = new TBaseSkillSet;
        TSkillprocessor(*set).LoadFromFile(QStringLiteral(SKW_SOURCE_DIR "/data/skills.xml"));
        return set;
    }();
    return *skills;
}

PinnedClock::PinnedClock(const QDateTime &at) : m_clock(at)
{
    Clock::setInstance(&m_clock);
}

PinnedClock::~PinnedClock()
{
    // Runs before m_clock is destroyed, so Clock keeps no pointer to a dead object.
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
    // Replaced, not rewritten in place, as editors and this program do.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}
