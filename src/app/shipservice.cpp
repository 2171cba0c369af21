/*
 * Loads three data files into the ship, master and market lists and reports failures through the
 * prompter. Each loader looks in the given folder first and leaves the lists readable whatever the
 * outcome, so a failure shows a message and the program goes on.
 */
#include "shipservice.h"

#include "datafiles.h"
#include "prompter.h"

#include <QFileInfo>

namespace {
const QString kMasterFile = QStringLiteral("master.pak");
const QString kShipsFile = QStringLiteral("ships.pak");
const QString kMarketFile = QStringLiteral("market.txt");
} // namespace

void ShipService::LoadMaster(const QString &dataFolder)
{
    // The folder and file name are simply joined, so `dataFolder` must end with a separator.
    const QString path = LocateDataFile(dataFolder + kMasterFile, kMasterFile);
    QByteArray text;
    if (!QFileInfo::exists(path) || !InflatePakFile(path, &text) || !m_master.Load(text))
        m_prompter.error(QStringLiteral("critical: error loading master data"));
}

void ShipService::LoadShips(const QString &dataFolder)
{
    // The ship list gets the skill database before it loads, since its required skills point into
    // it.
    m_ships.SetDatabase(&m_skills);
    const QString path = LocateDataFile(dataFolder + kShipsFile, kShipsFile);
    bool loaded = false;
    if (!QFileInfo::exists(path)) {
        m_prompter.error(QStringLiteral("critical: %1 not found!").arg(kShipsFile));
    } else {
        QByteArray text;
        // A damaged stream gives no text, so the load reads no ship.
        InflatePakFile(path, &text);
        loaded = m_ships.Load(text);
        if (m_appLog)
            m_appLog(QStringLiteral("initial ships load, database has version %1").arg(m_ships.version));
    }
    // A missing file therefore gives two messages, "not found" and this one; a damaged file gives
    // only this one.
    if (!loaded)
        m_prompter.error(QStringLiteral("critical: error loading ship data"));
}

void ShipService::LoadMarket(const QString &dataFolder)
{
    if (!m_modules.LoadFromFile(LocateDataFile(dataFolder + kMarketFile, kMarketFile)))
        m_prompter.error(QStringLiteral("critical: %1 not found!").arg(kMarketFile));
}
