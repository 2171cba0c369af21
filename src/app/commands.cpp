/*
 * Runs the program's command-line commands from one table that pairs a noun and an optional verb
 * with argument rules and a handler. Validation and execution both go through find, so they accept
 * the same input, and the usage text is built from the same table. Handlers write results to one
 * stream and most problems to the other, then return an exit code. Those that start background
 * work connect to the service's signals first, start the work, and spin a local event loop until a
 * report, or in most cases a two-minute timer, ends it.
 */
#include "commands.h"

#include "characterdocuments.h"
#include "characterproperties.h"
#include "controller.h"
#include "export/exportcontent.h"
#include "export/ftp.h"
#include "model/character.h"
#include "model/learningadvisor.h"
#include "model/queuehealth.h"
#include "model/skilltexts.h"
#include "prompter.h"
#include "retrieval/accounts.h"
#include "retrieval/threadlist.h"
#include "ships/shiptree.h"
#include "signatureimages.h"
#include "skillviewcommands.h"
#include "updatecheck.h"
#include "util/durations.h"
#include "util/stamps.h"
#include "util/strings.h"
#include "util/textutil.h"

#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {
// One row of the command table. Rows are filled by position, so the fields with defaults stand
// last and a plain command can stop after its handler. Put a new field at the end, with a default,
// to keep the existing rows valid.
struct Command {
    QString noun;
    // Empty for a command of one word, such as "motd"; find, run and usageLines then count one
    // leading word instead of two.
    QString verb;
    QStringList args; // argument names for the usage line
    QString help;
    // Gets the arguments after the noun and verb, already checked by find, and returns the exit
    // code.
    std::function<int(Controller &, const QStringList &, QTextStream &, QTextStream &)> handler;
    QStringList choices = {}; // the values the first argument may take; any when empty
    int optional = 0;         // trailing arguments that may be left out
    bool variadic = false;    // the last argument may repeat
    // Runs after the argument count was checked, so it may index the required arguments but must
    // test the size before it reads an optional one.
    std::function<bool(const QStringList &)> valid = {}; // further checks of the arguments
};

// Reports an unknown name itself, so callers only have to return kFailure when they get null.
TCharacter *findCharacter(Controller &c, const QString &name, QTextStream &err)
{
    TCharacter *character = c.FindCharacter(name);
    if (!character)
        err << "skillwright: no character named " << name << Qt::endl;
    return character;
}

bool isLevel(const QString &text)
{
    bool ok = false;
    const int level = text.toInt(&ok);
    // Text that is not a number, including empty text, leaves ok false; 0 and 5 are both accepted.
    return ok && level >= 0 && level <= 5;
}

bool isPoints(const QString &text)
{
    bool ok = false;
    // The conversion is the left operand, so ok is set before it is read. Bad text converts to 0
    // and passes the first test, and ok then refuses it.
    return text.toLongLong(&ok) >= 0 && ok;
}

// The skill's line after an offline edit: name, level and stored points.
QString skillLine(const TCharacter &character, const QString &skillName)
{
    // A missing skill is a normal outcome here: after "skill remove" it is what confirms the edit.
    // The name is then echoed as typed, without outer blanks.
    const TSkill *skill = character.skills.FindSkill(skillName);
    if (!skill)
        return skillName.trimmed() + QStringLiteral("\tnot trained");
    return QStringLiteral("%1\t%2\t%3").arg(skill->BaseName()).arg(skill->Level()).arg(skill->skillPoints);
}

// Ends the skill edits alike. An empty problem means the edit succeeded. The line is built by the
// caller before this call, so it shows the state after the edit, and it is dropped when there is a
// problem.
int reportEdit(const QString &problem, const QString &line, QTextStream &out, QTextStream &err)
{
    if (!problem.isEmpty()) {
        err << problem << Qt::endl;
        return Commands::kFailure;
    }
    out << line << Qt::endl;
    return Commands::kOk;
}

