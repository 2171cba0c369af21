/*
 * Puts downloaded skill databases and portraits into their folders and reads the installed
 * database back. Both installers write the body to a temporary file first, then copy it over the
 * final name and remove the temporary. The skill database is also parsed in between, by the same
 * loader that later reads the installed file, so both steps apply the same conditions.
 */
#include "retrieval/downloads.h"

#include "model/baseskillset.h"
#include "util/errors.h"
#include "util/files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

void writeWhole(const QString &path, const QByteArray &bytes) {
    // QSaveFile replaces the target only on commit(), so a failed open or write leaves an existing
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("unable to write %1: %2").arg(path, file.errorString()));
}

std::unique_ptr<TBaseSkillSet> loadSkillFile(const QString &path, QString *reason) {
    auto fresh = std::make_unique<TBaseSkillSet>();
    // An empty `why` means success. Load codes, an empty set and exceptions all end up as text
    // here, so callers see a null pointer rather than an exception from the parser.
    QString why;
    try {
        const int result = fresh->LoadFromFile(path);
        if (result == TBaseSkillSet::kUnresolvedRequirement)
            why = fresh->integrityError();
        else if (result != TBaseSkillSet::kLoaded)
            why = QStringLiteral("load result %1").arg(result);
        else if (fresh->isEmpty())
            why = QStringLiteral("no skills");
    } catch (const std::exception &e) {
        why = QString::fromStdString(e.what());
    }
    if (why.isEmpty())
        return fresh;
    if (reason)
        *reason = why;
    return nullptr;
}

} // namespace

void InstallSkillDatabase(const QString &appDir, const QByteArray &body) {
    const QString data = appDir + QStringLiteral("data/");
    QDir().mkpath(data);
    const QString tmp = data + QStringLiteral("skills.tmp");
    const QString current = data + QStringLiteral("skills.xml");
    writeWhole(tmp, body);
    // A file that does not read as a skill database never takes the working one's place.
    QString reason;
    if (!loadSkillFile(tmp, &reason)) {
        QFile::remove(tmp);
        throw SkwError(QStringLiteral("the downloaded skills file is not usable: %1").arg(reason));
    }
    // The backup has to be made before the next copy overwrites skills.xml; a first installation
    // has nothing to keep.
    if (QFile::exists(current))
        CopyFileTo(current, data + QStringLiteral("skills.old.xml"));
    CopyFileTo(tmp, current);
    QFile::remove(tmp);
}

void InstallPortrait(const QString &portraitDir, qint32 characterID, const QByteArray &body) {
    QDir().mkpath(portraitDir);
    // The ID in the temporary name keeps downloads of different portraits from writing to the same
    // file.
    const QString tmp = portraitDir + QStringLiteral("temp%1.jpg").arg(characterID);
    writeWhole(tmp, body);
    CopyFileTo(tmp, portraitDir + QStringLiteral("%1.jpg").arg(characterID));
    QFile::remove(tmp);
}

std::unique_ptr<TBaseSkillSet> LoadDownloadedSkills(const QString &appDir, QString *reason) {
    return loadSkillFile(appDir + QStringLiteral("data/skills.xml"), reason);
}
