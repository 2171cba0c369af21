/*
 * Builds the HTML answer to a request from the in-game browser, its script client or an ordinary
 * browser. Build copies the request's record into a Context, picks the character, parses the
 * parameters and chooses a page method by path. Most pages are script templates that page wraps
 * and fills through FillPlaceholders; the queue and training-time pages and bare messages are put
 * together in code and go through finish. The notes pages load a notes file, and those that change
 * it save it again. The minerals pages keep the prices and character values that calculate later
 * hands to the refining calculation.
 */
#include "igb/httpresponder.h"

#include "igb/notesfile.h"
#include "igb/refining.h"
#include "model/character.h"
#include "model/skillmath.h"
#include "storage/cfg.h"
#include "storage/scriptprovider.h"
#include "util/durations.h"
#include "util/stamps.h"
#include "util/strings.h"
#include "util/textutil.h"
#include "util/versioninfo.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kNoCharacter = QStringLiteral("no character selected");

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The form's bytes arrive as %XX escapes of UTF-8; DecodeUrlText makes one character of each byte.
QString decodeValue(const QString &value)
{
    // A character above 0xFF cannot be a single byte, so such text is returned as it is. Otherwise
    // the characters are turned back into bytes and read as UTF-8: "%C3%A9" decodes to two
    // characters and ends as one accented "e".
    const QString decoded = DecodeUrlText(value);
    for (const QChar c : decoded)
        if (c.unicode() > 0xFF)
            return decoded;
    return QString::fromUtf8(decoded.toLatin1());
}

// A subject is one line; other texts keep tabs but lose the other control characters.
QString withoutControls(const QString &text, bool keepTabs)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // DEL (0x7F) lies above the blank but is a control character too, hence the second test.
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out.append(c);
        else if (c == u'\t' && keepTabs)
            out.append(c);
    }
    return out;
}

// The upper bounds are inclusive and the first one that holds wins, so both tables must stay in
// ascending order. 3600 seconds are "0 to 1 hours", 3601 are "1 to 3 hours"; 25 hours pass the
// first table and become "1 to 2 days".
QString band(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("TRAINING COMPLETED");
    const double h = seconds / 3600.0;
    static const std::pair<double, const char *> hours[] = {{1, "0 to 1 hours"},  {3, "1 to 3 hours"},
                                                             {6, "3 to 6 hours"},  {8, "6 to 8 hours"},
                                                             {16, "8 to 16 hours"}, {24, "16 to 24 hours"}};
    for (const auto &[bound, name] : hours)
        if (h <= bound)
            return QString::fromLatin1(name);
    const double d = h / 24;
    static const std::pair<double, const char *> days[] = {
        {2, "1 to 2 days"}, {4, "2 to 4 days"}, {6, "4 to 6 days"}, {14, "6 to 14 days"}, {21, "14 to 21 days"}};
    for (const auto &[bound, name] : days)
        if (d <= bound)
            return QString::fromLatin1(name);
    return QStringLiteral("21+ days");
}
} // namespace

// The state of one request, passed to each page method. It refers to the request, so it must not
// outlive it; the record is a copy, so replacing the name here leaves the server's kept record
// alone.
struct THTTPresponder::Context {
    explicit Context(const TIgbRequest &r) : request(r), rec(r.rec) {}
    const TIgbRequest &request;
    TEveRec rec; // charName replaced by the shown character's for an ordinary browser
    TCharacter *character = nullptr;
    QHash<QString, QString> params;
    QString noteOwner; // the name the notes file is named after
};

THTTPresponder::THTTPresponder(TCFG &cfg, const TScriptProvider &scripts) : m_cfg(cfg), m_scripts(scripts) {}

// Splits "a=1&a=2&b" into a with "1" and b with an empty value: the first of several equal names
// wins. Only values are decoded, and just the first "=" separates, so "x=a=b" gives x the value
// "a=b".
QHash<QString, QString> THTTPresponder::ParseParams(const QString &text)
{
    QHash<QString, QString> out;
    if (text.isEmpty())
        return out;
    for (const QString &pair : text.split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = eq < 0 ? pair : pair.left(eq);
        if (!out.contains(name))
            out.insert(name, eq < 0 ? QString() : decodeValue(pair.mid(eq + 1)));
    }
    return out;
}

