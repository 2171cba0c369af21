/*
 * Renders an export's content as text, or has its image made. renderText finds the character by
 * name and picks a body builder, which starts with the shared header, adds its rows in the
 * requested format and ends with the closing lines and the footer. wrap sets such a body into the
 * page template and fileBytes turns text into the bytes of the file; both treat the stored
 * character sheet specially, so its bytes must pass through unchanged. Images come from a chart
 * renderer or a signature maker, either of which may be absent. A failed lookup gives an empty
 * string.
 */
#include "exportrenderer.h"

#include "export/chartimages.h"
#include "export/exportcontent.h"
#include "model/baseskill.h"
#include "model/character.h"
#include "retrieval/accounts.h"
#include "storage/cfg.h"
#include "storage/scriptprovider.h"
#include "util/durations.h"
#include "util/stamps.h"
#include "util/strings.h"
#include "util/versioninfo.h"
#include "util/xmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using namespace ExportContent;
using namespace ExportFormat;

// Style argument of FormatDuration: the category report and the plain training time report use the
// long form, the queue and the report with finish dates the short one.
constexpr int kLongForm = 1;
constexpr int kShortForm = 0;

QString fileVersion()
{
    return VersionString(QStringLiteral("FileVersion"));
}

// Pads to four characters so that the column lines up in a text report: 7 becomes two spaces and
// 7%, while 100% fills the width exactly.
QString percentText(int percent)
{
    return PadLeft(QString::number(percent) + u'%', u' ', 4);
}

// Closes a report: the format's own closing lines, then the footer.
void close(QStringList &lines, int format, const QString &xmlClosing, const QStringList &footer)
{
    // In XML the closing element comes from the caller, since each report opens a different one
    // after the header; the two have to match.
    if (format == kText)
        lines << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
    else if (format == kHtml)
        lines << QStringLiteral("</table><br><br>");
    else if (format == kXml)
        lines << xmlClosing;
    // Comes after the closing lines in each format, so the footer stands outside the table or the
    // report's own element.
    lines += footer;
}

// Contents not listed here, the character sheet and the level count among them, get an empty
// title, so their headers carry an empty title line or element.
QString title(int content)
{
    switch (content) {
    case kQueue: return QStringLiteral("Queued Skills");
    case kSkillCategories: return QStringLiteral("Skills Sorted by Category");
    case kTrainingTime: return QStringLiteral("Skills Sorted by Training Time");
    case kTrainingTimeDone: return QStringLiteral("Skills Sorted by Training Time + finish date");
    default: return QString();
    }
}

// A skill may lack its base skill; it then falls into a category with an empty name instead of
// being dropped.
QString category(const TSkill &skill)
{
    return skill.baseSkill ? skill.baseSkill->category : QString();
}

// The stored percentage, or the live one for the skill in training.
int percentDone(const TCharacter &c, const TSkill &skill, bool training)
{
    // Only the skill in training needs the live calculation; the others use the figure from their
    // stored points.
    if (!training)
        return skill.PercentDone();
    // The remaining seconds are measured up to skill.toLevel, and LivePercentDone gets them
    // together with the current learning level and attributes.
    const qint64 left = c.SecondsToTrainSkill(skill, skill.toLevel);
    return skill.LivePercentDone(c.LearningLevel(), c.GetAttributes(), left);
}

// Picks the heading for a training time by walking ascending upper bounds. The first bound not
// below the value wins, so a limit belongs to the lower interval: 3600 seconds are 1 hour and give
// "0 to 1 hours", 3601 give "1 to 3 hours".
QString intervalName(qint64 seconds, const QString &previous)
{
    if (seconds == 0)
        return QStringLiteral("TRAINING COMPLETED");
    // A negative time is no duration; repeating the previous heading keeps trainingTimeBody from
    // starting a new section for it.
    if (seconds < 0)
        return previous;
    const double h = double(seconds) / 3600.0;
    static const std::array<std::pair<double, const char *>, 6> hours{
        {{1, "0 to 1 hours"}, {3, "1 to 3 hours"}, {6, "3 to 6 hours"}, {8, "6 to 8 hours"}, {16, "8 to 16 hours"},
         {24, "16 to 24 hours"}}};
    for (const auto &[bound, name] : hours) {
        if (h <= bound)
            return QString::fromLatin1(name);
    }
    // Reached only above 24 hours, so the first day interval does start at 1: 90000 seconds are 25
    // hours, about 1.04 days, and give "1 to 2 days".
    const double d = h / 24.0;
    static const std::array<std::pair<double, const char *>, 5> days{
        {{2, "1 to 2 days"}, {4, "2 to 4 days"}, {6, "4 to 6 days"}, {14, "6 to 14 days"}, {21, "14 to 21 days"}}};
    for (const auto &[bound, name] : days) {
        if (d <= bound)
            return QString::fromLatin1(name);
    }
    // More than 21 days; exactly 21 days still matched the last table entry.
    return QStringLiteral("21+ days");
}

} // namespace

// accounts may be null: findCharacter then finds nobody and renderText returns an empty string.
// The chart renderer and the signature maker are not set here, and the image methods check for
// them before use.
TExportRenderer::TExportRenderer(const TAccounts *accounts, const TScriptProvider &scripts, const TCFG &cfg)
    : m_accounts(accounts), m_scripts(scripts), m_cfg(cfg)
{
}

TCharacter *TExportRenderer::findCharacter(const QString &name) const
{
    return m_accounts ? m_accounts->FindCharacterByName(name) : nullptr;
}

