// libFuzzer target: any bytes as a character sheet and as a training document read into a character.
// Nothing may crash or hang; a refused document must leave the character's name and ID alone.
#include "model/baseskillset.h"
#include "model/character.h"
#include "model/skillprocessor.h"
#include "retrieval/charsheetprocessor.h"
#include "storage/cfg.h"
#include "util/errors.h"
#include "util/usermessage.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Built once, on the first input, and shared by every later run; only the character is made anew,
// in readInto.
struct World {
    World()
    {
        // Without the shipped database every skill is unknown; a few known ones reach more code.
        if (TSkillprocessor(database).LoadFromFile(QStringLiteral("data/skills.xml")) != TBaseSkillSet::kLoaded) {
            for (const auto &[name, id] : {std::pair{"Gunnery", 3300}, {"Navigation", 3449}, {"Caldari Frigate", 3330}}) {
                auto skill = std::make_unique<TBaseSkill>();
                skill->name = QLatin1String(name);
                skill->typeID = id;
                skill->rank = 1;
                database.Append(std::move(skill));
            }
        }
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        cfg.LoadFolders();
        // Messages for the user are swallowed, because a run has nobody to show them to.
        SetUserMessageHandler([](const QString &) {});
    }

    // Declared before cfg and database, so the folder exists before the constructor hands its path
    // to cfg, and is removed only after both are gone.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/skw-sheet-fuzz-XXXXXX")
                                                              : QDir::tempPath() + QStringLiteral("/skw-sheet-fuzz-XXXXXX")};
    TCFG cfg;
    TBaseSkillSet database;
};

void readInto(World &w, QByteArrayView bytes, bool training)
{
    // A fresh character for each call keeps the sheet pass from leaving anything in it for the
    // training pass.
    TCharacter c(QStringLiteral("Aria Kestrel"), w.cfg, &w.database);
    c.characterID = 90000001;
    c.sheetFile = w.cfg.XMLDir() + QStringLiteral("sheet.xml");
    c.trainingFile = w.cfg.XMLDir() + QStringLiteral("training.xml");
    try {
        TCharSheetProcessor(&w.database, &w.cfg).ProcessCharacter(c, bytes, training);
        // The sum is dropped; the call only exercises what an accepted document left in the
        // character.
        c.TotalSkillPoints();
    } catch (const ESheetRefused &) {
        // Only a refusal is held to both name and ID. After another SkwError the ID may differ,
        // and just the name is checked below.
        if (c.name != u"Aria Kestrel" || c.characterID != 90000001) {
            std::fprintf(stderr, "broken promise: a refused sheet changed the character\n");
            std::abort();
        }
    } catch (const SkwError &) {
    }
    // Runs after success too: even an accepted sheet that names somebody else must not rename the
    // character.
    if (c.name != u"Aria Kestrel") {
        std::fprintf(stderr, "broken promise: the character lost its name\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static World world;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    readInto(world, bytes, false);
    readInto(world, bytes, true);
    // No handler surrounds this call, so an exception for bad bytes would end the process and
    // count as a crash.
    TCharSheetProcessor().ListCharacters(bytes);
    return 0;
}