// Replaces each known "@@NAME@@" in one pass, ignoring the case of the name. Inserted values are
// not searched again, so a placeholder typed into a note shows up as plain text.
QString THTTPresponder::FillPlaceholders(const QString &text, const QHash<QString, QString> &values)
{
    QHash<QString, QString> folded;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        folded.insert(it.key().toUpper(), it.value());
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1String("@@"), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1String("@@"), open + 2);
        if (close < 0)
            break;
        const auto found = folded.constFind(text.mid(open + 2, close - open - 2).toUpper());
        // In "a@@b @@MESSAGE@@" the first pair encloses "b ", which is no name. The text up to the
        // second "@@" is copied and the search resumes at it, so MESSAGE is still found.
        if (found == folded.cend()) {
            // Not ours: the closing "@@" may open the next placeholder.
            out += QStringView(text).mid(pos, close - pos);
            pos = close;
            continue;
        }
        out += QStringView(text).mid(pos, open - pos);
        out += *found;
        pos = close + 2;
    }
    // Also takes the rest after an "@@" without a partner, unchanged.
    out += QStringView(text).mid(pos);
    return out;
}

QString THTTPresponder::EscapeKeepingBreaks(const QString &text)
{
    // Escaping comes first and just the exact tag "<br>", in either case, is then given back;
    // other markup, "<br/>" included, stays visible as text.
    QString out = escaped(text);
    out.replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>"), Qt::CaseInsensitive);
    return out;
}

// Leaves the stylesheet placeholder in its result, so the text has to go through page or finish
// before it is sent.
QString THTTPresponder::head(const Context &ctx) const
{
    const QString product = QString::fromLatin1(kProductName);
    const QString title = m_cfg.ShowCharTitle
                              ? QStringLiteral("%1's IGB pages - %2").arg(ctx.rec.charName, product)
                              : product;
    return QStringLiteral("<HEAD><TITLE>") + escaped(title) + QStringLiteral("</TITLE>@@STYLESHEET@@</HEAD>");
}

// Every page ends here: the stylesheet for an ordinary browser, none for the in-game browser.
QString THTTPresponder::finish(const Context &ctx, const QString &text) const
{
    const QString style = ctx.rec.client == TEveRec::kClientOther ? m_scripts.GetScript(QStringLiteral("stylesheet"))
                                                                  : QString();
    // Fills the stylesheet alone; other placeholders in the text, such as ones in the footer, stay
    // as they stand.
    return FillPlaceholders(text, {{QStringLiteral("STYLESHEET"), style}});
}

// Wraps the named script in head, footer and body tags and fills the whole at once, so the values
// reach the footer too. Values are inserted as they are: callers must escape text that comes from
// a user or a file. A missing or empty script gives an error body instead.
QString THTTPresponder::page(const Context &ctx, const QString &name, QHash<QString, QString> values) const
{
    QString body = m_scripts.GetScript(name);
    if (body.isEmpty())
        body = QStringLiteral("<H1>ERROR</H1>The requested script, %1, was not found in scripts.bfs").arg(name);
    const QString text = QStringLiteral("<HTML>") + head(ctx) + QStringLiteral("<BODY>") + body +
                         m_scripts.GetFooter() + QStringLiteral("</BODY></HTML>");
    // The head's stylesheet placeholder is filled in the same pass as the page's own.
    values.insert(QStringLiteral("STYLESHEET"), ctx.rec.client == TEveRec::kClientOther
                                                    ? m_scripts.GetScript(QStringLiteral("stylesheet"))
                                                    : QString());
    return FillPlaceholders(text, values);
}

// Escapes the message itself, so callers pass plain text; escaping it beforehand would show the
// entities.
QString THTTPresponder::errorPage(const Context &ctx, const QString &message) const
{
    return page(ctx, QStringLiteral("min_error"), {{QStringLiteral("MESSAGE"), escaped(message)}});
}

// Does not pick a character as Build does, so the title uses the name from the request's record.
QString THTTPresponder::NoTrustPage(const TIgbRequest &request)
{
    Context ctx(request);
    return page(ctx, QStringLiteral("notrust"));
}