// Builds the head that precedes the rows: title, character, date, attributes and learning level in
// the layout of the format. An unknown format, kNone included, matches no branch and leaves the
// list empty.
QStringList TExportRenderer::header(int content, int format, const TCharacter &c) const
{
    const TAttributes a = c.GetAttributes();
    const TDateTime now = TDateTime::now();
    // The queue report leaves the current training out of its header.
    const bool withTraining = content != kQueue;
    const QString training = c.trainingSkill ? c.trainingSkill->BaseName() : QString();
    QStringList lines;
    if (format == kText) {
        lines << title(content).toUpper() << QStringLiteral(" ") << QStringLiteral("character: ") + c.name
              << QStringLiteral("date     : ") + now.format(QStringLiteral("dd/mm/yyyy hh:nn:ss"))
              << QStringLiteral("INT      : %1").arg(a.intelligence) << QStringLiteral("PER      : %1").arg(a.perception)
              << QStringLiteral("WIL      : %1").arg(a.willpower) << QStringLiteral("MEM      : %1").arg(a.memory)
              << QStringLiteral("CHA      : %1").arg(a.charisma) << QStringLiteral("learning : %1").arg(c.LearningLevel());
        if (withTraining)
            lines << (c.trainingSkill ? QStringLiteral("training : ") + training
                                      : QStringLiteral("training : no skill in training!"));
        lines << QStringLiteral(" ");
    } else if (format == kHtml) {
        // Inserts the value as it is, because the training row passes markup when no skill is in
        // training. Names therefore have to be escaped before the call.
        const auto row = [&lines](const char *label, const QString &value) {
            lines << QStringLiteral("<tr><td><b>&nbsp;%1&nbsp;</b></td><td>&nbsp;%2&nbsp;</td></tr>")
                         .arg(QLatin1String(label), value);
        };
        lines << QStringLiteral("<h1>%1</h1>").arg(title(content)) << QStringLiteral("<table>");
        row("character", XmlEscaped(c.name));
        row("date", now.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")));
        row("intelligence", QString::number(a.intelligence));
        row("perception", QString::number(a.perception));
        row("charisma", QString::number(a.charisma));
        row("willpower", QString::number(a.willpower));
        row("memory", QString::number(a.memory));
        row("learning", QString::number(c.LearningLevel()));
        if (withTraining)
            row("training", c.trainingSkill ? XmlEscaped(training) : QStringLiteral("<b>no skill in training!</b>"));
        lines << QStringLiteral("</table><br>");
    } else if (format == kXml) {
        lines << QStringLiteral("<header>") << QStringLiteral("<title>%1</title>").arg(title(content))
              << QStringLiteral("<characterName>%1</characterName>").arg(XmlEscaped(c.name))
              << QStringLiteral("<exportDate>%1</exportDate>").arg(FormatStamp(now)) << QStringLiteral("<attributes>")
              << QStringLiteral("<intelligence>%1</intelligence>").arg(a.intelligence)
              << QStringLiteral("<perception>%1</perception>").arg(a.perception)
              << QStringLiteral("<charisma>%1</charisma>").arg(a.charisma)
              << QStringLiteral("<willpower>%1</willpower>").arg(a.willpower)
              << QStringLiteral("<memory>%1</memory>").arg(a.memory)
              << QStringLiteral("<learning>%1</learning>").arg(c.LearningLevel());
        // With no skill in training the element is still written, but empty.
        if (withTraining)
            lines << QStringLiteral("<currentSkill>%1</currentSkill>").arg(XmlEscaped(training));
        lines << QStringLiteral("</attributes>") << QStringLiteral("</header>");
    }
    return lines;
}

// Version and notice at the end of a report: one line for text and HTML, an appInfo element for
// XML, and no lines for other formats.
QStringList TExportRenderer::footer(int format) const
{
    const QString notice = QString::fromLatin1(kNotice);
    switch (format) {
    case kText:
        return {QStringLiteral("exported by the Skillwright version %1 - %2").arg(fileVersion(), notice)};
    case kHtml:
        return {QStringLiteral("exported by the <a href=\"%1\" target=\"NEW\">Skillwright</a> version %2 - %3")
                    .arg(QLatin1String(kWebPage), fileVersion(), notice)};
    case kXml:
        return {QStringLiteral("<appInfo>"), QStringLiteral("<application>Skillwright</application>"),
                QStringLiteral("<version>%1</version>").arg(fileVersion()),
                QStringLiteral("<copyright>%1</copyright>").arg(notice), QStringLiteral("</appInfo>")};
    default:
        return {};
    }
}

// Lists the skills of the loaded model under a heading for each run of equal categories; level,
// rank and points appear in HTML only. renderText answers the XML form with the stored sheet file
// instead, which is why no XML rows are built here.
QStringList TExportRenderer::sheetBody(int format, const TCharacter &c) const
{
    QStringList lines = header(kEveXml, format, c);
    if (format == kHtml)
        lines << QStringLiteral("<table>");
    QString previous;
    for (qsizetype i = 0; i < c.skills.count(); ++i) {
        const TSkill &skill = *c.skills.at(i);
        const QString cat = category(skill);
        // The test for the first row is needed because previous starts empty: a first skill
        // without a category would otherwise get no heading.
        if (i == 0 || cat != previous) {
            if (format == kText)
                lines << QStringLiteral("category: %1").arg(cat);
            else if (format == kHtml)
                lines << QStringLiteral("<tr><td><h1>%1</h1></td><td><h1>&nbsp;</h1></td><td><h1>&nbsp;</h1></td></tr>")
                             .arg(XmlEscaped(cat));
            previous = cat;
        }
        if (format == kText) {
            lines << QStringLiteral("  skillname=%1").arg(skill.BaseName());
        } else if (format == kHtml) {
            lines << QStringLiteral("<tr><td><h2>%1</h2></td><td><h2>&nbsp;</h2></td><td><h2>&nbsp;</h2></td></tr>")
                         .arg(XmlEscaped(skill.BaseName()));
            const QString row = QStringLiteral("<tr><td>%1</td><td>%2</td><td>&nbsp;</td></tr>");
            lines << row.arg(QStringLiteral("Level")).arg(skill.Level())
                  << row.arg(QStringLiteral("Rank")).arg(skill.baseSkill ? skill.baseSkill->rank : 0)
                  << row.arg(QStringLiteral("SP")).arg(skill.skillPoints);
            // Compared by address, so the row appears only if trainingSkill points at the very
            // object in c.skills.
            if (&skill == c.trainingSkill)
                lines << row.arg(QStringLiteral("Training"), QStringLiteral("Yes"));
        }
    }
    close(lines, format, QString(), footer(format));
    return lines;
}

// Walks the queue in order and simulates it: each entry is timed with the attributes and the
// learning level that the entries before it will have produced, and its finish time includes all
// earlier training. Entries therefore depend on one another and cannot be rendered out of order.
QStringList TExportRenderer::queueBody(int format, const TCharacter &c) const
{
    QStringList lines = header(kQueue, format, c);
    if (format == kHtml)
        lines << QStringLiteral("<table>")
              << QStringLiteral("<tr><td>&nbsp;<b>#</b>&nbsp;</td><td>&nbsp;<b>queued skills</b>&nbsp;</td><td>&nbsp;"
                                "<b>training</b>&nbsp;</td><td>&nbsp;<b>time left to train</b>&nbsp;</td><td>&nbsp;"
                                "<b>training finished at</b>&nbsp;</td></tr>");
    else if (format == kXml)
        lines << QStringLiteral("<skillQueue>");

    int learning = c.LearningLevel();
    const TAttributes effective = c.GetAttributes();
    TAttributes base;
    // Takes the learning bonus out of the current values once, so that the loop can add it again
    // with a learning level that rises along the queue.
    for (TAttribute code = 0; code < kUnknownAttribute; ++code)
        *base.memberPtr(code) = AttributeBeforeLearning(effective.member(code), learning);
    // Read once, so that all finish times count from the same moment.
    const TDateTime now = TDateTime::now();
    qint64 total = 0;
    for (qsizetype i = 0; i < c.queue.count(); ++i) {
        const TSkill &skill = *c.queue.at(i)->skill;
        TAttributes attributes;
        // Each learning level adds 2 percent and the result is cut to a whole number. A base of 20
        // gives 20 * 1.08 = 21.6, so 21, at learning 4, and 22 at learning 5.
        const double multiplier = 1 + 0.02 * learning;
        for (TAttribute code = 0; code < kUnknownAttribute; ++code)
            *attributes.memberPtr(code) = qint32(std::trunc(base.member(code) * multiplier));
        const QString number = PadNumber(i + 1, u'0', 2);
        const QString levels = QStringLiteral("from %1 to %2").arg(skill.fromLevel).arg(skill.toLevel);
        qint64 s = 0;
        QString time;
        QString finish;
        // A step whose start is not below its target has nothing to train and keeps s at 0, so it
        // does not delay the steps after it.
        if (skill.fromLevel < skill.toLevel) {
            // The free function takes attributes and learning level as arguments, so it can work
            // with the projected values instead of the character's present ones.
            s = ::SecondsToTrainSkill(skill, skill.toLevel, attributes, learning, c);
            // Negative results are signals, not durations: below -1 the skill is reported as done,
            // and exactly -1 means the attribute values allow no calculation.
            if (s < -1) {
                finish = QStringLiteral("skill done");
            } else if (s == -1) {
                time = QStringLiteral("unknown");
                finish = QStringLiteral("invalid attribute values");
            } else {
                time = FormatDuration(kShortForm, s);
                // total holds the earlier steps only, so s is added for this one: after a step of
                // 3600 seconds, a step of 7200 finishes 10800 seconds from now. The C locale keeps
                // day and month names English whatever the system's language.
                finish = QLocale::c().toString(AddSeconds(now, total + s).toLocal(), QStringLiteral("dddd d MMM, hh:mm:ss"));
            }
        } else {
            time = QStringLiteral("0");
            finish = QStringLiteral("done");
        }
        const QString name = skill.BaseName();
        const QString roman = LevelToRoman(skill.toLevel);
        if (format == kText) {
            lines << QStringLiteral("%1: %2  (%3) %4   %5")
                         .arg(number, PadRight(name + u' ' + roman, 30), levels, PadRight(time, 16), finish);
        } else if (format == kHtml) {
            lines << QStringLiteral("<tr><td>&nbsp;%1&nbsp;</td><td>&nbsp;%2 %3&nbsp;</td><td>&nbsp;%4&nbsp;</td><td>"
                                    "&nbsp;%5&nbsp;</td><td>&nbsp;%6&nbsp;</td></tr>")
                         .arg(number, XmlEscaped(name), roman, levels, time, finish);
        } else if (format == kXml) {
            lines << QStringLiteral("<queuedSkill>") << QStringLiteral("<ID>%1</ID>").arg(number)
                  << QStringLiteral("<skillName>%1</skillName>").arg(XmlEscaped(name))
                  << QStringLiteral("<trainFrom>%1</trainFrom>").arg(skill.fromLevel)
                  << QStringLiteral("<trainTo>%1</trainTo>").arg(skill.toLevel)
                  << QStringLiteral("<skillPoints>%1</skillPoints>").arg(skill.skillPoints)
                  << QStringLiteral("<secsToTrain>%1</secsToTrain>").arg(s)
                  << QStringLiteral("<totalSecsToTrain>%1</totalSecsToTrain>").arg(total)
                  << QStringLiteral("<timeToTrain>%1</timeToTrain>").arg(time)
                  << QStringLiteral("<finishedAt>%1</finishedAt>").arg(finish) << QStringLiteral("</queuedSkill>");
        }

        // What this step teaches speeds up the steps after it.
        const QString lower = name.toLower();
        // Levels gained by this step: training from 2 to 4 adds 2 points to the matching
        // attribute, before the learning bonus is applied.
        const int gained = skill.toLevel - skill.fromLevel;
        // Learning sets the level instead of adding to it, and max keeps an entry below the
        // present level from lowering it.
        if (lower == u"learning")
            learning = std::max(learning, int(skill.toLevel));
        else if (lower == u"iron will")
            base.willpower += gained;
        else if (lower == u"analytical mind")
            base.intelligence += gained;
        else if (lower == u"instant recall")
            base.memory += gained;
        else if (lower == u"spatial awareness")
            base.perception += gained;
        else if (lower == u"empathy")
            base.charisma += gained;
        // Only real durations count; adding a negative signal would pull the finish times of later
        // steps forward.
        if (s > 0)
            total += s;
    }
    close(lines, format, QStringLiteral("</skillQueue>"), footer(format));
    return lines;
}

// Gives each skill a row with the time to its next level, headed by category. The skills are taken
// in list order, so a category whose skills do not stand together gets more than one heading.
QStringList TExportRenderer::categoryBody(int format, const TCharacter &c) const
{
    QStringList lines = header(kSkillCategories, format, c);
    if (format == kHtml)
        lines << QStringLiteral("<table>");
    else if (format == kXml)
        lines << QStringLiteral("<skillCategories>");
    // Tells whether a category element is open: the next heading has to close it first, and the
    // last one is closed after the loop. With an empty skill list it stays false and no stray
    // closing tag is written.
    bool opened = false;
    QString previous;
    for (qsizetype i = 0; i < c.skills.count(); ++i) {
        const TSkill &skill = *c.skills.at(i);
        const QString cat = category(skill);
        if (i == 0 || cat != previous) {
            if (format == kText) {
                lines << QStringLiteral(" ") << QStringLiteral("CATEGORY: %1 ").arg(cat);
            } else if (format == kHtml) {
                lines << QStringLiteral("<tr><td><h1>&nbsp;%1&nbsp;</h1></td><td><h1>&nbsp;</h1></td><td><h1>&nbsp;"
                                        "</h1></td><td><h1>&nbsp;</h1></td></tr>")
                             .arg(XmlEscaped(cat));
            } else if (format == kXml) {
                if (opened)
                    lines << QStringLiteral("</category>");
                lines << QStringLiteral("<category>")
                      << QStringLiteral("<categoryName>%1</categoryName>").arg(XmlEscaped(cat));
                opened = true;
            }
            previous = cat;
        }
        const bool training = &skill == c.trainingSkill;
        const int level = skill.Level();
        // Computed at level 5 as well, where the branches below ignore it and report the skill as
        // complete.
        const qint64 s = c.SecondsToTrainSkill(skill, level + 1);
        const QString percent = QString::number(percentDone(c, skill, training)) + u'%';
        const QString duration = FormatDuration(kLongForm, s);
        const QString name = skill.BaseName();
        if (format == kText) {
            // A level 5 skill has no next level, so its row shows fixed text in place of the level
            // step, the percentage and the duration.
            lines << (level == 5 ? QStringLiteral("  %1 [ 5  ] (%2) training complete").arg(PadRight(name, 30),
                                                                                            QStringLiteral("100%"))
                                 : QStringLiteral("  %1 [%2->%3] (%4) %5")
                                       .arg(PadRight(name, 30))
                                       .arg(level)
                                       .arg(level + 1)
                                       .arg(PadLeft(percent, u' ', 4), duration));
        } else if (format == kHtml) {
            lines << (level == 5 ? QStringLiteral("<tr><td>&nbsp;%1&nbsp;</td><td>&nbsp;5&nbsp;</td><td>&nbsp;%2&nbsp;"
                                                  "</td><td>&nbsp;training complete&nbsp;</td></tr>")
                                       .arg(XmlEscaped(name), QStringLiteral("100%"))
                                 : QStringLiteral("<tr><td>&nbsp;%1&nbsp;</td><td>&nbsp;%2->%3&nbsp;</td><td align=\"right\">"
                                                  "&nbsp;%4&nbsp;</td><td>&nbsp;%5&nbsp;</td></tr>")
                                       .arg(XmlEscaped(name))
                                       .arg(level)
                                       .arg(level + 1)
                                       .arg(percent, duration));
        } else if (format == kXml) {
            lines << QStringLiteral("<skill>") << QStringLiteral("<skillName>%1</skillName>").arg(XmlEscaped(name))
                  << QStringLiteral("<skillLevel>%1</skillLevel>").arg(level)
                  << QStringLiteral("<trainTo>%1</trainTo>").arg(level + 1);
            // The element is present only for the skill in training; its absence means the skill
            // is not being trained.
            if (training)
                lines << QStringLiteral("<training>1</training>");
            // Fixed values for a finished skill, so that the XML holds the same three elements
            // whether or not training is complete.
            if (level > 4)
                lines << QStringLiteral("<secsToTrain>0</secsToTrain>") << QStringLiteral("<timeToTrain>complete</timeToTrain>")
                      << QStringLiteral("<percentageDone>100</percentageDone>");
            else
                lines << QStringLiteral("<secsToTrain>%1</secsToTrain>").arg(s)
                      << QStringLiteral("<timeToTrain>%1</timeToTrain>").arg(duration)
                      << QStringLiteral("<percentageDone>%1</percentageDone>").arg(percentDone(c, skill, training));
            lines << QStringLiteral("</skill>");
        }
    }
    if (format == kXml && opened)
        lines << QStringLiteral("</category>");
    close(lines, format, QStringLiteral("</skillCategories>"), footer(format));
    return lines;
}

// Sorts the skills by the time to their next level and starts a section whenever the interval
// changes. It serves two contents: with kTrainingTimeDone the rows also show a finish date, and
// the HTML table has a fifth column for it.
QStringList TExportRenderer::trainingTimeBody(int content, int format, const TCharacter &c) const
{
    const bool withFinish = content == kTrainingTimeDone;
    QStringList lines = header(content, format, c);
    if (format == kHtml)
        lines << QStringLiteral("<table>");
    else if (format == kXml)
        lines << QStringLiteral("<timeCategories>");

    // key is the time as text and the only thing sorted by; the number stays beside it for the
    // headings, durations and finish dates.
    struct Row {
        const TSkill *skill;
        qint64 seconds;
        QString key;
    };
    // Fetched once, as they are the same for all rows.
    const TAttributes attributes = c.GetAttributes();
    const int learning = c.LearningLevel();
    std::vector<Row> rows;
    rows.reserve(size_t(c.skills.count()));
    for (qsizetype i = 0; i < c.skills.count(); ++i) {
        const TSkill *skill = c.skills.at(i);
        const int level = skill->Level();
        // Level 5 has no next level; 0 seconds puts it under the heading "TRAINING COMPLETED".
        const qint64 s = level >= 5 ? 0 : skill->SecondsToTrain(skill->skillPoints, level + 1, attributes, learning);
        // Zero padding makes text order agree with number order for durations: 900 becomes
        // 000000000000900 and sorts before 000000000003600, whereas a plain "900" would come after
        // "3600".
        rows.push_back({skill, s, QString::number(s).rightJustified(15, u'0')});
    }
    // Ordered as text, as the report always has been: the keys are all 15 characters wide.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.key < b.key; });

    const QString trainingName = c.trainingSkill ? c.trainingSkill->BaseName() : QString();
    // One starting moment for all finish dates. Each row assumes that its skill alone is trained
    // from now on, unlike the queue report, which adds up the steps.
    const QDateTime nowLocal = TDateTime::now().toLocal();
    QString interval;
    bool opened = false;
    for (const Row &row : rows) {
        const TSkill &skill = *row.skill;
        const QString name = skill.BaseName();
        // The current heading is passed along because intervalName hands it back for a negative
        // time. As the rows are sorted, comparing with it is enough to start each section once.
        const QString next = intervalName(row.seconds, interval);
        if (next != interval) {
            interval = next;
            if (format == kText) {
                lines << QStringLiteral(" ") << QStringLiteral("TRAINING TIME from  %1 ").arg(interval);
            } else if (format == kHtml) {
                lines << QStringLiteral("<tr><td><h1>&nbsp;TRAINING TIME&nbsp;</h1></td><td><h1>&nbsp;%1&nbsp;</h1></td>"
                                        "<td><h1>&nbsp;</h1></td><td><h1>&nbsp;</h1></td>%2</tr>")
                             .arg(interval, withFinish ? QStringLiteral("<td><h1>&nbsp;</h1></td>") : QString());
            } else if (format == kXml) {
                if (opened)
                    lines << QStringLiteral("</category>");
                lines << QStringLiteral("<category>") << QStringLiteral("<intervalName>%1</intervalName>").arg(interval);
                opened = true;
            }
        }
        // Matched by name, while the category report compares addresses. The percentage below is
        // then worked out from c.trainingSkill, not from the listed skill.
        const bool training = c.trainingSkill && name == trainingName;
        const int level = skill.Level();
        const int percentValue = training ? percentDone(c, *c.trainingSkill, true) : skill.PercentDone();
        const QString percent = QString::number(percentValue) + u'%';
        const QString duration = FormatDuration(withFinish ? kShortForm : kLongForm, row.seconds);
        // Date formatting is the dearest step of a row: only where the report shows it.
        const QString finish = withFinish && level < 5 ? QLocale::c().toString(nowLocal.addSecs(row.seconds),
                                                                               QStringLiteral("dddd d MMMM h:mm:ss"))
                                                       : QString();
        if (format == kText) {
            if (level == 5) {
                lines << QStringLiteral("  %1 [ 5  ] (%2) training complete%3")
                             .arg(PadRight(name, 30), QStringLiteral("100%"),
                                  withFinish ? QStringLiteral(" (done)") : QString());
            } else {
                // The star takes one of the 30 characters, so the columns after the name stay in
                // place.
                const QString shown = training ? u'*' + PadRight(name, 29) : PadRight(name, 30);
                QString line = QStringLiteral("  %1 [%2->%3] (%4) %5")
                                   .arg(shown)
                                   .arg(level)
                                   .arg(level + 1)
                                   .arg(percentText(percentValue), duration);
                if (withFinish)
                    line += QStringLiteral(" (%1)").arg(finish);
                lines << line;
            }
        } else if (format == kHtml) {
            // A finished skill has no date, yet its row needs an empty cell to match the five
            // columns of the table with finish dates.
            const QString extra = withFinish ? QStringLiteral("<td>&nbsp;&nbsp;</td>") : QString();
            if (level == 5) {
                lines << QStringLiteral("<tr><td>&nbsp;%1&nbsp;</td><td>&nbsp;5&nbsp;</td><td align=right>&nbsp;%2&nbsp;"
                                        "</td><td>&nbsp;training complete&nbsp;</td>%3</tr>")
                             .arg(XmlEscaped(name), QStringLiteral("100%"), extra);
            } else {
                const QString shown = training ? QStringLiteral("<b>%1</b>").arg(XmlEscaped(name)) : XmlEscaped(name);
                lines << QStringLiteral("<tr><td>&nbsp;%1&nbsp;</td><td>&nbsp;%2->%3&nbsp;</td><td align=right>&nbsp;%4"
                                        "&nbsp;</td><td>&nbsp;%5&nbsp;</td>%6</tr>")
                             .arg(shown)
                             .arg(level)
                             .arg(level + 1)
                             .arg(percent, duration,
                                  withFinish ? QStringLiteral("<td>&nbsp;%1&nbsp;</td>").arg(finish) : QString());
            }
        } else if (format == kXml) {
            lines << QStringLiteral("<skill>") << QStringLiteral("<skillName>%1</skillName>").arg(XmlEscaped(name))
                  << QStringLiteral("<skillLevel>%1</skillLevel>").arg(level)
                  << QStringLiteral("<trainTo>%1</trainTo>").arg(level + 1);
            if (training)
                lines << QStringLiteral("<training>1</training>");
            if (level > 4)
                lines << QStringLiteral("<secsToTrain>0</secsToTrain>") << QStringLiteral("<timeToTrain>complete</timeToTrain>")
                      << QStringLiteral("<percentageDone>100</percentageDone>");
            else
                lines << QStringLiteral("<secsToTrain>%1</secsToTrain>").arg(row.seconds)
                      << QStringLiteral("<timeToTrain>%1</timeToTrain>").arg(duration)
                      << QStringLiteral("<percentageDone>%1</percentageDone>").arg(percentValue);
            // Only the content with finish dates writes this element; a completed skill gets the
            // word done in place of a date.
            if (withFinish)
                lines << (level > 4 ? QStringLiteral("<finished>done</finished>")
                                    : QStringLiteral("<finished>%1</finished>").arg(finish));
            lines << QStringLiteral("</skill>");
        }
    }
    if (format == kXml && opened)
        lines << QStringLiteral("</category>");
    close(lines, format, QStringLiteral("</timeCategories>"), footer(format));
    return lines;
}

// Counts the skills per level, within each category and overall, in one pass, and then prints the
// groups. Text and HTML add a row of totals and a row with the share of each level; XML gets the
// groups alone.
QStringList TExportRenderer::levelCountBody(int format, const TCharacter &c) const
{
    // Figures of one category: levels is indexed by skill level, count is the sum of its six
    // counters, and points adds up the skill points.
    struct Group {
        QString name;
        std::array<int, 6> levels{};
        int count = 0;
        qint64 points = 0;
    };
    std::vector<Group> groups;
    std::array<int, 6> levels{};
    qint64 allPoints = 0;
    int allSkills = 0;
    for (qsizetype i = 0; i < c.skills.count(); ++i) {
        const TSkill &skill = *c.skills.at(i);
        const QString cat = category(skill);
        // Compares with the last group only, so the skills of a category have to stand together in
        // the list; a category that comes back later opens a second group.
        if (groups.empty() || groups.back().name != cat)
            groups.push_back({cat, {}, 0, 0});
        // Keeps the index within the six counters, whatever level the skill reports.
        const int level = std::clamp(skill.Level(), 0, 5);
        ++groups.back().levels[size_t(level)];
        ++groups.back().count;
        groups.back().points += skill.skillPoints;
        ++levels[size_t(level)];
        allPoints += skill.skillPoints;
        ++allSkills;
    }
    // A category's part of all points, with two decimals and zero-filled to five characters before
    // the sign: 50 of 1000 points give 05.00%. Without any points the answer is 00.00%, not a
    // division by zero.
    const auto share = [allPoints](qint64 points) {
        return QString::asprintf("%05.2f%%", allPoints > 0 ? double(points) / double(allPoints) * 100.0 : 0.0);
    };
    std::array<int, 6> levelShares{};
    // Share of the skills, not of the points, at each level. Each is rounded on its own, so the
    // row need not add up to 100: three skills at three different levels give 33 each, 99 in all.
    for (size_t l = 0; l < 6; ++l)
        levelShares[l] = allSkills > 0 ? int(std::nearbyint(double(levels[l]) / allSkills * 100.0)) : 0;
    const auto pad2 = [](int n) { return PadLeft(QString::number(n), u' ', 2); };

    QStringList lines = header(kLevelCount, format, c);
    if (format == kText) {
        lines << QStringLiteral("     %1    Pct%2     0's  1's  2's  3's  4's  5's     Category Total")
                     .arg(PadRight(QStringLiteral("Category Name"), 19), QStringLiteral("%"));
        for (const Group &g : groups) {
            // All arguments go in with one call, so a percent sign inside a category name or a
            // share is not taken for a placeholder.
            lines << QStringLiteral("%1: (%2) [ %3   %4   %5   %6   %7   %8  ] with %9 SP")
                         .arg(PadRight(g.name, 24), share(g.points), pad2(g.levels[0]), pad2(g.levels[1]),
                              pad2(g.levels[2]), pad2(g.levels[3]), pad2(g.levels[4]), pad2(g.levels[5]),
                              PadLeft(FormatIskTotal(g.points), u' ', 9));
        }
        lines << QString(35, u' ') + QString(32, u'-');
        lines << QStringLiteral("                  Total levels -->   %1   %2   %3   %4   %5   %6     total: %7")
                     .arg(pad2(levels[0]), pad2(levels[1]), pad2(levels[2]), pad2(levels[3]), pad2(levels[4]),
                          pad2(levels[5]), FormatIskTotal(allPoints));
        QString pct = QStringLiteral("                   Total Pct%  -->    ");
        for (size_t l = 0; l < 6; ++l)
            pct += QString::number(levelShares[l]) + QStringLiteral("%  ");
        lines << pct;
        close(lines, format, QString(), footer(format));
    } else if (format == kHtml) {
        lines << QStringLiteral("<table>")
              << QStringLiteral("<tr><td>&nbsp;<b>Category Name&nbsp;</b></td><td>&nbsp;<b>Pct%&nbsp;</b></td><td>&nbsp;"
                                "<b>0's&nbsp;</b></td><td>&nbsp;<b>1's&nbsp;</b></td><td>&nbsp;<b>2's&nbsp;</b></td><td>"
                                "&nbsp;<b>3's&nbsp;</b></td>")
              << QStringLiteral("<td>&nbsp;<b>4's&nbsp;</b></td><td>&nbsp;<b>5's&nbsp;</b></td><td>&nbsp;<b>Category "
                                "Total&nbsp;</b></td></tr>");
        for (const Group &g : groups) {
            QString row = QStringLiteral("<tr><td>&nbsp;%1&nbsp;</td><td>&nbsp;%2&nbsp;</td>").arg(XmlEscaped(g.name), share(g.points));
            for (int n : g.levels)
                row += QStringLiteral("<td>&nbsp;%1&nbsp;</td>").arg(n);
            row += QStringLiteral("<td ALIGN=\"RIGHT\">&nbsp;%1&nbsp;</td></tr>").arg(FormatIskTotal(g.points));
            lines << row;
        }
        const QString empty = QStringLiteral("<td>&nbsp;<b>&nbsp;</b></td>");
        // The two empty cells stand under the category name and its percentage.
        QString totals = QStringLiteral("<tr>") + empty + empty;
        QString shares = QStringLiteral("<tr>") + empty + empty;
        // Levels 0 to 3 are appended here; 4 and 5 follow in the strings below, which also close
        // the two rows.
        for (size_t l = 0; l < 4; ++l) {
            totals += QStringLiteral("<td>&nbsp;<b>%1&nbsp;</b></td>").arg(levels[l]);
            shares += QStringLiteral("<td>&nbsp;<b>%1%&nbsp;</b></td>").arg(levelShares[l]);
        }
        lines << totals
              << QStringLiteral("<td>&nbsp;<b>%1&nbsp;</b></td><td>&nbsp;<b>%2&nbsp;</b></td><td ALIGN=\"RIGHT\"><b>&nbsp;%3"
                                "&nbsp;</b></td></tr>")
                     .arg(levels[4])
                     .arg(levels[5])
                     .arg(FormatIskTotal(allPoints))
              << shares
              << QStringLiteral("<td>&nbsp;<b>%1%&nbsp;</b></td><td>&nbsp;<b>%2%&nbsp;</b></td><td>&nbsp;<b>&nbsp;</b></td></tr>")
                     .arg(levelShares[4])
                     .arg(levelShares[5]);
        close(lines, format, QString(), footer(format));
    } else if (format == kXml) {
        lines << QStringLiteral("<categoryLevels>");
        for (const Group &g : groups) {
            lines << QStringLiteral("<category>") << QStringLiteral("<categoryName>%1</categoryName>").arg(XmlEscaped(g.name))
                  << QStringLiteral("<totalSP>%1</totalSP>").arg(g.points)
                  << QStringLiteral("<skillCount>%1</skillCount>").arg(g.count);
            // The first arg fills both places of %1, so the level number ends up in the opening
            // and the closing tag, and the second puts the count between them.
            for (size_t l = 0; l < 6; ++l)
                lines << QStringLiteral("<level%1>%2</level%1>").arg(l).arg(g.levels[l]);
            lines << QStringLiteral("</category>");
        }
        close(lines, format, QStringLiteral("</categoryLevels>"), footer(format));
    }
    return lines;
}

// Finds the character and picks the body builder by content. An unknown character and a content
// without a text form both give an empty string. The format is passed on unchecked, as the
// builders write nothing for one they do not know.
QString TExportRenderer::renderText(int content, int format, const QString &characterName) const
{
    const TCharacter *c = findCharacter(characterName);
    if (!c)
        return QString();
    switch (content) {
    case kEveXml: {
        // The stored sheet file has to exist even for text and HTML, although only the XML form
        // reads it; the other two are built from the loaded model.
        if (!QFileInfo(c->sheetFile).isFile())
            return JoinLines({QString::fromLatin1(kNoSheet)});
        if (format == kXml) {
            QFile file(c->sheetFile);
            // A file that exists but cannot be opened gets the same notice as a missing one.
            if (!file.open(QIODevice::ReadOnly))
                return JoinLines({QString::fromLatin1(kNoSheet)});
            // Byte for byte: fileBytes gives these bytes back.
            return QString::fromLatin1(file.readAll());
        }
        return JoinLines(sheetBody(format, *c));
    }
    case kQueue: return JoinLines(queueBody(format, *c));
    case kSkillCategories: return JoinLines(categoryBody(format, *c));
    case kTrainingTime:
    case kTrainingTimeDone: return JoinLines(trainingTimeBody(content, format, *c));
    case kLevelCount: return JoinLines(levelCountBody(format, *c));
    // The queue file has one fixed form, so format plays no part. Its text is split to drop empty
    // lines and joined in the same way as the reports.
    case kQueueFile: return JoinLines(c->queue.QueueText().split(u'\n', Qt::SkipEmptyParts));
    default: return QString();
    }
}

// Opens the file-local interval rule to other code, so that the bounds are kept in one place.
QString TExportRenderer::TrainingInterval(qint64 seconds, const QString &previous)
{
    return intervalName(seconds, previous);
}

QString TExportRenderer::renderImage(int content, const QString &characterName) const
{
    // Handled first because renderSignature looks the character up itself; for the charts the
    // lookup happens here.
    if (content == kSignature)
        return renderSignature(characterName);
    const TCharacter *c = findCharacter(characterName);
    if (!c)
        return QString();
    switch (content) {
    case kSpGraph:
    case kIskGraph:
    case kSpGrowth: return chartImage(content, *c);
    default: return QString();
    }
}

QString TExportRenderer::chartImage(int content, const TCharacter &c) const
{
    // Without a chart renderer there is no image, and the caller gets the same empty string as for
    // a drawing that failed.
    if (!m_charts)
        return QString();
    // The growth and ISK charts have a period of their own in the settings; the skill point graph
    // has none and gets 0.
    const int days = content == kSpGrowth ? m_cfg.SPGgraphDays : content == kIskGraph ? m_cfg.ISKgraphDays : 0;
    // AppDir has to end with a separator, as ChartImageBase adds none.
    const QString base = ChartImageBase(content, m_cfg.AppDir, c.FileSafeName(), FormatStamp(TDateTime::now()));
    try {
        return m_charts->chartImage(content, c, days, base);
    } catch (const std::exception &) {
        // Any failure while making an image is reported by the delivery as "image file not available".
        return QString();
    }
}

// Hands the character and a temporary path to the signature maker and returns its answer. Without
// a maker or a matching character the result is empty; an exception from the maker passes on to
// the caller.
QString TExportRenderer::renderSignature(const QString &characterName) const
{
    const TCharacter *c = findCharacter(characterName);
    if (!c || !m_signatureMaker)
        return QString();
    // With the safe name "pilot" and a stamp S, the file becomes tmp.sig.pilot.S.sig in AppDir.
    const QString name = QStringLiteral("sig.") + c->FileSafeName();
    return m_signatureMaker(*c, QStringLiteral("%1tmp.%2.%3.sig").arg(m_cfg.AppDir, name, FormatStamp(TDateTime::now())));
}

// Collects the training lines of several characters in one XML document. The root element is
// opened here together with the system data and closed after the loop, so a list without a match
// still gives a complete frame.
QString TExportRenderer::renderCharacterData(const QStringList &characterNames) const
{
    QStringList lines{QStringLiteral("<characterData><system><application>skwrit</application><version>%1</version>"
                                     "<generated>%2</generated></system>")
                          .arg(fileVersion(), FormatStamp(TDateTime::now()))};
    for (const QString &name : characterNames) {
        // A name without a character is skipped and leaves no trace in the output.
        if (const TCharacter *c = findCharacter(name))
            lines << c->TrainingLineXML();
    }
    lines << QStringLiteral("</characterData>");
    return JoinLines(lines);
}

QString TExportRenderer::styleText() const
{
    // Embedding puts the whole stylesheet into the page; otherwise the page only links to it.
    if (m_cfg.embeddedCSS) {
        QString css;
        // A relative name is resolved against AppDir and an absolute one is kept. Without a name
        // the path stays empty, which leads to the ExportCSS script below.
        const QString path = m_cfg.CSSfile.isEmpty() ? QString() : QDir(m_cfg.AppDir).absoluteFilePath(m_cfg.CSSfile);
        QFile file(path);
        // The script also steps in when the named file does not exist or cannot be opened.
        if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            css = QString::fromUtf8(file.readAll());
        else
            css = m_scripts.GetScript(QStringLiteral("ExportCSS"));
        // arg replaces only the mark in this literal, so percent values inside the CSS stay as
        // they are.
        return QStringLiteral("<STYLE><!-- %1 --!></STYLE>").arg(css);
    }
    // The link carries the configured name as it stands, apart from escaping, so the stylesheet
    // has to be reachable under it from wherever the page is delivered.
    const QString href = m_cfg.CSSfile.isEmpty() ? QStringLiteral("export.css") : XmlEscaped(m_cfg.CSSfile);
    return QStringLiteral("<link rel=\"stylesheet\" href=\"%1\" type=\"text/css\" />").arg(href);
}

QString TExportRenderer::wrap(int content, int format, const QString &body) const
{
    // One pass over the template: a body holding a placeholder is left as it is.
    switch (format) {
    case kXml:
        // The stored sheet and the character data are complete documents already and skip the
        // template.
        if (content == kEveXml || content == kCharacterData)
            return body;
        return m_scripts.GetScript(QStringLiteral("ExportXML")).replace(QStringLiteral("@@XMLBODY@@"), body, Qt::CaseInsensitive);
    case kHtml:
        // The style goes in before the body, so a body that happens to contain @@STYLE@@ keeps it
        // as plain text.
        return m_scripts.GetScript(QStringLiteral("ExportHTML"))
            .replace(QStringLiteral("@@STYLE@@"), styleText(), Qt::CaseInsensitive)
            .replace(QStringLiteral("@@HTMLBODY@@"), body, Qt::CaseInsensitive);
    default: return body;
    }
}

QByteArray TExportRenderer::fileBytes(int content, int format, const QString &text)
{
    // Undoes the fromLatin1 of renderText: each byte became one character from 0 to 255 and turns
    // back into the same byte. This has to come first, since the steps below could add a line
    // break or rewrite characters.
    if (content == kEveXml && format == kXml)
        return text.toLatin1();
    QString whole = text;
    // Makes sure the file ends with a line break, but leaves an empty text empty.
    if (!whole.isEmpty() && !whole.endsWith(u'\n'))
        whole += QLatin1String("\r\n");
    // Character data takes this path whatever format is passed, because its content is XML in any
    // case.
    if (format == kXml || format == kHtml || content == kCharacterData)
        return Latin1WithReferences(whole);
    // What remains, the plain text reports and the queue file among them, is written as UTF-8.
    return whole.toUtf8();
}
