#pragma once

#include "util/datetime.h"

#include <QByteArray>
#include <QString>

#include <ostream>

class TBaseSkillSet;

// The skill database the program ships (data/skills.xml), read once and shared by every test.
const TBaseSkillSet &ShippedSkills();

// Pins "now" for the life of the object (the zone is the process's TZ, pinned by CTest).
class PinnedClock {
public:
    explicit PinnedClock(const QDateTime &at);
    ~PinnedClock();
    void set(const QDateTime &at) { m_clock.set(at); }

private:
    FixedClock m_clock;
};

// Readable failure messages for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

QString testDataPath(const QString &relative);
QByteArray readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);