QString THTTPresponder::Build(const TIgbRequest &request)
{
    Context ctx(request);
    // An ordinary browser gets the character that shownCharacter returns, whatever name the record
    // holds. The other clients are looked up by the record's name.
    if (ctx.rec.client == TEveRec::kClientOther) {
        ctx.character = shownCharacter ? shownCharacter() : nullptr;
        ctx.rec.charName = ctx.character ? ctx.character->name : QString();
        // Without a character an ordinary browser still has a notes file, the one for the name
        // "test".
        ctx.noteOwner = ctx.character ? ctx.character->name : QStringLiteral("test");
    } else {
        // The character is null when no lookup is set, the name is empty or nothing matches; the
        // page methods have to check for that.
        ctx.character = findCharacter && !ctx.rec.charName.isEmpty() ? findCharacter(ctx.rec.charName) : nullptr;
        ctx.noteOwner = ctx.rec.charName;
    }
    ctx.params = ParseParams(request.params);

    // The lower-casing covers note addresses as well, so the "G" of a global note arrives as "g".
    // The parameters keep their case.
    const QString path = request.path.toLower();
    if (path == QLatin1String("/"))
        return indexPage(ctx);
    if (path == QLatin1String("/queue"))
        return queuePage(ctx);
    if (path == QLatin1String("/ttt"))
        return trainingTimePage(ctx);
    if (path.startsWith(QLatin1String("/notes"))) {
        // Cuts off the 6 characters of "/notes": "/notes/newnote" leaves "/newnote", and a bare
        // "/notes" is treated like "/notes/". The minerals branch does the same with 9.
        const QString rest = path.mid(6);
        return notesPage(ctx, rest.isEmpty() ? QStringLiteral("/") : rest);
    }
    if (path.startsWith(QLatin1String("/minerals"))) {
        const QString rest = path.mid(9);
        return mineralsPage(ctx, rest.isEmpty() ? QStringLiteral("/") : rest);
    }
    // This is a script name like the others; if there is no such script, page answers with its own
    // error body.
    return page(ctx, QStringLiteral("not implemented"));
}

QString THTTPresponder::indexPage(const Context &ctx)
{
    // The record's host is empty when the Host header did not have a valid form; the server's own
    // address then serves for the link back.
    const QString host = ctx.rec.host.isEmpty() ? ctx.request.ownAddress : ctx.rec.host;
    return page(ctx, QStringLiteral("index"),
                {{QStringLiteral("VERSION"), QString::number(VersionNumber(fileVersion))},
                 {QStringLiteral("BACK"), escaped(QStringLiteral("http://%1/").arg(host))},
                 {QStringLiteral("CORPINFO"),
                  m_cfg.ShowCorpInfo ? m_scripts.GetScript(QStringLiteral("corpinfo")) : QString()}});
}

QString THTTPresponder::queuePage(const Context &ctx)
{
    QStringList lines{QStringLiteral("<HTML>"), head(ctx), QStringLiteral("<BODY>"),
                      QStringLiteral("<H1>Skill Queue</H1>"),
                      QStringLiteral("for: %1").arg(escaped(ctx.rec.charName))};
    if (TCharacter *c = ctx.character) {
        // The rows are listed in the order QueueRows gives them; the numbers in front come from
        // the browser's ordered list.
        const TQueueDisplay display = c->queue.QueueRows();
        if (display.rows.empty()) {
            lines << QStringLiteral("<br>No Skills Planned!");
        } else {
            lines << QStringLiteral("<ol>");
            for (const TQueueRow &row : display.rows)
                lines << QStringLiteral("<li>%1 [%2->%3] %4</li>")
                             .arg(escaped(row.step->skill->BaseName()))
                             .arg(row.step->skill->fromLevel)
                             .arg(row.step->skill->toLevel)
                             .arg(FormatDuration(1, row.step->seconds));
            lines << QStringLiteral("</ol>");
        }
    } else {
        lines << QStringLiteral("<br>Character NOT FOUND!");
    }
    lines << m_scripts.GetFooter() << QStringLiteral("</BODY><HTML>");
    return finish(ctx, lines.join(QStringLiteral("\r\n")));
}

