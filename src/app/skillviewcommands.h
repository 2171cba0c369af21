#pragma once

#include <QStringList>

class Controller;
class QTextStream;

// The commands of the skill list, the skill property window and the chart images.
namespace SkillViewCommands {

// NAME [--all]: the skill list's tab-separated file for the shown columns of the settings.
int SkillsList(Controller &c, const QStringList &args, QTextStream &out, QTextStream &err);
// NAME SKILL: the property rows (key, value), then the what-if grid's rows, tab-separated.
int SkillShow(Controller &c, const QStringList &args, QTextStream &out, QTextStream &err);
// KIND NAME FILE [DAYS]: the export image of a chart content written to FILE.
int ChartExport(Controller &c, const QStringList &args, QTextStream &out, QTextStream &err);
bool ChartExportArgsValid(const QStringList &args);

} // namespace SkillViewCommands
