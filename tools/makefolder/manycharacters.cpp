/*
 * Generates one XML sheet per character and a settings.dat that lists the same characters with
 * their queues under one account. Skills from the database are filtered first, then each character
 * takes a window of that list, shifted by its index. The index also sets the skill levels, and the
 * queue code recomputes them with the same formula instead of reading the sheet, so the two must
 * change together. The settings are committed after the last sheet has been written.
 */
#include "manycharacters.h"

#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "model/skillmath.h"
#include "storage/inifile.h"
#include "util/datetime.h"
#include "util/errors.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

namespace {

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or short
// write leaves an existing file as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QString gmt(const QDateTime &t)
{
    // Without toUTC() the text would show the time in whatever zone t carries. MM is the month and
    // mm the minutes.
    return t.toUTC().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// offset is the character's index; it varies the levels and the training end between sheets. A
// null training leaves out the skillTraining element.
QByteArray sheetXml(const QString &name, int id, const QList<const TBaseSkill *> &trained, int offset,
                    const TBaseSkill *training, const QDateTime &now)
{
    QByteArray xml = "<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<charactersheet>\r\n  <characters>\r\n";
    xml += QStringLiteral("    <character name=\"%1\" characterID=\"%2\" timeLeftInCache=\"3600000\">\r\n")
               .arg(name)
               .arg(id)
               .toLatin1();
    xml += "      <race>Caldari</race>\r\n      <bloodline>Deteis</bloodline>\r\n      <gender>Female</gender>\r\n"
           "      <corporationName>Scale Test Corporation</corporationName>\r\n";
    // % and * bind equally from the left, so the remainder is taken first and the sum stays well
    // within int: id 91000000 leaves 819, which gives 11110555.25.
    xml += QStringLiteral("      <balance>%1.25</balance>\r\n").arg(1000000 + id % 997 * 12345).toLatin1();
    xml += "      <attributes>\r\n        <intelligence>10</intelligence>\r\n        <charisma>6</charisma>\r\n"
           "        <perception>9</perception>\r\n        <memory>10</memory>\r\n        <willpower>8</willpower>\r\n"
           "      </attributes>\r\n";
    if (training) {
        // Training began 600 seconds before now and ends at least an hour after it, 977 seconds
        // later per character: offset 3 gives 6531 seconds.
        const QDateTime end = now.addSecs(3600 + offset * 977);
        xml += QStringLiteral("      <skillTraining>\r\n        <skill typeID=\"%1\" trainingStartTime=\"%2\" "
                              "trainingEndTime=\"%3\">\r\n          <characterID>%4</characterID>\r\n"
                              "          <destinationSP>%5</destinationSP>\r\n"
                              "          <trainingToLevel>1</trainingToLevel>\r\n        </skill>\r\n"
                              "      </skillTraining>\r\n")
                   .arg(training->typeID)
                   .arg(gmt(now.addSecs(-600)), gmt(end))
                   .arg(id)
                   .arg(SkillPointsForLevel(1, training->rank))
                   .toLatin1();
    }
    xml += "      <skills>\r\n        <skillGroup groupName=\"All\" groupID=\"0\">\r\n";
    for (qsizetype i = 0; i < trained.size(); ++i) {
        const TBaseSkill *s = trained[i];
        // Levels cycle through 1 to 5, starting one higher for each next character.
        // WriteManyCharacterFolder() repeats this formula as held.
        const int level = 1 + int((i + offset) % 5);
        xml += QStringLiteral("          <skill typeName=\"%1\" typeID=\"%2\">\r\n            <rank>%3</rank>\r\n"
                              "            <skillpoints>%4</skillpoints>\r\n            <level>%5</level>\r\n"
                              "          </skill>\r\n")
                   .arg(s->name)
                   .arg(s->typeID)
                   .arg(s->rank)
                   .arg(SkillPointsForLevel(level, s->rank))
                   .arg(level)
                   .toLatin1();
    }
    xml += "        </skillGroup>\r\n      </skills>\r\n    </character>\r\n  </characters>\r\n</charactersheet>\r\n";
    return xml;
}

} // namespace

bool WriteManyCharacterFolder(const QString &appDir, const TBaseSkillSet &skills, const ManyCharactersOptions &options)
{
    const QDir dir(appDir);
    if (!dir.mkpath(QStringLiteral("XML")))
        return false;
    // Skills whose name survives the sheet reader's cleaning as it is.
    QList<const TBaseSkill *> usable;
    for (qsizetype i = 0; i < skills.count(); ++i) {
        const TBaseSkill *s = skills.at(i);
        // Names go into the XML unescaped and through chained arg() calls, where & or % would do
        // harm; letters, digits and spaces pass both unchanged.
        bool plain = s->typeID > 0 && s->rank > 0 && s->rank < 20;
        for (const QChar c : s->name)
            plain = plain && (c.isLetterOrNumber() || c == u' ');
        if (plain)
            usable.append(s);
    }
    // Capping at the usable skills keeps a sheet from listing one twice. Zero requested or zero
    // usable skills ends the call before settings.dat is touched.
    const int trainedCount = std::min<int>(options.skills, int(usable.size()));
    if (trainedCount == 0)
        return false;

    // Read once, so all sheets share the same reference time.
    const QDateTime now = Clock::instance().now();
    try {
        TIniUpdate update(TIniFile(dir.filePath(QStringLiteral("settings.dat"))));
        TIniFile &ini = update.ini();
        ini.WriteString(QStringLiteral("application"), QStringLiteral("UpdateMode"), QStringLiteral("manual"));
        QStringList names;
        for (int c = 0; c < options.characters; ++c) {
            // Pads to two digits: 01, 50, but 100 stays 100.
            const QString name = QStringLiteral("Scale Pilot %1").arg(c + 1, 2, 10, QLatin1Char('0'));
            const int id = options.firstCharacterID + c;
            names.append(name);
            QList<const TBaseSkill *> trained;
            for (int i = 0; i < trainedCount; ++i)
                trained.append(usable[(i + c * 7) % usable.size()]);
            // Training: a skill the sheet does not hold yet.
            const TBaseSkill *training = usable.size() > trainedCount ? usable[(trainedCount + c * 7) % usable.size()]
                                                                       : nullptr;
            // A sheet that fails returns before Commit() is reached; sheets already written stay
            // on disk.
            if (!writeFile(dir.filePath(QStringLiteral("XML/%1.xml").arg(id)),
                           sheetXml(name, id, trained, c, training, now)))
                return false;

            const QString section = QStringLiteral("character.") + name;
            ini.WriteInteger(section, QStringLiteral("ID"), id);
            ini.WriteString(section, QStringLiteral("ISK"), QString::number(1000000 + c));
            const QString queue = QStringLiteral("skillqueue.") + name;
            // The next level of trained skills below 5, in an order of their own per character, then
            // first levels of skills the sheet does not hold.
            int step = 0;
            // step is raised first, so keys count from 1. A first entry from level 4 has a key of
            // "1#" plus the skill name and the value "4-5".
            const auto add = [&](const TBaseSkill *s, int from) {
                ++step;
                ini.WriteString(queue, QStringLiteral("%1#%2").arg(step).arg(s->name),
                                QStringLiteral("%1-%2").arg(from).arg(from + 1));
            };
            for (int q = 0; step < options.queueSteps && q < trainedCount; ++q) {
                const int j = (q + c * 3) % trainedCount;
                // Matches the level in the sheet, since trained[j] was written there with offset
                // c. For c = 2 and q = 0 with 120 trained skills, j is 6 and held is 4; skills at
                // 5 are passed over.
                const int held = 1 + (j + c) % 5;
                if (held < 5)
                    add(trained[j], held);
            }
            // Starts at trainedCount + 1 because the skill at trainedCount is the one in training.
            // With 120 trained skills 24 are at level 5, so the first loop gives 96 steps and this
            // one adds 4 to reach 100. The queue stays shorter if the skills run out.
            for (qsizetype k = trainedCount + 1; step < options.queueSteps && k < usable.size(); ++k)
                add(usable[(k + c * 7) % usable.size()], 0);
        }
        ini.WriteString(QStringLiteral("accounts"), QStringLiteral("scale"), QStringLiteral("1#0#"));
        ini.WriteString(QStringLiteral("account.scale"), QStringLiteral("characters"), names.join(u'#'));
        update.Commit();
    } catch (const EFileError &) {
        return false;
    }
    return true;
}