// Lists the next level of each unfinished skill, shortest time first, under a heading for each
// time band.
QString THTTPresponder::trainingTimePage(const Context &ctx)
{
    QStringList lines{QStringLiteral("<HTML>"), head(ctx), QStringLiteral("<BODY>"),
                      QStringLiteral("<H1>Time To Train</H1>"),
                      QStringLiteral("for: %1<br>").arg(escaped(ctx.rec.charName))};
    if (TCharacter *c = ctx.character) {
        struct Entry {
            const TSkill *skill;
            qint64 seconds;
        };
        std::vector<Entry> entries;
        for (qsizetype i = 0; i < c->skills.count(); ++i) {
            const TSkill *s = c->skills.at(i);
            // Level 5 is the highest, so such skills have no next level to time; entries without a
            // base skill are passed over.
            if (s->baseSkill && s->Level() < 5)
                entries.push_back({s, c->SecondsToTrainSkill(*s, s->Level() + 1)});
        }
        // The headings depend on this order: one is printed whenever the band changes, so unsorted
        // entries would repeat them. The stable sort keeps skills of equal time in the order of
        // the skill list.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.seconds < b.seconds; });
        QString lastBand;
        for (const Entry &e : entries) {
            const QString b = band(e.seconds);
            if (b != lastBand)
                lines << QStringLiteral("<br><b>TRAINING TIME from  %1</b><br><br>").arg(b);
            lastBand = b;
            const bool inTraining = e.skill == c->trainingSkill;
            // The star takes one column, so the name is padded to 29 instead of 30 and the levels
            // stay aligned.
            const QString name = inTraining ? QString(QStringLiteral("*") + PadRight(e.skill->BaseName(), 29))
                                            : PadRight(e.skill->BaseName(), 30);
            // The name is escaped after padding, because entities would otherwise count towards
            // the width. Passing all three texts to one arg call keeps a "%2" inside a name from
            // being replaced. A negative time is shown as zero, under the completed heading.
            lines << QStringLiteral("  %1 %2  ....... %3<br>")
                         .arg(escaped(name), LevelToRoman(e.skill->Level() + 1),
                              FormatDuration(1, std::max<qint64>(0, e.seconds)));
        }
    } else {
        lines << QStringLiteral("<br>No Character Found<br><br>");
    }
    lines << QStringLiteral("<br>") + m_scripts.GetFooter() << QStringLiteral("</BODY><HTML>");
    return finish(ctx, lines.join(QStringLiteral("\r\n")));
}

// --- notes ---

QString THTTPresponder::notesPath(const Context &ctx, bool global) const
{
    // The result is empty when the owner's name gives no file name; callers test for that before
    // they load the file. The directory is joined without a separator, so NotesDir has to end in
    // one.
    const QString name = global ? QStringLiteral("global.dat") : TNotesFile::FileNameFor(ctx.noteOwner);
    return name.isEmpty() ? QString() : m_cfg.NotesDir() + name;
}

// Chooses the note action from the path after "/notes". An unknown one gets an empty answer.
QString THTTPresponder::notesPage(const Context &ctx, const QString &rest)
{
    const QString date = QStringLiteral("/date=");
    if (rest == QLatin1String("/"))
        return noteList(ctx);
    if (rest.startsWith(date))
        return showNote(ctx, rest.mid(date.size()));
    if (rest == QLatin1String("/newnote"))
        return page(ctx, QStringLiteral("newnote"));
    if (rest.startsWith(QLatin1String("/editnote") + date))
        return editNote(ctx, rest.mid(9 + date.size()));
    if (rest == QLatin1String("/savenote"))
        return saveNote(ctx);
    if (rest.startsWith(QLatin1String("/saveeditnote") + date))
        return saveEditedNote(ctx, rest.mid(13 + date.size()));
    if (rest.startsWith(QLatin1String("/deletenote") + date))
        return deleteNote(ctx, rest.mid(11 + date.size()));
    return finish(ctx, QString());
}

QString THTTPresponder::noteList(const Context &ctx)
{
    QString list;
    // The character's own notes come first, then the global ones. An owner without a usable file
    // name still sees the global notes.
    for (const bool global : {false, true}) {
        const QString path = notesPath(ctx, global);
        if (path.isEmpty())
            continue;
        TNotesFile file(path);
        file.Load();
        // The prefix goes into the link, where splitAddress later reads it to find the right file.
        const QString prefix = global ? QStringLiteral("G") : QString();
        for (const TNoteRecord &r : file.records()) {
            // Deleted notes stay in the file with a flag, so each reader has to leave them out.
            if (r.deleted)
                continue;
            const QString link = QStringLiteral("<a href=\"/notes/date=%1%2\">%3</a><br>")
                                     .arg(prefix, escaped(r.date), escaped(r.subject));
            if (m_cfg.ShowNoteDate)
                list += StampToDateQuiet(r.date).format(QStringLiteral("dd/mm/yy hh:nn")) + QLatin1Char(' ') + link;
            else
                list += link;
            list += QStringLiteral("\r\n");
        }
    }
    // Also reached when the files hold nothing but deleted notes.
    if (list.isEmpty())
        list = QStringLiteral("notes file is empty");
    return page(ctx, QStringLiteral("notes"), {{QStringLiteral("NOTELIST"), list}});
}

