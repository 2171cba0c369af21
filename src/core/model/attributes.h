#pragma once

#include "skillmath.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Five attribute values in the game's order; also used for base values, implants and the
// attribute-skill bonuses, each one number per attribute.
struct TAttributes {
    qint32 intelligence = 0;
    qint32 willpower = 0;
    qint32 perception = 0;
    qint32 charisma = 0;
    qint32 memory = 0;

    // The member an attribute code selects; -1 for a code that selects none.
    qint32 member(TAttribute code) const;
    // Null for a code that selects none.
    qint32 *memberPtr(TAttribute code);

    friend bool operator==(const TAttributes &, const TAttributes &) = default;
};

// 1 + learningLevel / 50.
double LearningMultiplier(int learningLevel);

// trunc((bonus + implant + base) * multiplier) per attribute.
TAttributes EffectiveAttributes(const TAttributes &base, const TAttributes &bonuses,
                                const TAttributes &implants, int learningLevel);

// The value an effective attribute had before the multiplier truncated it: tries 2 less, then
// 1 less, and keeps the value when neither comes back to it.
qint32 AttributeBeforeLearning(qint32 value, int learningLevel);

// The lines of the "attribute breakdown" window for the character `name`.
QStringList AttributeBreakdownLines(const QString &name, const TAttributes &base,
                                    const TAttributes &bonuses, const TAttributes &implants,
                                    int learningLevel);
