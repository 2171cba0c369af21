#pragma once

#include "ships/shipdata.h"
#include "ships/shiptree.h"

#include <QString>

#include <functional>

class Prompter;
class TBaseSkillSet;
class TCharacter;

// The ship database, the master data's exclusion rules and the market groups: loaded at start-up from
// the shipped data folder, with the start-up messages for a missing or damaged file.
class ShipService {
public:
    ShipService(const TBaseSkillSet &skills, Prompter &prompter) : m_skills(skills), m_prompter(prompter) {}

    // `appLog` receives the application-log lines; `dataFolder` is where the program keeps the files
    // (the shipped data folders are tried after it).
    void SetAppLog(std::function<void(const QString &)> appLog) { m_appLog = std::move(appLog); }
    // master.pak.
    void LoadMaster(const QString &dataFolder);
    // ships.pak, then market.txt.
    void LoadShips(const QString &dataFolder);
    void LoadMarket(const QString &dataFolder);
    // The skill database was replaced: required skills point into the new one.
    void SkillsReplaced() { m_ships.ResolveSkills(); }

    const TShipList &ships() const { return m_ships; }
    const TMasterProcessor &master() const { return m_master; }
    const TModuleList &modules() const { return m_modules; }

    // BuildShipTree over the loaded data.
    void BuildTree(TShipTree &tree, const TCharacter *character, TShipTree::Options options) const
    {
        tree.Build(m_ships, m_master, m_modules, character, options);
    }

private:
    const TBaseSkillSet &m_skills;
    Prompter &m_prompter;
    std::function<void(const QString &)> m_appLog;
    TShipList m_ships;
    TMasterProcessor m_master;
    TModuleList m_modules;
};