namespace {
// "G" (either case) in front of the date selects the global notes.
bool splitAddress(const QString &address, QString *date)
{
    const bool global = address.startsWith(u'g', Qt::CaseInsensitive);
    *date = global ? address.mid(1) : address;
    return global;
}
} // namespace

QString THTTPresponder::showNote(const Context &ctx, const QString &address)
{
    QString date;
    const bool global = splitAddress(address, &date);
    const QString path = notesPath(ctx, global);
    TNotesFile file(path);
    // Find returns a pointer into the file's records, so `file` must stay alive and unchanged
    // while r is used.
    const TNoteRecord *r = !path.isEmpty() && file.Load() ? file.Find(date) : nullptr;
    if (!r || r->deleted)
        return finish(ctx, QStringLiteral("note not found!"));
    // saveNote stores the place as "station,system,region". A part that is empty or absent gives
    // an empty text, so its label disappears with it.
    const QStringList where = r->location.split(u',');
    auto part = [&](int i, const char *label) -> QString {
        const QString value = where.value(i);
        if (!m_cfg.ShowNoteLocation || value.isEmpty())
            return QString();
        return QStringLiteral("<i>%1:</i> %2<br>").arg(QString::fromLatin1(label), escaped(value));
    };
    // The note text keeps its line breaks while the subject is escaped completely. RAWDATE carries
    // the "G" again, so that an address built from it leads back to the same file.
    return page(ctx, QStringLiteral("shownote"),
                {{QStringLiteral("SUBJECT"), escaped(r->subject)},
                 {QStringLiteral("DATE"), StampToDateQuiet(r->date).format(QStringLiteral("dd/mm/yyyy hh:nn"))},
                 {QStringLiteral("NOTE"), EscapeKeepingBreaks(r->text)},
                 {QStringLiteral("RAWDATE"), escaped((global ? QStringLiteral("G") : QString()) + date)},
                 {QStringLiteral("STATION"), part(0, "station")},
                 {QStringLiteral("SYSTEM"), part(1, "system")},
                 {QStringLiteral("REGION"), part(2, "region")}});
}

// Fills the edit form. A note that is missing or deleted gives an empty form instead of a message;
// saving that form is then refused by saveEditedNote.
QString THTTPresponder::editNote(const Context &ctx, const QString &address)
{
    QString date;
    const bool global = splitAddress(address, &date);
    const QString path = notesPath(ctx, global);
    TNotesFile file(path);
    const TNoteRecord *r = !path.isEmpty() && file.Load() ? file.Find(date) : nullptr;
    if (r && r->deleted)
        r = nullptr;
    QString text = r ? r->text : QString();
    // Has to happen before the escaping below, which would turn the tags into entities that this
    // replacement no longer matches.
    text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    return page(ctx, QStringLiteral("editnote"),
                {{QStringLiteral("SUBJECT"), r ? escaped(r->subject) : QString()},
                 {QStringLiteral("NOTE"), escaped(text)},
                 {QStringLiteral("DATE"), escaped((global ? QStringLiteral("G") : QString()) + date)}});
}

QString THTTPresponder::saveNote(const Context &ctx)
{
    // Control characters go first, so a subject made of nothing else counts as empty and is
    // refused.
    const QString subject = withoutControls(ctx.params.value(QStringLiteral("subject")), false);
    if (subject.trimmed().isEmpty())
        return page(ctx, QStringLiteral("subjectrequired"));
    const bool global = ctx.params.value(QStringLiteral("global")) == QLatin1String("1");
    const QString path = notesPath(ctx, global);
    if (path.isEmpty())
        return errorPage(ctx, QStringLiteral("this character's name cannot be used for a notes file"));
    TNotesFile file(path);
    // Existing records must be read before the insert, because Save writes the file from the
    // records held here. The result is not checked, so a first note does not need an existing
    // file.
    file.Load();
    TNoteRecord r;
    // The stamp is also the note's address: the other actions find the record by it.
    r.date = FormatStamp(TDateTime::now());
    r.subject = subject;
    // The place comes from the request's record, not from the form. Names the client has not sent
    // leave their part empty, which showNote then skips.
    r.location = withoutControls(QStringLiteral("%1,%2,%3").arg(ctx.rec.stationName, ctx.rec.solarSystemName,
                                                                ctx.rec.regionName),
                                 false);
    r.text = withoutControls(ctx.params.value(QStringLiteral("note")), true);
    file.Insert(r);
    file.Save();
    return page(ctx, QStringLiteral("notesaved"));
}

