// skw-makefolder DIR [CHARACTERS [SKILLS [QUEUE_STEPS]]]: writes a made-up application folder at scale
// (settings.dat and stored character sheets) for trying the program with many characters.
#include "manycharacters.h"

#include "model/baseskillset.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // arguments() depends on the application object, so it has to be constructed first.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: skw-makefolder DIR [CHARACTERS [SKILLS [QUEUE_STEPS]]]\n");
        return 2;
    }
    ManyCharactersOptions options;
    int *fields[] = {&options.characters, &options.skills, &options.queueSteps};
    // Index 2 fills characters, 3 skills and 4 queueSteps. A count left out keeps its default, and
    // arguments past QUEUE_STEPS are ignored: "DIR 10 20" gives 10 characters, 20 skills and the
    // default 100 steps.
    for (int i = 2; i < args.size() && i < 5; ++i) {
        bool ok = false;
        *fields[i - 2] = args[i].toInt(&ok);
        // toInt() yields 0 for text that is no number, so ok is what tells "abc" from a real 0.
        if (!ok || *fields[i - 2] < 0) {
            std::fprintf(stderr, "skw-makefolder: not a count: %s\n", qPrintable(args[i]));
            return 2;
        }
    }
    TBaseSkillSet skills;
    const QString database = QStringLiteral(SKW_SHIPPED_SKILLS);
    // A database that loads but holds no skills is refused as well, since sheets and queues are
    // built from its entries.
    if (skills.LoadFromFile(database) != 0 || skills.count() == 0) {
        std::fprintf(stderr, "skw-makefolder: cannot load %s\n", qPrintable(database));
        return 1;
    }
    QDir().mkpath(args[1]);
    if (!WriteManyCharacterFolder(args[1], skills, options)) {
        std::fprintf(stderr, "skw-makefolder: cannot write into %s\n", qPrintable(args[1]));
        return 1;
    }
    std::printf("%s: %d characters, %d skills, %d queue steps each\n", qPrintable(args[1]), options.characters,
                options.skills, options.queueSteps);
    return 0;
}
