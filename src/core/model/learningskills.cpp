#include "learningskills.h"

#include "baseskill.h"

namespace {

struct Entry {
    const char16_t *name;
    TRaises raises;
    TAttribute attribute;
};
constexpr Entry kTable[] = {
    {u"learning", TRaises::Learning, kUnknownAttribute},
    {u"analytical mind", TRaises::Intelligence, kIntelligence},
    {u"logic", TRaises::Intelligence, kIntelligence},
    {u"iron will", TRaises::Willpower, kWillpower},
    {u"focus", TRaises::Willpower, kWillpower},
    {u"spatial awareness", TRaises::Perception, kPerception},
    {u"clarity", TRaises::Perception, kPerception},
    {u"empathy", TRaises::Charisma, kCharisma},
    {u"presence", TRaises::Charisma, kCharisma},
    {u"instant recall", TRaises::Memory, kMemory},
    {u"eidetic memory", TRaises::Memory, kMemory},
};

} // namespace

TRaises RaisesOf(const TBaseSkill *skill)
{
    if (!skill)
        return TRaises::Nothing;
    // Asked for every step of every queue pass: the length rules out nearly every name unread.
    const QString &name = skill->name;
    for (const Entry &entry : kTable) {
        const QStringView candidate(entry.name);
        if (name.size() == candidate.size() && name.compare(candidate, Qt::CaseInsensitive) == 0)
            return entry.raises;
    }
    return TRaises::Nothing;
}

QStringList AttributeSkillNames(TAttribute attribute)
{
    // Database names are capitalised word by word; the table is kept in lower case for matching.
    QStringList names;
    for (const Entry &entry : kTable) {
        if (entry.attribute != attribute || attribute == kUnknownAttribute)
            continue;
        QString name = QString::fromUtf16(entry.name);
        for (qsizetype i = 0; i < name.size(); ++i)
            if (i == 0 || name.at(i - 1) == u' ')
                name[i] = name.at(i).toUpper();
        names << name;
    }
    return names;
}