// Changes subject and text in the loaded record and saves the file. The date and the location stay
// as they were, so links to the note keep working.
QString THTTPresponder::saveEditedNote(const Context &ctx, const QString &address)
{
    const QString subject = withoutControls(ctx.params.value(QStringLiteral("subject")), false);
    if (subject.trimmed().isEmpty())
        return page(ctx, QStringLiteral("subjectrequired"));
    QString date;
    const bool global = splitAddress(address, &date);
    const QString path = notesPath(ctx, global);
    TNotesFile file(path);
    TNoteRecord *r = !path.isEmpty() && file.Load() ? file.Find(date) : nullptr;
    if (!r || r->deleted)
        return finish(ctx, QStringLiteral("note not found"));
    // r points into `file`, so these assignments are what Save writes.
    r->subject = subject;
    r->text = withoutControls(ctx.params.value(QStringLiteral("note")), true);
    file.Save();
    return page(ctx, QStringLiteral("notesaved"));
}

// Marks the note instead of removing its record. An unknown or already deleted note gets the same
// confirmation, so repeating the request does no harm; just a file that cannot be used or loaded
// gives the message.
QString THTTPresponder::deleteNote(const Context &ctx, const QString &address)
{
    QString date;
    const bool global = splitAddress(address, &date);
    const QString path = notesPath(ctx, global);
    TNotesFile file(path);
    if (path.isEmpty() || !file.Load())
        return finish(ctx, QStringLiteral("note not found!"));
    if (TNoteRecord *r = file.Find(date); r && !r->deleted) {
        r->deleted = true;
        file.Save();
    }
    return page(ctx, QStringLiteral("notedeleted"));
}

// --- refining calculator ---

QString THTTPresponder::mineralsPage(const Context &ctx, const QString &rest)
{
    using namespace Refining;
    if (rest == QLatin1String("/"))
        return page(ctx, QStringLiteral("min_index"));
    if (rest == QLatin1String("/configure"))
        return page(ctx, QStringLiteral("min_configure"));
    if (rest == QLatin1String("/setprices")) {
        // The position in this table is the mineral's index for Price, so its order must match
        // that of the Refining functions. The form's field names below follow the same order.
        static const char *const keys[kMinerals] = {"TRITANIUM", "PYERITE",  "MEXALLON", "ISOGEN",
                                                    "NOCXIUM",   "ZYDRINE", "MEGACYTE", "MORPHITE"};
        QHash<QString, QString> values;
        for (int m = 0; m < kMinerals; ++m)
            values.insert(QString::fromLatin1(keys[m]), FormatFloatPattern(Price(m_cfg.minerals, m), 2));
        return page(ctx, QStringLiteral("min_setprices"), values);
    }
    if (rest == QLatin1String("/updateprice")) {
        static const char *const params[kMinerals] = {"trit", "pye", "mex", "iso", "nocx", "zyd", "mega", "morph"};
        // Edits a copy that starts with the current prices, so a mineral whose field is absent,
        // unreadable or negative keeps its price.
        TMineralPrices prices = m_cfg.minerals;
        for (int m = 0; m < kMinerals; ++m) {
            const std::optional<double> v = ParseDecimal(ctx.params.value(QString::fromLatin1(params[m])));
            if (v && *v >= 0)
                SetPrice(prices, m, *v);
        }
        TIniUpdate update(m_cfg.settings());
        for (int m = 0; m < kMinerals; ++m)
            update.ini().WriteFloat(QStringLiteral("minerals"), MineralNames()[m], Price(prices, m));
        // The settings are committed before the prices in memory are replaced; if the commit
        // throws, the old ones stay in use.
        update.Commit();
        m_cfg.minerals = prices;
        return page(ctx, QStringLiteral("min_savedsettings"));
    }
    if (rest == QLatin1String("/setstanding")) {
        TCharacter *c = ctx.character;
        if (!c)
            return errorPage(ctx, kNoCharacter);
        // The three values are stored as thousandths, 5500 for 5.5. A negative one means not set
        // and leaves the field empty.
        auto shown = [](qint32 v) { return v < 0 ? QString() : FormatUpToTwoDecimals(v / 1000.0); };
        return page(ctx, QStringLiteral("min_setstanding"),
                    {{QStringLiteral("STANDING"), shown(c->standing)},
                     {QStringLiteral("EQUIPMENT"), shown(c->equipment)},
                     {QStringLiteral("CONSTANT"), shown(c->yieldConstant)}});
    }
    if (rest == QLatin1String("/updatestanding")) {
        TCharacter *c = ctx.character;
        if (!c)
            return errorPage(ctx, kNoCharacter);
        // Starts from the current values, so a field that is absent or unreadable leaves its value
        // alone.
        qint32 values[3] = {c->standing, c->equipment, c->yieldConstant};
        const char *const params[3] = {"standing", "equipment", "constant"};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> v = ParseDecimal(ctx.params.value(QString::fromLatin1(params[i])));
            // The bound keeps the product in range: 2000000 times 1000 is 2000000000, below the
            // qint32 limit of 2147483647. Typing 2.5 stores 2500. Negative input is accepted and
            // makes the value count as not set.
            if (v && std::abs(*v) < 2000000.0)
                values[i] = qint32(std::llround(*v * 1000));
        }
        // Each character has a section of its own, found by name.
        const QString section = QStringLiteral("character.") + c->name;
        TIniUpdate update(m_cfg.settings());
        update.ini().WriteInteger(section, QStringLiteral("Standing"), values[0]);
        update.ini().WriteInteger(section, QStringLiteral("StationEquipment"), values[1]);
        update.ini().WriteInteger(section, QStringLiteral("YieldConstant"), values[2]);
        update.Commit();
        // As with the prices, memory follows once the commit is through.
        c->standing = values[0];
        c->equipment = values[1];
        c->yieldConstant = values[2];
        return page(ctx, QStringLiteral("min_savedsettings"));
    }
    if (rest == QLatin1String("/calculate1"))
        return calculate(ctx);
    return finish(ctx, QString());
}

