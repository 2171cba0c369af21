/*
 * Implements command-line commands that list a character's skills, show one skill and export a
 * chart. Each finds the character first, writes its result to `out` and problems to `err`, and
 * returns a Commands code. The arguments are read by position without a count check, so the caller
 * must have ensured the required number. ChartExportArgsValid is meant to run before ChartExport,
 * which does not check the chart kind or the days again.
 */
#include "skillviewcommands.h"

#include "charts/chartimage.h"
#include "commands.h"
#include "controller.h"
#include "export/exportcontent.h"
#include "model/baseskill.h"
#include "model/character.h"
#include "model/skilllist.h"
#include "model/skillproperties.h"
#include "util/stamps.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace SkillViewCommands {

namespace {

TCharacter *character(Controller &c, const QString &name, QTextStream &err)
{
    TCharacter *found = c.FindCharacter(name);
    if (!found)
        err << "skillwright: no character named " << name << Qt::endl;
    return found;
}

// The match is exact and case-sensitive; kNone marks an unknown kind, which ChartExportArgsValid
// rejects.
int chartContent(const QString &kind)
{
    if (kind == u"spgraph")
        return ExportContent::kSpGraph;
    if (kind == u"spgrowth")
        return ExportContent::kSpGrowth;
    if (kind == u"iskgraph")
        return ExportContent::kIskGraph;
    return ExportContent::kNone;
}

bool isDays(const QString &text)
{
    bool ok = false;
    // toInt returns 0 on failure, so the sign alone is not enough: "0" and "30" pass, "-3" fails
    // on the sign and "7d" on `ok`.
    return text.toInt(&ok) >= 0 && ok;
}

} // namespace

int SkillsList(Controller &c, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const TCharacter *found = character(c, args.at(0), err);
    if (!found)
        return Commands::kFailure;
    const TColumnSettings columns = LoadColumns(c.cfg().settings(), kSkillListColumnsSection, SkillListColumnDefaults());
    // Only the presence of a second argument matters here, not its text.
    TSkillList list(*found, args.size() > 1, TSkillList::ShownColumns(columns));
    list.Fill();
    list.Sort(TSkillList::kNameColumn, true);
    out << list.TabSeparated();
    return Commands::kOk;
}

int SkillShow(Controller &c, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const TCharacter *found = character(c, args.at(0), err);
    if (!found)
        return Commands::kFailure;
    const TBaseSkill *base = c.skills().FindSkill(args.at(1).trimmed());
    if (!base) {
        err << "skillwright: no skill named " << args.at(1) << Qt::endl;
        return Commands::kFailure;
    }
    // Looked up by the database's own spelling rather than the typed one. The result is null when
    // the character does not have the skill.
    const TSkill *skill = found->skills.FindSkill(base->name);
    QList<SkillProperties::Row> rows = SkillProperties::BaseRows(*base, found);
    rows += SkillProperties::CharacterRows(*base, skill, *found, c.cfg().debugmode);
    for (const SkillProperties::Row &row : rows)
        out << row.first << '\t' << row.second << Qt::endl;
    // The grid needs a skill object even when the character has none, so an otherwise default one
    // tied to this base skill takes its place.
    TSkill fresh;
    fresh.baseSkill = base;
    for (const QStringList &line :
         SkillProperties::WhatIfGrid(*found, skill ? *skill : fresh, SkillProperties::GridMode::Percentage))
        out << line.join(u'\t') << Qt::endl;
    return Commands::kOk;
}

bool ChartExportArgsValid(const QStringList &args)
{
    return chartContent(args.at(0)) != ExportContent::kNone && (args.size() < 4 || isDays(args.at(3)));
}

int ChartExport(Controller &c, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const int content = chartContent(args.at(0));
    const TCharacter *found = character(c, args.at(1), err);
    if (!found)
        return Commands::kFailure;
    // Growth and ISK charts take their configured day counts and the remaining kind uses 0. A
    // fourth argument overrides this for any kind, so "spgrowth" with "30" draws 30 days.
    int days = content == ExportContent::kSpGrowth ? c.cfg().SPGgraphDays
               : content == ExportContent::kIskGraph ? c.cfg().ISKgraphDays
                                                     : 0;
    if (args.size() > 3)
        days = args.at(3).toInt();
    const QString base = ChartImageBase(content, c.cfg().AppDir, found->FileSafeName(), FormatStamp(TDateTime::now()));
    const QString image = TChartImageWriter().chartImage(content, *found, days, base);
    const QString target = QFileInfo(args.at(2)).absoluteFilePath();
    // Tested before the target is touched, so a chart that could not be drawn leaves an existing
    // target file alone.
    if (image.isEmpty()) {
        err << "skillwright: image file not available" << Qt::endl;
        return Commands::kFailure;
    }
    // Neither rename nor copy in QFile overwrites an existing file, so the old target has to go
    // first.
    QFile::remove(target);
    if (!QFile::rename(image, target) && !QFile::copy(image, target)) {
        QFile::remove(image);
        err << "skillwright: cannot write " << target << Qt::endl;
        return Commands::kFailure;
    }
    // After a copy this removes the intermediate image; after a rename there is nothing left at
    // that path and the call has no effect.
    QFile::remove(image);
    out << target << Qt::endl;
    return Commands::kOk;
}

} // namespace SkillViewCommands
