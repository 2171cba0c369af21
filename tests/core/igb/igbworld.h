#pragma once

// An application folder with the shipped templates and skill database, one character with skills and a
// queue, and the page builder over them.

#include "../model/characterworld.h"
#include "igb/httpresponder.h"
#include "storage/scriptprovider.h"
#include "storage/secure.h"

class IgbWorld : public CharacterWorld {
public:
    IgbWorld()
    {
        const QString bfs = dir.filePath(QStringLiteral("scripts.bfs"));
        TSecure().WriteFile(QString::fromUtf8(readFileBytes(QStringLiteral(SKW_SOURCE_DIR "/data/src/scripts.txt"))), bfs);
        scripts.FileVersion = QStringLiteral("0.0.16.9");
        EXPECT_EQ(scripts.Load(bfs), TScriptProvider::kLoaded);

        pilot = character(QStringLiteral("Aria Vex"), 90000001);
        pilot->baseAttributes = TAttributes{8, 6, 9, 5, 7};
        pilot->SetSkillPoints(QStringLiteral("Gunnery"), 1414);      // level 2 of rank 1, training to 3
        pilot->SetSkillPoints(QStringLiteral("Navigation"), 250);    // level 1
        pilot->SetSkillPoints(QStringLiteral("Mechanics"), 256000);  // level 5: not listed
        pilot->trainingEnd = TDateTime::fromLocal(noon().addSecs(1800));
        pilot->trainingToLevel = 3;
        pilot->SetTrainingSkill(QStringLiteral("Gunnery"));

        responder.fileVersion = QStringLiteral("0.0.16.9");
        responder.findCharacter = [this](const QString &name) {
            return name.compare(pilot->name, Qt::CaseInsensitive) == 0 ? pilot.get() : nullptr;
        };
        responder.shownCharacter = [this] { return shown ? pilot.get() : nullptr; };
    }

    // A request of an ordinary browser (the shown character's pages) ...
    QString browser(const QString &path, const QString &params = {})
    {
        TIgbRequest r{path, params, {}, QStringLiteral("127.0.0.1:26000")};
        return responder.Build(r);
    }
    // ... and one of the trusted in-game browser, as `rec` says.
    QString igb(const QString &path, const QString &params = {})
    {
        TIgbRequest r{path, params, rec, QStringLiteral("127.0.0.1:26000")};
        return responder.Build(r);
    }

    TScriptProvider scripts;
    std::unique_ptr<TCharacter> pilot;
    bool shown = true;
    TEveRec rec = [] {
        TEveRec r;
        r.client = TEveRec::kClientIGB;
        r.charName = QStringLiteral("aria vex");
        r.stationName = QStringLiteral("jita iv - moon 4");
        r.solarSystemName = QStringLiteral("jita");
        r.regionName = QStringLiteral("the forge");
        return r;
    }();
    THTTPresponder responder{cfg, scripts};
};
