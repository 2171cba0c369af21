#pragma once

// An application folder with its configuration, the shipped skill database and a pinned clock, for the
// character, sheet and account tests.

#include "model/baseskillset.h"
#include "model/character.h"
#include "storage/cfg.h"
#include "util/usermessage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testsupport.h"

class CharacterWorld {
public:
    // 2008-03-03 12:00 in Amsterdam (CET, GMT+1).
    static QDateTime noon() { return QDateTime(QDate(2008, 3, 3), QTime(12, 0)); }

    CharacterWorld()
    {
        cfg.setAppDir(dir.path());
        cfg.SettingsFile = dir.filePath(QStringLiteral("settings.dat"));
        cfg.LoadFolders();
        SetUserMessageHandler([this](const QString &m) { messages.append(m); });
    }
    ~CharacterWorld() { SetUserMessageHandler({}); }

    static const TBaseSkillSet &database() { return ShippedSkills(); }

    static QByteArray sheet(const char *file) { return readFileBytes(testDataPath(QStringLiteral("sheets/") + QLatin1String(file))); }

    // A character of no account with its files in this folder.
    std::unique_ptr<TCharacter> character(const QString &name, qint32 id)
    {
        auto c = std::make_unique<TCharacter>(name, cfg, &database());
        c->characterID = id;
        c->sheetFile = cfg.XMLDir() + QString::number(id) + QStringLiteral(".xml");
        c->trainingFile = cfg.XMLDir() + QString::number(id) + QStringLiteral(".training.xml");
        return c;
    }

    QTemporaryDir dir;
    TCFG cfg;
    PinnedClock clock{noon()};
    QStringList messages;
};