// Checks the form first and the character afterwards, so the user gets the message for the first
// thing that is wrong. Nothing is stored.
QString THTTPresponder::calculate(const Context &ctx)
{
    using namespace Refining;
    int amount = -1;
    // Text that is not an integer and negative numbers both end as -1, the mark for an invalid
    // amount; zero is accepted.
    if (!ReadInteger(ctx.params.value(QStringLiteral("amount")).trimmed(), &amount) || amount < 0)
        amount = -1;
    const QString oreName = ctx.params.value(QStringLiteral("ore"));
    if (amount == -1)
        return errorPage(ctx, QStringLiteral("invalid amount"));
    if (oreName.isEmpty())
        return errorPage(ctx, QStringLiteral("please select an ore type"));
    const TOre *ore = FindOre(oreName);
    // The name comes from the form, so it is escaped before it is repeated in the answer.
    if (!ore)
        return finish(ctx, QStringLiteral("unknown ore: %1<br>").arg(escaped(oreName)));
    TCharacter *c = ctx.character;
    if (!c)
        return errorPage(ctx, kNoCharacter);
    // All three values must have been set on the standing page; one negative value is enough to
    // stop here.
    if (c->standing < 0 || c->equipment < 0 || c->yieldConstant < 0)
        return errorPage(ctx, QStringLiteral("please configure valid variables first"));
    TInput input;
    input.ore = ore;
    input.amount = amount;
    input.standing = c->standing;
    input.equipment = c->equipment;
    input.yieldConstant = c->yieldConstant;
    input.prices = m_cfg.minerals;
    // The calculation asks for skills by name through this function. An untrained skill counts as
    // level 0, and the lower limit keeps a negative level out of the formulas. It holds the plain
    // character pointer, so the character must exist until Calculate returns.
    input.skillLevel = [c](const QString &skill) { return std::max(0, c->skills.SkillLevelOrZero(skill)); };
    const TResult result = Calculate(input);
    return page(ctx, QStringLiteral("min_calc1"),
                {{QStringLiteral("RESULTNAME"), QStringLiteral("yield when refining %1 units of %2:").arg(amount).arg(ore->name)},
                 {QStringLiteral("RESULTS"), result.lines.join(QStringLiteral("\r\n"))}});
}