// Bytes as an export file holds them, past the text stream's encoding.
void writeBytes(QTextStream &out, const QByteArray &bytes)
{
    // The bytes bypass this stream and go straight to stdout, so text still buffered in it has to
    // leave first or it would come out after them.
    out.flush();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Prints the content an export job would write, passing it through the same three steps of
// rendering, wrapping and conversion to bytes. Keywords and argument count were checked by the
// table row.
int renderExport(Controller &c, const QStringList &a, QTextStream &out, QTextStream &err)
{
    const int content = ExportContent::FromKeyword(a.at(0));
    const int format = ExportFormat::FromKeyword(a.at(1));
    // The row requires at least one name, so first() below has something to return.
    const QStringList names = a.mid(2);
    // Images and snapshots are turned away before a renderer is made, since the path below handles
    // text bodies.
    if (ExportContent::IsImage(content)) {
        err << "image file not available" << Qt::endl;
        return Commands::kFailure;
    }
    if (content == ExportContent::kSnapshot) {
        err << "skillwright: a snapshot is an archive; use character snapshot NAME FILE" << Qt::endl;
        return Commands::kFailure;
    }
    const TExportRenderer renderer = CharacterDocuments(c).Renderer();
    // Character data takes all the names into one document; the other contents use the first name
    // and ignore the rest.
    const QString body = content == ExportContent::kCharacterData ? renderer.renderCharacterData(names)
                                                                   : renderer.renderText(content, format, names.first());
    // wrap works on the text body and fileBytes then encodes the result, so the order can't be
    // swapped. The outcome is raw bytes, hence writeBytes instead of the stream.
    writeBytes(out, TExportRenderer::fileBytes(content, format, renderer.wrap(content, format, body)));
    return Commands::kOk;
}

// Translates the settings into drawing options for the queue text.
TQueueStyleOptions queueOptions(Controller &c)
{
    TQueueStyleOptions options;
    options.highlightBooks = c.cfg().HighlightBooks;
    // Without the alerts setting isBlocked stays an empty function. When set, it refers to the
    // controller's schedule and doesn't copy it, so the options must not outlive the controller.
    if (c.cfg().ShowAlertsHighlight)
        options.isBlocked = [&schedule = c.schedule()](TDateTime t) { return schedule.IsBlocked(t); };
    return options;
}

// Starts exports and waits (two minutes at most) until their deliveries have ended. `test`: prints
// each 308 report as it comes and the message-box text of the result; else the action-log lines.
int runExports(Controller &c, QTextStream &out, const std::function<void()> &start, bool test)
{
    ExportService &exports = c.exports();
    QEventLoop loop;
    // Counts the reports that end a delivery. A test with none of them counts as failed even
    // though no error was reported.
    int finals = 0;
    bool failed = false;
    // The loop is the context object, so the connection can't outlast it. The handler changes the
    // locals above by reference.
    const QMetaObject::Connection results = QObject::connect(
        &exports, &ExportService::resultReported, &loop,
        [&](int code, const QString &message, const QString &, bool, const QString &jobName) {
            // The action log is read newest first, so the entry belonging to a report has to be in
            // the log before the signal arrives.
            if (test)
                out << (code == TFTP::kThrottled ? c.actionLog().lines().first()
                                                 : ExportService::ResultBoxText(code, message, jobName))
                    << Qt::endl;
            else
                out << c.actionLog().lines().first() << Qt::endl;
            // A throttled report is interim and decides nothing. A test that gets one and then
            // code 0 ends with finals 1 and failed false, which is a success.
            if (code != TFTP::kThrottled) {
                ++finals;
                failed = failed || code != 0;
            }
            // Several deliveries may be under way, so the loop ends with the last of them and not
            // with the first report.
            if (exports.pending() == 0)
                loop.quit();
        });
    // Comes after the connection, so that reports sent while the jobs are being started are caught
    // too.
    start();
    // The command runs outside the service's event loop: this loop is the only one running.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // If the deliveries already ended during start, the handler's quit found no running loop.
    // Entering it now would just wait for the timer.
    if (exports.pending() > 0)
        loop.exec();
    QObject::disconnect(results);
    // Deliveries still pending here mean that the timer ended the loop.
    if (exports.pending() > 0) {
        out << "the deliveries did not end within two minutes" << Qt::endl;
        return Commands::kFailure;
    }
    // The trigger reports through its lines; a test through its outcome.
    return test && (failed || finals == 0) ? Commands::kFailure : Commands::kOk;
}

// "ship show NAME [CHARACTER]": the property rows, then the required skills (with "ok" or "missing"
// when a character is named).
int showShip(Controller &c, const QStringList &a, QTextStream &out, QTextStream &err)
{
    // Ship and character are both looked up before anything is printed, so a wrong name leaves the
    // output empty.
    const TShip *ship = c.ships().ships().find(a.at(0));
    if (!ship) {
        err << "skillwright: no ship named " << a.at(0) << Qt::endl;
        return Commands::kFailure;
    }
    const TCharacter *character = nullptr;
    // The size test comes first because the character is optional. findCharacter has already
    // printed the reason when it returns null.
    if (a.size() > 1 && !(character = findCharacter(c, a.at(1), err)))
        return Commands::kFailure;
    for (const TShipRow &row : ShipPropertyRows(*ship, NumberLocale::system()))
        out << row.property << '\t' << row.value << Qt::endl;
    // Without a character the pointer is null and the rows have two columns; with one, a third
    // column tells whether the requirement is met.
    for (const TRequiredSkillRow &row : RequiredSkillRows(*ship, character)) {
        out << row.skill << '\t' << row.level;
        if (character)
            out << '\t' << (row.met ? "ok" : "missing");
        out << Qt::endl;
    }
    return Commands::kOk;
}

// Used by the table's check of the arguments, while printShipTree compares the flags itself. A new
// flag belongs in both places: known only here, it would be looked up as a character's name.
bool isTreeFlag(const QString &arg)
{
    return arg == QLatin1String("--all") || arg == QLatin1String("--races");
}

// "ship tree [CHARACTER] [--all] [--races]".
int printShipTree(Controller &c, const QStringList &a, QTextStream &out, QTextStream &err)
{
    TShipTree::Options options;
    const TCharacter *character = nullptr;
    // Flags and name may come in any order. What isn't a flag is taken as the character, and the
    // table's check lets at most one such word through.
    for (const QString &arg : a) {
        if (arg == QLatin1String("--all"))
            options.showAll = true;
        else if (arg == QLatin1String("--races"))
            options.raceGroups = true;
        else if (!(character = findCharacter(c, arg, err)))
            return Commands::kFailure;
    }
    TShipTree tree;
    // A null character stands for a tree that is not tied to anyone.
    c.ships().BuildTree(tree, character, options);
    out << tree.Text();
    // The tree text is written without Qt::endl, so the flush is done by hand.
    out.flush();
    return Commands::kOk;
}

// "corp upload [CHARACTER]": the manual trigger (or one character's upload), then every action-log
// line the uploads write, as they come, until none is left (two minutes at most).
int corpUpload(Controller &c, const QStringList &a, QTextStream &out, QTextStream &err)
{
    CorpUploadService &corp = c.corp();
    TCharacter *character = nullptr;
    if (!a.isEmpty()) {
        // Both refusals happen before anything is connected or started.
        if (!(character = findCharacter(c, a.at(0), err)))
            return Commands::kFailure;
        // Checked only for a character named on the command line; without one, the choice of links
        // is left to TriggerManual.
        if (!character->corpLink.enabled) {
            err << "skillwright: the CorpManager link of " << character->name << " is not enabled" << Qt::endl;
            return Commands::kFailure;
        }
    }
    QEventLoop loop;
    bool failed = false;
    // Connected before the upload starts, so a report that comes at once is not lost.
    const QMetaObject::Connection results =
        QObject::connect(&corp, &CorpUploadService::resultReported, &loop, [&](int code, const QString &) {
            out << c.actionLog().lines().first() << Qt::endl;
            // One bad report is enough to fail the command, even if later uploads succeed. A
            // throttled report is neither success nor failure.
            failed = failed || (code != TFTP::kUploaded && code != TFTP::kThrottled);
            // Each report checks the count, so the loop runs on until the last upload is done.
            if (corp.pending() == 0)
                loop.quit();
        });
    if (character) {
        corp.Upload(*character);
    } else {
        corp.TriggerManual();
    }
    // The command runs outside the service's event loop: this loop is the only one running.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // When nothing was started, or everything has already ended, the wait is skipped. With no
    // uploads at all the command prints nothing and succeeds.
    if (corp.pending() > 0)
        loop.exec();
    QObject::disconnect(results);
    // Uploads still pending mean the timer ran out, which fails the command whatever the earlier
    // reports said.
    if (corp.pending() > 0) {
        out << "the uploads did not end within two minutes" << Qt::endl;
        return Commands::kFailure;
    }
    return failed ? Commands::kFailure : Commands::kOk;
}

// "action test N": what the rule's Test button shows, printed; mails are waited for.
int testAction(Controller &c, const QString &index, QTextStream &out, QTextStream &err)
{
    NotificationService &service = c.notifications();
    int n = -1;
    // The index is the one "action list" prints, counted from 0: with three rules, 0 to 2 are
    // accepted. The negative test precedes the cast to the unsigned type.
    if (!ReadInteger(index, &n) || n < 0 || size_t(n) >= service.rules().size()) {
        err << "skillwright: no notification rule " << index << Qt::endl;
        return Commands::kFailure;
    }
    TMyAction &rule = *service.rules()[size_t(n)];
    // A rule that still carries an unreadable line is refused before it can fire.
    if (!rule.unknownLine.isEmpty()) {
        err << "skillwright: notification rule " << index << " was made by a newer version and is not run here"
            << Qt::endl;
        return Commands::kFailure;
    }
    QEventLoop loop;
    QString shown;
    // Has three states: empty while no answer has come, then true or false for the mail's outcome.
    // The waits below depend on telling empty from false.
    std::optional<bool> sent;
    // Keeps the reminder's text instead of showing it: the heading, the message if there is one,
    // then the text, each starting on its own line.
    const QMetaObject::Connection popup =
        QObject::connect(&service, &NotificationService::reminderRequested, &loop, [&](const TReminder &r) {
            QString text = r.text;
            // Line ends are reduced to a plain newline for printing.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            shown = r.heading + QLatin1Char('\n') + (r.message.isEmpty() ? QString() : r.message + QLatin1Char('\n')) +
                    text.trimmed();
        });
    // Answers for mail rules; the quit matters only if the loop below is already running.
    QObject::connect(&service, &NotificationService::testMailFinished, &loop, [&](const QString &text, bool ok) {
        shown = text;
        sent = ok;
        loop.quit();
    });
    // Fired without a character. Both signals have to be connected by now, because a reminder is
    // picked up only if it is emitted during this call.
    service.FireAction(rule, nullptr, true, false);
    // Cut off right after firing, so that another reminder arriving while the loop waits for a
    // mail can't replace the text.
    QObject::disconnect(popup);
    // Decides what is printed for each kind of rule. Mail and message texts come from the handlers
    // above, while the sound and empty kinds set theirs here.
    switch (rule.action) {
    case TActionKind::Email:
        // The command runs outside the service's event loop: this loop is the only one running.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        // A mail that was answered during FireAction has already filled sent, and waiting would
        // then last until the timer.
        if (!sent)
            loop.exec();
        // Still empty after the loop means the timer ended it, so the text says that no answer
        // came.
        if (!sent)
            shown = QStringLiteral("send error: no answer from the mail job within two minutes");
        break;
    case TActionKind::Sound:
        // Prints the full path of the sound file. A missing file, or a folder in its place, gives
        // the fixed text instead.
        shown = QFileInfo(rule.extra).isFile() ? QDir::toNativeSeparators(QFileInfo(rule.extra).absoluteFilePath())
                                               : QStringLiteral("no sound file");
        break;
    case TActionKind::None:
        shown = KindDescription(rule.action);
        break;
    // The reminder handler has already stored the text during FireAction.
    case TActionKind::Message:
        break;
    }
    out << shown << Qt::endl;
    // Only a mail rule can fail at this point, either by a failed sending or by no answer in time;
    // value_or covers the latter.
    return rule.action == TActionKind::Email && !sent.value_or(false) ? Commands::kFailure : Commands::kOk;
}

// Stands in for the person during "version check" and "motd": what would be shown is kept, questions
// get the given answer, and nothing is opened.
class CommandPrompter final : public Prompter {
public:
    // The answer is fixed for the whole run, so all questions get the same one.
    explicit CommandPrompter(bool answer) : m_answer(answer) {}
    void error(const QString &text) override { shown << text; }
    void warning(const QString &text) override { shown << text; }
    void info(const QString &text) override { shown << text; }
    // The question's text is kept as well, so the output shows what the fixed answer was given to.
    bool question(const QString &text, bool) override
    {
        shown << text;
        return m_answer;
    }
    // Nobody is there to type, so no password is returned.
    std::optional<QString> password(const QString &) override { return std::nullopt; }
    // Records the address as a line of output and returns false, since no page was opened.
    bool openUrl(const QUrl &url) override
    {
        shown << QStringLiteral("open ") + url.toString();
        return false;
    }
    // Public because runUpdateChecks reads it after the run. Texts of all kinds share this list,
    // in the order they came.
    QStringList shown;

private:
    bool m_answer;
};

// What "version check" and "motd" saw: the connection-log lines written meanwhile (oldest first) and
// what the person would have been shown.
struct CheckOutcome {
    QStringList lines;
    QStringList shown;
    // False when workers were still pending after the wait; the lines and texts gathered until
    // then are kept all the same.
    bool finished = false;
};

// Runs `start` on the update checks and waits (two minutes at most) until their workers have reported.
CheckOutcome runUpdateChecks(Controller &c, bool answer, const std::function<void()> &start)
{
    UpdateCheckService &checks = c.updateChecks();
    CommandPrompter prompter(answer);
    // The prompter lives on this function's stack, so it has to be taken out of the service again
    // before returning.
    checks.setPrompter(&prompter);
    // Taken before the start, so that the lines added during the run can be told from the older
    // ones.
    const qsizetype before = c.connectionLog().lines().size();
    QEventLoop loop;
    const QMetaObject::Connection idle = QObject::connect(&checks, &UpdateCheckService::idle, &loop, &QEventLoop::quit);
    // Holds the latest text only: each change of the panel replaces the one before it.
    QString panel;
    const QMetaObject::Connection motd =
        QObject::connect(&checks, &UpdateCheckService::motdChanged, &loop, [&](const QString &text) { panel = text; });
    // By now the prompter and both connections are in place, so what the checks report at once is
    // recorded too.
    start();
    // The command runs outside the service's event loop: this loop is the only one running.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // Checks that have already finished would not end the loop again, so it is entered only while
    // something is pending.
    if (checks.pending() > 0)
        loop.exec();
    QObject::disconnect(idle);
    QObject::disconnect(motd);
    // Must follow the wait, during which the workers may still ask, and precede the return, after
    // which the pointer would be dangling.
    checks.setPrompter(nullptr);
    CheckOutcome outcome;
    const QStringList lines = c.connectionLog().lines(); // newest first
    // The log is newest first, so the new lines are the leading ones, and walking down to 0 puts
    // the oldest first. With 10 lines before and 13 now, i runs 2, 1, 0.
    for (qsizetype i = lines.size() - before - 1; i >= 0; --i)
        outcome.lines << lines.at(i);
    outcome.shown = prompter.shown;
    if (!panel.isEmpty()) // the panel's last text; its "retrieving" caption is no message
        outcome.shown << panel;
    outcome.finished = checks.pending() == 0;
    return outcome;
}

// Holds the table of all commands. Each row gives noun, verb, argument names, help and handler,
// then the optional rules.
const QList<Command> &commands()
{
    // Built on the first call and kept until the program ends, so the pointers that find returns
    // into it stay valid. The usage text follows the order of the rows.
    static const QList<Command> kCommands{
        {QStringLiteral("skills"), QStringLiteral("export"), {QStringLiteral("FILE")},
         QStringLiteral("write the skill database as XML"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             // A relative name is resolved against the current folder, and the absolute path is
             // printed on success so a script can pick it up.
             const QString path = QDir::current().absoluteFilePath(a.at(0));
             const QString error = c.ExportBaseSkills(path);
             if (!error.isEmpty()) {
                 err << error << Qt::endl;
                 return Commands::kFailure;
             }
             out << path << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("skills"), QStringLiteral("table"), {}, QStringLiteral("print the skillpoint table"),
         [](Controller &, const QStringList &, QTextStream &out, QTextStream &) {
             out << SkillpointTableText() << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("skills"), QStringLiteral("history"), {},
         QStringLiteral("print the skill database's version history"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             out << SkillsHistoryText(c.skills()) << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("character"), QStringLiteral("list"), {},
         QStringLiteral("print name, ID, account, skill points, training skill and its end per character"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             // An empty list prints nothing at all, where the line end alone would give a blank
             // line.
             const QString text = c.CharacterListText();
             if (!text.isEmpty())
                 out << text << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("character"), QStringLiteral("show"), {QStringLiteral("NAME")},
         QStringLiteral("print the character information rows (property, value, information)"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             TCharacterProperties properties;
             // Fill has to come first, since Tick only puts times into the rows made here.
             properties.Fill(*character, c.cfg());
             try {
                 properties.Tick(*character);
             } catch (const std::exception &e) { // the training rows stay as filled, as in the window
                 // The problem goes to the log under the character's name, and the command still
                 // prints the rows and succeeds.
                 c.logger().LogError(character->name, QString::fromUtf8(e.what()), TLogger::kCaughtException,
                                     QStringLiteral("updateTrainingInfo"));
             }
             out << properties.Text() << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("character"), QStringLiteral("export"), {QStringLiteral("NAME")},
         QStringLiteral("write the character XML to the export folder and print its path"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             out << CharacterDocuments(c).ExportCharacterXML(*character) << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("character"), QStringLiteral("snapshot"), {QStringLiteral("NAME"), QStringLiteral("FILE")},
         QStringLiteral("write the character's snapshot archive (tar) to FILE"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             // Resolved like the other FILE arguments, so the path printed below is absolute.
             const QString path = QDir::current().absoluteFilePath(a.at(1));
             character->WriteSnapshot(path);
             out << path << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("skill"), QStringLiteral("train"), {QStringLiteral("NAME"), QStringLiteral("SKILL")},
         QStringLiteral("start a manual training of SKILL; prints the training line"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             const QString problem = CharacterDocuments(c).StartTraining(*character, a.at(1));
             // The training line is read after the attempt, so on success it already describes the
             // new training.
             return reportEdit(problem, character->TrainingLineXML(), out, err);
         }},
        {QStringLiteral("skill"), QStringLiteral("set"),
         {QStringLiteral("NAME"), QStringLiteral("SKILL"), QStringLiteral("LEVEL"), QStringLiteral("[POINTS]")},
         QStringLiteral("set SKILL offline to LEVEL (and POINTS); prints the skill line"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             // The row's check has already limited this text to 0 to 5, so the conversion needs no
             // error handling.
             const int level = a.at(2).toInt();
             const TBaseSkill *base = c.skills().FindSkill(a.at(1).trimmed());
             // Without POINTS, the amount follows from the level and the skill's rank. A skill the
             // database doesn't know uses rank 0, which avoids reading through a null pointer.
             const qint64 points = a.size() > 3 ? a.at(3).toLongLong() : SkillPointsForLevel(level, base ? base->rank : 0);
             const QString problem = CharacterDocuments(c).SetOffline(*character, a.at(1), level, points);
             return reportEdit(problem, skillLine(*character, a.at(1)), out, err);
         },
         {}, 1, false,
         [](const QStringList &a) { return isLevel(a.at(2)) && (a.size() < 4 || isPoints(a.at(3))); }},
        {QStringLiteral("skill"), QStringLiteral("remove"), {QStringLiteral("NAME"), QStringLiteral("SKILL")},
         QStringLiteral("remove SKILL from the stored character sheet; prints the skill line"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             const QString problem = CharacterDocuments(c).Untrain(*character, a.at(1));
             // After a successful removal the lookup finds nothing, and the line then reads "not
             // trained".
             return reportEdit(problem, skillLine(*character, a.at(1)), out, err);
         }},
        {QStringLiteral("skills"), QStringLiteral("list"), {QStringLiteral("NAME"), QStringLiteral("[--all]")},
         QStringLiteral("print the skill list as its tab-separated file (--all: every skill of the database)"),
         SkillViewCommands::SkillsList, {}, 1, false,
         [](const QStringList &a) { return a.size() < 2 || a.at(1) == u"--all"; }},
        {QStringLiteral("skill"), QStringLiteral("show"), {QStringLiteral("NAME"), QStringLiteral("SKILL")},
         QStringLiteral("print the skill property rows, then the what-if grid, tab-separated"),
         SkillViewCommands::SkillShow},
        {QStringLiteral("chart"), QStringLiteral("export"),
         {QStringLiteral("spgraph|spgrowth|iskgraph"), QStringLiteral("NAME"), QStringLiteral("FILE"),
          QStringLiteral("[DAYS]")},
         QStringLiteral("write the chart export image of NAME to FILE and print its path"),
         SkillViewCommands::ChartExport, {QStringLiteral("spgraph"), QStringLiteral("spgrowth"), QStringLiteral("iskgraph")},
         1, false, SkillViewCommands::ChartExportArgsValid},
        {QStringLiteral("export"), QStringLiteral("render"),
         {QStringLiteral("CONTENT"), QStringLiteral("FORMAT"), QStringLiteral("NAME...")},
         QStringLiteral("print what a local export job of CONTENT and FORMAT writes for NAME"), renderExport, {}, 0, true,
         [](const QStringList &a) {
             // FromKeyword gives kNone for a word it can't place, so the word "none" itself is let
             // through by name and other words with that result are refused.
             return (a.at(0) == u"none" || ExportContent::FromKeyword(a.at(0)) != ExportContent::kNone) &&
                    (a.at(1) == u"none" || ExportFormat::FromKeyword(a.at(1)) != ExportFormat::kNone);
         }},
        {QStringLiteral("signature"), QStringLiteral("render"), {QStringLiteral("NAME"), QStringLiteral("FILE")},
         QStringLiteral("render the character's signature (not live) to FILE plus the script's extension; prints the path"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             const SignatureImages::Result result =
                 c.signatures().Render(*character, QDir::current().absoluteFilePath(a.at(1)), false);
             // A code other than 0 comes with an error text; an empty path under code 0 is a
             // separate case, handled next.
             if (result.code != 0) {
                 err << result.error << Qt::endl;
                 return Commands::kFailure;
             }
             // Rendering went through without producing a file, because the signature has no page
             // to draw.
             if (result.path.isEmpty()) {
                 err << "no enabled page" << Qt::endl;
                 return Commands::kFailure;
             }
             out << result.path << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("schedule"), QStringLiteral("show"), {},
         QStringLiteral("print the schedule's rows (description, start, end, frequency)"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             // An empty schedule prints nothing instead of a blank line.
             const QString text = AgendaListing(c.schedule().list());
             if (!text.isEmpty())
                 out << text << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("queue"), QStringLiteral("show"), {QStringLiteral("CHARACTER")},
         QStringLiteral("print the queue window's rows and total line"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             out << character->queue.QueueWindowText(queueOptions(c)) << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("queue"), QStringLiteral("health"), {},
         QStringLiteral("print when each character's queue ends: name, end, seconds, steps left, state"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             // Pairs the computed health with the name, so each queue is evaluated once and the
             // sort works on stored values.
             struct Line {
                 TQueueHealth health;
                 QString name;
             };
             std::vector<Line> lines;
             for (const TCharacter *character : NotificationService::AllCharacters(c.accounts()))
                 lines.push_back({QueueHealthOf(character->queue, character->IsTrainingNow()), character->name});
             // By end; characters without one last, in list order.
             std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) {
                 // An end counts only when it is known and the queue isn't empty. The printing
                 // loop below repeats this test, and the two must stay the same or the order won't
                 // match the columns.
                 const bool aEnds = a.health.known && a.health.state != TQueueHealth::State::Empty;
                 const bool bEnds = b.health.known && b.health.state != TQueueHealth::State::Empty;
                 // When only one of the two has an end, that one comes first.
                 if (aEnds != bEnds)
                     return aEnds;
                 // Two characters without an end compare as equal, so the stable sort leaves them
                 // in list order. Seconds of 500, none, 300, none come out as 300, 500, none,
                 // none.
                 return aEnds && a.health.secondsLeft < b.health.secondsLeft;
             });
             for (const Line &l : lines) {
                 const bool ends = l.health.known && l.health.state != TQueueHealth::State::Empty;
                 // The end and the seconds turn into "-" together, while the steps left and the
                 // state are printed in both cases.
                 out << l.name << '\t'
                     << (ends ? l.health.end.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")) : QStringLiteral("-")) << '\t'
                     << (ends ? QString::number(l.health.secondsLeft) : QStringLiteral("-")) << '\t'
                     << l.health.stepsLeft << '\t' << l.health.stateWord() << Qt::endl;
             }
             return Commands::kOk;
         }},
        {QStringLiteral("queue"), QStringLiteral("advise"), {QStringLiteral("NAME"), QStringLiteral("[--apply]")},
         QStringLiteral("print the learning levels worth training first (skill, from, to), the queue's end before and "
                        "after them and the time saved (--apply: put them in the queue)"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             const TLearningAdvice advice = AdviseLearning(character->queue);
             // Refused before anything is printed: without a known end there is no time to
             // compare.
             if (!advice.known) {
                 err << "skillwright: the queue of " << character->name
                     << " has no known end (invalid attribute values)" << Qt::endl;
                 return Commands::kFailure;
             }
             for (const TAdvisedStep &step : advice.steps)
                 out << step.skill->name << '\t' << step.fromLevel << '\t' << step.toLevel << Qt::endl;
             // An empty queue has no end to show, so both end lines then read "-".
             const bool ends = QueueHealthOf(character->queue, character->IsTrainingNow()).state !=
                               TQueueHealth::State::Empty;
             // Read once and used for both ends, so their difference is exactly the difference of
             // the two second counts.
             const TDateTime now = TDateTime::now();
             const auto end = [&](qint64 seconds) {
                 return ends ? AddSeconds(now, seconds).format(QStringLiteral("dd/mm/yyyy hh:nn:ss")) : QStringLiteral("-");
             };
             // These figures come from the advice, worked out before the queue is changed, so the
             // output is the same with and without --apply.
             out << "end before: " << end(advice.secondsBefore) << Qt::endl;
             out << "end after: " << end(advice.secondsAfter) << Qt::endl;
             // Zero or a negative saving is printed as "0s" and not passed to the formatter.
             out << "saved: " << (advice.saved() > 0 ? FormatDuration(0, advice.saved()) : QStringLiteral("0s"))
                 << Qt::endl;
             // Saved with the settings as the command ends.
             if (a.size() > 1)
                 ApplyLearningAdvice(character->queue, advice);
             return Commands::kOk;
         },
         {}, 1, false, [](const QStringList &a) { return a.size() < 2 || a.at(1) == u"--apply"; }},
        {QStringLiteral("queue"), QStringLiteral("export"), {QStringLiteral("CHARACTER"), QStringLiteral("FILE")},
         QStringLiteral("write the character's queue as a .qf file"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             const QString path = QDir::current().absoluteFilePath(a.at(1));
             character->queue.ExportToFile(path);
             out << path << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("queue"), QStringLiteral("import"), {QStringLiteral("CHARACTER"), QStringLiteral("FILE")},
         QStringLiteral("append a .qf file to the character's queue; prints the result code"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             TCharacter *character = findCharacter(c, a.at(0), err);
             if (!character)
                 return Commands::kFailure;
             // The code is printed on success as well as on failure; 0 is success and sets the
             // exit code.
             const int result = character->queue.ImportFromFile(QDir::current().absoluteFilePath(a.at(1)));
             out << result << Qt::endl;
             return result == 0 ? Commands::kOk : Commands::kFailure;
         }},
        {QStringLiteral("server"), QStringLiteral("probe"), {}, QStringLiteral("probe the game server once and print its state"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             // The command runs outside the service's event loop: this loop is the only one running.
             QEventLoop loop;
             QString text;
             // Connected before the probe starts, so an answer given at once is kept.
             QObject::connect(&c, &Controller::serverProbeFinished, &loop, [&](const QString &displayText) {
                 text = displayText;
                 loop.quit();
             });
             c.ProbeServer();
             // Text that is already there means the probe answered during the call, and its quit
             // came before the loop ran.
             if (text.isEmpty())
                 loop.exec();
             out << text << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("update"), QString(), {},
         QStringLiteral("run one forced update of every account and print each account's final status"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &err) {
             // Null when the accounts could not be loaded, so it is tested before the update is
             // requested.
             TAccounts *accounts = c.accounts();
             if (!accounts) {
                 err << "skillwright: the accounts could not be loaded" << Qt::endl;
                 return Commands::kFailure;
             }
             // The command runs outside the service's event loop: this loop is the only one running.
             QEventLoop loop;
             // Signal and timer both end the same loop, and the code below doesn't ask which of
             // them it was.
             QObject::connect(&c, &Controller::updateFinished, &loop, &QEventLoop::quit);
             QTimer::singleShot(120000, &loop, &QEventLoop::quit);
             c.RetrieveSkillData();
             // Skips the wait when the request left nothing running.
             if (accounts->UpdateBusy())
                 loop.exec();
             // Prints the status texts as they stand once the wait is over, one line per account,
             // also for accounts that report an error.
             for (qsizetype i = 0; i < accounts->count(); ++i)
                 out << accounts->at(i)->userName << '\t' << accounts->at(i)->statusText << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("export"), QStringLiteral("list"), {},
         QStringLiteral("print the export jobs: name, active, location, content, format, minutes, next run"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             const TExportList &list = c.exports().list();
             for (qsizetype i = 0; i < list.count(); ++i) {
                 const TExportItem &job = *list.at(i);
                 // The active flag is written as 1 or 0, and a job without a next run shows "0" in
                 // the last column.
                 out << job.name << '\t' << (job.active ? 1 : 0) << '\t' << LocationKeyword(job.location) << '\t'
                     << ExportContent::Keyword(job.content) << '\t' << FormatKeyword(job.format) << '\t'
                     << job.minutes << '\t'
                     << (job.nextRun.isNull() ? QStringLiteral("0")
                                              : job.nextRun.format(QStringLiteral("dd/mm/yyyy hh:nn:ss")))
                     << Qt::endl;
             }
             return Commands::kOk;
         }},
        {QStringLiteral("export"), QStringLiteral("run"), {QStringLiteral("NAME")},
         QStringLiteral("run the export job as its editor's Test does and print the outcome"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             // The lookup comes first, so an unknown name is reported without starting a wait.
             TExportItem *job = c.exports().list().find(a.at(0));
             if (!job) {
                 err << "skillwright: no export job named " << a.at(0) << Qt::endl;
                 return Commands::kFailure;
             }
             // The job is started from inside runExports, through the function passed in, because
             // the reports must be connected before it runs. The last argument asks for the result
             // texts and makes a failed delivery fail the command.
             return runExports(c, out, [&] { c.exports().RunJob(*job, true); }, true);
         }},
        {QStringLiteral("export"), QStringLiteral("trigger"), {},
         QStringLiteral("run the manual export jobs and print the action-log lines of their deliveries"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             // Prints log lines instead of result texts, and failed deliveries don't change the
             // exit code. Only running out of time does.
             return runExports(c, out, [&] { c.exports().RunDue(true); }, false);
         }},
        {QStringLiteral("mail"), QStringLiteral("test"), {QStringLiteral("ADDRESS")},
         QStringLiteral("send a test reminder mail with the SMTP settings and print the outcome"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &) {
             // The command runs outside the service's event loop: this loop is the only one running.
             QEventLoop loop;
             std::optional<bool> sent;
             // Starts as the timeout message. The callback replaces it, so it is printed only if
             // no answer came.
             QString text = QStringLiteral("send error: no answer from the mail job within two minutes");
             QTimer::singleShot(120000, &loop, &QEventLoop::quit);
             c.mail().SendReminderMail(MailService::TestSubject(), MailService::NoCharacterText(), a.at(0), true,
                                       [&](const TSMTP &job) {
                                           text = MailService::ResultText(job);
                                           // Set together with the text and ahead of the quit, so
                                           // both are ready when the loop returns.
                                           sent = job.resultCode == TSMTP::kSent;
                                           loop.quit();
                                       });
             // The mail may have been answered within the call above, in which case there is
             // nothing left to wait for.
             if (!sent)
                 loop.exec();
             out << text << Qt::endl;
             // No answer counts as not sent.
             return sent.value_or(false) ? Commands::kOk : Commands::kFailure;
         }},
        {QStringLiteral("action"), QStringLiteral("list"), {},
         QStringLiteral("print the notification rules: index, active (1/0) and description, tab-separated"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             // The index printed here is the one "action test" expects, and it shifts when rules
             // are added or removed ahead of it.
             const auto &rules = c.notifications().rules();
             for (size_t i = 0; i < rules.size(); ++i)
                 out << i << '\t' << (rules[i]->active ? 1 : 0) << '\t' << rules[i]->description() << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("action"), QStringLiteral("test"), {QStringLiteral("N")},
         QStringLiteral("fire rule N as its editor's Test does and print what the user would see"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &err) {
             return testAction(c, a.at(0), out, err);
         }},
        {QStringLiteral("version"), QStringLiteral("check"), {QStringLiteral("[--yes]")},
         QStringLiteral("run a manual version check; prints its connection-log lines and messages"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &) {
             // The row's check accepts nothing but --yes, so having an argument at all means that
             // questions are answered with yes.
             const CheckOutcome outcome =
                 runUpdateChecks(c, !a.isEmpty(), [&c] { c.updateChecks().VersionCheck(false); });
             // The log lines come first and the messages after them, so the output is not one
             // sequence in time.
             for (const QString &line : outcome.lines + outcome.shown)
                 out << line << Qt::endl;
             // What was gathered is still printed above; this line and the exit code tell that it
             // is incomplete.
             if (!outcome.finished)
                 out << "the checks did not end within two minutes" << Qt::endl;
             return outcome.finished ? Commands::kOk : Commands::kFailure;
         },
         {}, 1, false, [](const QStringList &a) { return a.isEmpty() || a.at(0) == u"--yes"; }},
        {QStringLiteral("motd"), QString(), {}, QStringLiteral("print the message of the day"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             const CheckOutcome outcome = runUpdateChecks(c, false, [&c] { c.updateChecks().RequestMotd(); });
             const QString failed = QStringLiteral("unable to retrieve message of the day");
             // runUpdateChecks appends the panel's text after the other messages, so the last
             // entry is the message of the day whenever the panel received one.
             const QString text = outcome.shown.isEmpty() ? failed : outcome.shown.last();
             out << text << Qt::endl;
             // Success is judged by the text itself, so a service that shows this same sentence
             // also makes the command fail.
             return text == failed ? Commands::kFailure : Commands::kOk;
         }},
        {QStringLiteral("ship"), QStringLiteral("show"), {QStringLiteral("NAME"), QStringLiteral("[CHARACTER]")},
         QStringLiteral("print the ship's property rows and required skills (ok/missing for the character)"),
         showShip, {}, 1},
        {QStringLiteral("ship"), QStringLiteral("tree"),
         {QStringLiteral("[CHARACTER]"), QStringLiteral("[--all]"), QStringLiteral("[--races]")},
         QStringLiteral("print the ship browser's tree, two blanks of indent per depth"), printShipTree, {}, 3, false,
         [](const QStringList &a) {
             // Counts the words that are not known flags, which printShipTree would take as a
             // character's name.
             const auto names =
                 std::count_if(a.begin(), a.end(), [](const QString &x) { return !isTreeFlag(x); });
             // Without this test a mistyped flag such as "--al" would pass as the one allowed name
             // and be searched for as a character.
             const bool unknownFlag = std::any_of(a.begin(), a.end(), [](const QString &x) {
                 return x.startsWith(QLatin1String("--")) && !isTreeFlag(x);
             });
             // removeDuplicates changes its list, so it works on a copy, and it returns how many
             // entries it dropped. "--all --all" drops one and is refused.
             return names <= 1 && !unknownFlag && QStringList(a).removeDuplicates() == 0;
         }},
        {QStringLiteral("corp"), QStringLiteral("upload"), {QStringLiteral("[CHARACTER]")},
         QStringLiteral("run the corporation uploads (all enabled links, or one) and print their action-log lines"),
         corpUpload, {}, 1},
        {QStringLiteral("threads"), QString(), {}, QStringLiteral("print the running network workers' status lines"),
         [](Controller &, const QStringList &, QTextStream &out, QTextStream &) {
             // With no workers running, nothing is printed.
             const QString text = ThreadList().StatusText();
             if (!text.isEmpty())
                 out << text << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("incident"), QString(), {}, QStringLiteral("write the incident archive and print its path"),
         [](Controller &c, const QStringList &, QTextStream &out, QTextStream &) {
             out << c.ExportIncidentArchive() << Qt::endl;
             return Commands::kOk;
         }},
        {QStringLiteral("log"), QStringLiteral("show"), {QStringLiteral("app|connection|action|error")},
         QStringLiteral("print a log window's lines, newest first"),
         [](Controller &c, const QStringList &a, QTextStream &out, QTextStream &) {
             // The choices at the end of this row limit the word to the four logs, so it needs no
             // check here.
             const QString text = c.LogText(a.at(0));
             if (!text.isEmpty())
                 out << text << Qt::endl;
             return Commands::kOk;
         },
         {QStringLiteral("app"), QStringLiteral("connection"), QStringLiteral("action"), QStringLiteral("error")}},
    };
    return kCommands;
}

// Finds the row for a command line by count, words, choices and the row's own check, in that
// order. Null means the line matches no command, whether the name or the arguments are at fault.
// If two rows fit, the earlier one wins.
const Command *find(const QStringList &args)
{
    if (args.isEmpty())
        return nullptr;
    for (const Command &c : commands()) {
        const qsizetype words = c.verb.isEmpty() ? 1 : 2;
        // Becomes -1 when a single word is compared with a command of two words. That is below any
        // required count, so the row is skipped. "skill set" names four arguments with one
        // optional, so it takes three or four.
        const qsizetype given = args.size() - words;
        if (given < c.args.size() - c.optional || (!c.variadic && given > c.args.size()) || c.noun != args.at(0) ||
            (words == 2 && (args.size() < 2 || c.verb != args.at(1))))
            continue;
        // A row with choices must have its first argument required, because at(words) reads it
        // without testing the size. The row's own check gets the arguments without noun and verb,
        // as the handler does.
        if ((c.choices.isEmpty() || c.choices.contains(args.at(words))) && (!c.valid || c.valid(args.mid(words))))
            return &c;
    }
    return nullptr;
}
} // namespace

// Builds one usage line per table row. The brackets around optional arguments are part of the
// names in the table, so they have to be kept in step with the row's optional count by hand.
QStringList Commands::usageLines()
{
    QStringList out;
    for (const Command &c : commands()) {
        // "skills export FILE" has 18 characters and is padded to 27, and after one more blank its
        // help starts at the 29th.
        QString line = c.verb.isEmpty() ? c.noun : c.noun + QLatin1Char(' ') + c.verb;
        for (const QString &a : c.args)
            line += QLatin1Char(' ') + a;
        // A name longer than the column still gets a blank before its description.
        out << line.leftJustified(27) + QLatin1Char(' ') + c.help;
    }
    return out;
}

// Needs no controller, so a command line can be checked before one exists. It applies the same
// rules as run, including choices and the row's own check.
bool Commands::isValid(const QStringList &args)
{
    return find(args) != nullptr;
}

// Returns kUsage without printing anything when no command fits, which leaves the usage text to
// the caller. Otherwise the handler's own code is passed on.
int Commands::run(Controller &controller, const QStringList &args, QTextStream &out, QTextStream &err)
{
    const Command *c = find(args);
    if (!c)
        return kUsage;
    // Cuts off the one or two command words, so a handler finds its first argument at index 0.
    return c->handler(controller, args.mid(c->verb.isEmpty() ? 1 : 2), out, err);
}
