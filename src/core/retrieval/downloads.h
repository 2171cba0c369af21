#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TBaseSkillSet;

// The file side of the downloads; every file is written whole or not at all. Each throws EFileError
// naming the file that could not be written.

// data/skills.tmp gets the body; the current data/skills.xml (when there is one) is kept as
// data/skills.old.xml; the new file takes its place and skills.tmp goes. appDir ends in "/". A body
// that does not read as a skill database with at least one skill changes nothing and throws SkwError.
void InstallSkillDatabase(const QString &appDir, const QByteArray &body);
// "temp<ID>.jpg" in the portrait folder, then "<ID>.jpg" from it; the temporary file goes.
void InstallPortrait(const QString &portraitDir, qint32 characterID, const QByteArray &body);

// The newly installed data/skills.xml read into a fresh set, for the controller to ReplaceWith on the
// interface thread; nullptr with the reason when it does not load cleanly or holds no skill, in which
// case the running database must stay as it is.
std::unique_ptr<TBaseSkillSet> LoadDownloadedSkills(const QString &appDir, QString *reason = nullptr);
