/*
 * Fills a character's fields from a downloaded or saved XML document, and edits and rewrites such
 * documents. The text is first parsed into a node list. One pass over that list copies each node
 * into the path parser, sets plain fields directly and gathers skill data in one shared record,
 * which is handed to the character when the next record begins or the list ends. A document
 * without an update time is then stamped, rebuilt and saved. The editing calls work on the
 * parser's copy and need a loaded document; their changes reach the text when it is rebuilt.
 */
#include "charsheetprocessor.h"

#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "model/character.h"
#include "storage/cfg.h"
#include "util/files.h"
#include "util/stamps.h"
#include "util/strings.h"
#include "util/textutil.h"
#include "util/usermessage.h"
#include "util/versioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

// Thrown when an edit is tried before a document has been loaded.
const QString kNoData = QStringLiteral("error: PathParser has no data! (uProcessCharSheet)");

// Attribute names are matched without regard to case.
const QString *attribute(const TElementNode &node, QStringView name, QString *scratch)
{
    for (const QString &a : node.attributes) {
        const qsizetype eq = a.indexOf(u'=');
        // Comparing the position of "=" with the name's length first makes the match exact:
        // looking for "name" skips "typeName=x", whose "=" stands at 8, not 4.
        if (eq == name.size() && QStringView(a).first(eq).compare(name, Qt::CaseInsensitive) == 0) {
            *scratch = a.mid(eq + 1);
            // The result points into the caller's scratch string, so the next lookup with the same
            // scratch overwrites it; use or copy the value before then.
            return scratch;
        }
    }
    // Null means the attribute is absent, which differs from an attribute present with an empty
    // value.
    return nullptr;
}

// Surrounding blanks are ignored; empty or non-numeric text gives the fallback, which callers
// choose as -1, 0 or the value already held.
qint32 toInt(const QString &text, qint32 fallback)
{
    int value = 0;
    return ReadInteger(text.trimmed(), &value) ? value : fallback;
}

// The balance in whole units: the text before the first "." read tolerantly; no number gives
// -2147483647.
qint64 balanceOf(const QString &text)
{
    // Cutting at the point drops the fraction instead of rounding it: "1234.99" is read as "1234"
    // and gives 1234.
    const double value = StrToFloatTolerant(text.section(u'.', 0, 0));
    if (value == kFloatFailure || !std::isfinite(value))
        return qint64(kFloatFailure);
    // Just below the largest qint64, about 9.22e18; rounding a double beyond that range would have
    // no defined result.
    constexpr double limit = 9.2e18;
    return std::llround(std::clamp(value, -limit, limit));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the previous file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

bool isCharacterElement(const TElementNode &node)
{
    return node.name == u"character" && !node.attributes.isEmpty() && node.path.contains(u"characters\\");
}

// A document that speaks of characters but never of this one would leave the character nameless.
bool speaksOfAnotherCharacter(const TNodeList &nodes, const QString &name)
{
    // Stays false for a document with no character data at all, such as one holding just a general
    // block, so that document is accepted.
    bool aboutSomeone = false;
    QString scratch;
    for (const TNodeEntry &entry : nodes) {
        const TElementNode &node = entry.node;
        if (isCharacterElement(node)) {
            // The name must match exactly, case included. One match anywhere accepts the whole
            // document, even if other characters were met before it.
            const QString *value = attribute(node, u"name", &scratch);
            if (value && *value == name)
                return false;
            aboutSomeone = true;
        } else if (node.path.contains(u"characters\\") && node.path.contains(u"character\\")) {
            aboutSomeone = true;
        }
    }
    return aboutSomeone;
}

} // namespace

// Both forms are tested, without and with attributes, so that a longer element name such as
// "<errors>" does not count as an error answer.
bool IsErrorAnswer(QByteArrayView text)
{
    return text.contains("<error>") || text.contains("<error ");
}

// Gives the trimmed text between the opening tag and "</error>": <error code="7"> Busy </error>
// yields "Busy". Empty when there is no such element or it is not closed, so test with
// IsErrorAnswer to tell an error without text from no error.
QString ErrorAnswerText(QByteArrayView text)
{
    qsizetype from = text.indexOf("<error>");
    if (from < 0)
        from = text.indexOf("<error ");
    if (from < 0)
        return QString();
    const qsizetype open = text.indexOf('>', from);
    const qsizetype close = text.indexOf("</error>", open);
    if (open < 0 || close < 0)
        return QString();
    return QString::fromUtf8(text.sliced(open + 1, close - open - 1)).trimmed();
}

TCharSheetProcessor::TCharSheetProcessor(const TBaseSkillSet *database, const TCFG *cfg)
    : m_database(database), m_cfg(cfg)
{
}

// Without a configuration debugging is off; code that sees true here may therefore use m_cfg
// without a null check.
bool TCharSheetProcessor::debugMode() const
{
    return m_cfg && m_cfg->debugmode;
}

void TCharSheetProcessor::collect(QByteArrayView xml, TNodeList &nodes) const
{
    QString error;
    if (!TPathParser::CollectNodes(xml, nodes, &error))
        throw ESheetRefused(QStringLiteral("invalid character XML: ") + error);
}

// The root is the part before the first backslash of the first named node that has one: "a\b\"
// gives "a". Later nodes do not change it until it is cleared, and SetRootValue builds its paths
// on it.
void TCharSheetProcessor::takeRoot(const TElementNode &node)
{
    if (!m_root.isEmpty() || node.name.isEmpty())
        return;
    const qsizetype slash = node.path.indexOf(u'\\');
    if (slash >= 0)
        m_root = node.path.first(slash);
}

namespace {

struct AttributeBonus {
    QStringView part;
    // A pointer to member, so one table row can select the field to set in whichever TAttributes
    // object is being filled.
    qint32 TAttributes::*member;
};
const AttributeBonus kBonuses[] = {
    {u"perceptionBonus\\", &TAttributes::perception},  {u"memoryBonus\\", &TAttributes::memory},
    {u"charismaBonus\\", &TAttributes::charisma},      {u"willpowerBonus\\", &TAttributes::willpower},
    {u"intelligenceBonus\\", &TAttributes::intelligence},
};

// Which blocks of the document a path lies in.
struct PathPlace {
    bool manager = false;
    bool characters = false;
    bool character = false;
    bool attributes = false;
    bool enhancers = false;
    // Points into the static table, so it stays valid when the PathPlace is copied into a hash;
    // null when no bonus block applies.
    const AttributeBonus *bonus = nullptr;
    bool training = false;
    bool skillGroup = false; // "skills\" and "skillGroup\"
    bool skill = false;
};

// Tests by substring, with the closing backslash telling similar names apart: "characters\" does
// not contain "character\", nor "skills\" "skill\". ProcessCharacter keeps the result per path, so
// these searches need not run again for every node.
PathPlace placeOf(const QString &path)
{
    PathPlace p;
    p.manager = path.contains(u"characterManager");
    p.characters = path.contains(u"characters\\");
    p.character = path.contains(u"character\\");
    p.attributes = path.contains(u"attributes\\");
    p.enhancers = path.contains(u"attributeEnhancers\\");
    for (const AttributeBonus &b : kBonuses) {
        if (path.contains(b.part)) {
            p.bonus = &b;
            break;
        }
    }
    p.training = path.contains(u"skillTraining");
    p.skillGroup = path.contains(u"skills\\") && path.contains(u"skillGroup\\");
    p.skill = path.contains(u"skill\\");
    return p;
}

} // namespace

// Parsing and the name check come before the first change to the character, so a refused document
// leaves it untouched. A type ID mismatch found later in handOver throws in the middle of the
// pass, when earlier fields have already been set and nothing has been written.
void TCharSheetProcessor::ProcessCharacter(TCharacter &c, QByteArrayView xml, bool training)
{
    m_text = xml.toByteArray();
    TNodeList nodes;
    collect(xml, nodes);
    if (speaksOfAnotherCharacter(nodes, c.name))
        throw ESheetRefused(QStringLiteral("character XML is not for %1").arg(c.name));

    // An expiry of -1 means no manual implants are in force, so the document's values are taken.
    // Otherwise they are taken once the expiry has passed, except that kKeepManualImplants blocks
    // them whatever the clock says.
    const double expiry = c.manualImplantExpiration.value();
    const bool takeImplants = (expiry == -1 || TDateTime::now().value() > expiry)
                              && expiry != TCharacter::kKeepManualImplants;

    // Must be noted before the pass, because handOver may report a different training skill and
    // the points are computed from the present one.
    if (c.trainingSkill) {
        c.lastTrainingSkillName = c.trainingSkill->BaseName();
        c.lastTrainingPoints = c.LiveTrainingPoints();
    } else {
        c.lastTrainingSkillName.clear();
    }
    m_root.clear();
    m_parser.Clear();
    m_rec = TSkillRec();

    // Until the character's own element: its current identity, so it never loses either.
    qint32 takenID = c.characterID;
    bool trainingSeen = false;
    bool updateFound = false;
    QString updateTime;
    QString scratch;
    // The parser shares one string per distinct path, so its address names the path.
    QHash<const QChar *, PathPlace> places;

    for (const TNodeEntry &entry : nodes) {
        const TElementNode &n = entry.node;
        m_parser.AddNode(n);
        takeRoot(n);
        const QString &name = n.name;
        // The address is a usable key while the node list keeps the path strings alive, so the
        // list must not be cleared or changed inside this loop.
        auto placeIt = places.constFind(n.path.constData());
        if (placeIt == places.cend())
            placeIt = places.insert(n.path.constData(), placeOf(n.path));
        const PathPlace &at = *placeIt;

        if (name == u"UpdateTime" && at.manager) {
            updateTime = n.value;
            updateFound = true;
            continue;
        }
        // The update time lies outside the characters block and is handled above; from here on
        // everything concerns character data.
        if (!at.characters)
            continue;

        if (isCharacterElement(n)) {
            const QString *nameValue = attribute(n, u"name", &scratch);
            if (nameValue && *nameValue == c.name) {
                // The name comparison is finished, so scratch may be reused. An unreadable ID
                // keeps the one held so far.
                if (const QString *id = attribute(n, u"characterID", &scratch))
                    takenID = toInt(*id, takenID);
                // Sheet and training documents have separate cache times; the flag picks the
                // field, and an unreadable value is stored as -1.
                if (const QString *cache = attribute(n, u"timeLeftInCache", &scratch))
                    (training ? c.trainingCacheTime : c.sheetCacheTime) = toInt(*cache, -1);
            }
        } else if (name == u"attributeEnhancers") {
            if (const QString *cache = attribute(n, u"timeLeftInCache", &scratch))
                c.implantCacheTime = toInt(*cache, -1);
        }

        if (at.character) {
            // Set while walking, not at the end, because handOver compares the training record's
            // character ID with it.
            c.characterID = takenID;
            if (name == u"race")
                c.race = n.value;
            else if (name == u"bloodline")
                c.bloodline = n.value;
            else if (name == u"gender")
                c.gender = n.value;
            else if (name == u"corporationName")
                c.corporation = n.value;
            else if (name == u"balance")
                c.isk = balanceOf(n.value);
        }

        if (at.attributes) {
            // Elements that carry attributes are containers here, not values. A value that is not
            // a number is stored as -1.
            if (n.attributes.isEmpty()) {
                const qint32 value = toInt(n.value, -1);
                if (name == u"charisma")
                    c.baseAttributes.charisma = value;
                else if (name == u"intelligence")
                    c.baseAttributes.intelligence = value;
                else if (name == u"perception")
                    c.baseAttributes.perception = value;
                else if (name == u"memory")
                    c.baseAttributes.memory = value;
                else if (name == u"willpower")
                    c.baseAttributes.willpower = value;
            }
        } else if (takeImplants && at.enhancers) {
            // The path selects the field: "augmentatorValue" with value 4 under "memoryBonus\"
            // sets implants.memory to 4.
            if (at.bonus && name == u"augmentatorValue")
                c.implants.*at.bonus->member = toInt(n.value, 0);
        } else if (at.training) {
            // Any node of the training block counts, even one that names no skill, and keeps the
            // training skill from being cleared after the pass.
            trainingSeen = true;
            // A type ID opens a training record. The elements that follow fill it in, so it is
            // handed over later, when another record begins or the list ends.
            if (const QString *id = attribute(n, u"typeID", &scratch)) {
                // A skill read before the training block is kept, not replaced.
                if (m_rec.pending)
                    handOver(c);
                m_rec.typeID = toInt(*id, -1);
                m_rec.typeName = m_database ? m_database->NameOfTypeID(m_rec.typeID) : QString();
                m_rec.isTraining = true;
                m_rec.pending = true;
            }
            if (const QString *start = attribute(n, u"trainingStartTime", &scratch))
                m_rec.trainingStartTime = *start;
            if (const QString *end = attribute(n, u"trainingEndTime", &scratch))
                m_rec.trainingEndTime = *end;
            if (n.attributes.isEmpty()) {
                if (name == u"characterID")
                    m_rec.characterID = toInt(n.value, -1);
                else if (name == u"destinationSP")
                    m_rec.destinationSP = toInt(n.value, -1);
                else if (name == u"trainingToLevel")
                    m_rec.trainingToLevel = toInt(n.value, -1);
            }
        } else if (at.skillGroup) {
            // In the skill list an element with attributes ends the pending skill, and one with a
            // typeName opens the next. The plain elements after it, such as level and skillpoints,
            // belong to that skill.
            if (!n.attributes.isEmpty()) {
                if (m_rec.pending)
                    handOver(c);
                if (const QString *typeName = attribute(n, u"typeName", &scratch)) {
                    m_rec.typeName = *typeName;
                    m_rec.pending = true;
                    m_rec.isTraining = false;
                }
                if (const QString *id = attribute(n, u"typeID", &scratch))
                    m_rec.typeID = toInt(*id, -1);
            } else if (at.skill) {
                if (name == u"groupID") {
                    m_rec.groupID = toInt(n.value, -1);
                } else if (name == u"flag") {
                    m_rec.flag = toInt(n.value, 0);
                    // A skill with this flag also counts as a sign of training, so a document
                    // without a training block does not clear the training skill.
                    if (m_rec.flag == 61)
                        trainingSeen = true;
                } else if (name == u"rank") {
                    m_rec.rank = toInt(n.value, 0);
                } else if (name == u"skillpoints") {
                    m_rec.skillpoints = toInt(n.value, 0);
                } else if (name == u"level") {
                    m_rec.level = toInt(n.value, 0);
                }
            }
        }
    }
    // The last record has no following element to trigger its handover; without this the final
    // skill or training report would be lost.
    if (m_rec.pending)
        handOver(c);
    m_parser.AddEndMarkers();
    nodes.clear();

    if (!trainingSeen)
        c.SetTrainingSkill(QString());

    // An update time in the document means it was stamped before: the stored time is taken over
    // and no file is written. After the first save below, reading the file again ends here.
    if (updateFound) {
        c.lastUpdate = StampToDate(updateTime);
        return;
    }

    // Read before the save below, which may replace this very file and give it a new time.
    c.lastUpdate = QFileInfo::exists(c.sheetFile) ? FileTime(c.sheetFile) : TDateTime::now();
    const QString manager = QStringLiteral("characterManager");
    SetRootValue(manager, QStringLiteral("Application"), VersionString(QStringLiteral("ProductName")));
    SetRootValue(manager, QStringLiteral("Version"), VersionString(QStringLiteral("FileVersion")));
    SetRootValue(manager, QStringLiteral("UpdateTime"), FormatStamp(c.lastUpdate));
    SetRootValue(manager, QStringLiteral("ExternalSource"), QStringLiteral("1"));
    // Brings m_text up to date with the values just set; writing without it would save the text as
    // it arrived, without the stamp.
    RebuildXML();
    const QString target = training ? c.trainingFile : c.sheetFile;
    writeFile(target, m_text);
    if (debugMode()) {
        try {
            m_parser.SaveToFile(target + QStringLiteral(".txt"));
        } catch (const EFileError &) {
            // A debugging aid only.
        }
    }
}

const TBaseSkill *TCharSheetProcessor::databaseSkill(const TBaseSkillSet *database,
                                                     const QString &cleanedName) const
{
    if (!database)
        return nullptr;
    // The cleaning blanks the hyphens of names such as "Auto-Targeting Missiles": compared cleaned on
    // both sides, then by the record's type ID.
    if (const TBaseSkill *byName = database->FindSkill(cleanedName))
        return byName;
    if (const TBaseSkill *cleaned = database->FindSkillCleaned(cleanedName))
        return cleaned;
    // The last resort, limited to positive IDs because an unreadable one is recorded as -1. It
    // uses the current record, so the lookup is meant to be called from handOver.
    return m_rec.typeID > 0 ? database->FindSkillByTypeID(m_rec.typeID) : nullptr;
}

// Moves the gathered record into the character: finds the skill, sets its points, and for a
// training record also passes on the level and end time. The pending mark is cleared first, so no
// early return or exception can lead to the same record being handed over twice.
void TCharSheetProcessor::handOver(TCharacter &c)
{
    m_rec.pending = false;
    const QString cleaned = BlankOutSymbols(m_rec.typeName);
    const TBaseSkill *base =
        databaseSkill(m_database ? m_database : c.database(), cleaned.toLower().trimmed());
    TSkill *skill = nullptr;
    if (base) {
        // A training record carries no points: the skill keeps what its sheet said.
        skill = m_rec.isTraining ? c.skills.FindSkill(base->name) : nullptr;
        // Also reached by a training record whose skill the character lacks; the skill is then
        // added with 0 points.
        if (!skill)
            skill = c.SetSkillPoints(base->name, m_rec.isTraining ? 0 : m_rec.skillpoints);
    }
    // Points may have been set through the character's own database, but the unknown-skill
    // message, the type ID check and the training report all need a filled m_database.
    if (!m_database || m_database->isEmpty())
        return;
    if (!skill) {
        static QSet<QString> reported; // main thread only
        // Once per run: the desktop program shows it as a modal box, and every character and every
        // download would repeat it.
        if (!reported.contains(cleaned)) {
            reported.insert(cleaned);
            ShowUserMessage(QStringLiteral("unknown skill in character XML: ") + cleaned);
        }
    } else if (skill->baseSkill->typeID != m_rec.typeID) {
        throw ESheetAssertion(QStringLiteral("fault: skill %1 typeID %2 != %3 (uProcessCharSheet)")
                                  .arg(skill->BaseName())
                                  .arg(skill->baseSkill->typeID)
                                  .arg(m_rec.typeID));
    }
    if (!m_rec.isTraining)
        return;
    // Guards against a training report for someone else. An ID that could not be read is -1 and
    // fails here too; the skill stays, but its training is not reported.
    if (m_rec.characterID != c.characterID) {
        ShowUserMessage(QStringLiteral("invalid character ID"));
        return;
    }
    c.TakeTrainingReport(m_database->NameOfTypeID(m_rec.typeID), m_rec.trainingToLevel,
                         m_rec.trainingEndTime);
}

// Returns "name=ID" entries in document order, with names compared without case. A repeated name
// keeps its place and first spelling but takes the newer ID: "Ann" with 5, then "ann" with 7,
// gives "Ann=7". A repeat without an ID removes the entry, and a first mention without one adds
// nothing.
QStringList TCharSheetProcessor::ListCharacters(QByteArrayView xml)
{
    QStringList result;
    QString scratch;
    TPathParser::CollectNodes(xml, [&](const QString &, const TElementNode &node) {
        if (node.attributes.isEmpty() || !node.path.contains(u"characters\\"))
            return;
        const QString *idValue = attribute(node, u"characterID", &scratch);
        const QString id = idValue ? *idValue : QString();
        const QString *nameValue = attribute(node, u"name", &scratch);
        const QString name = nameValue ? *nameValue : QString();
        for (qsizetype i = 0; i < result.size(); ++i) {
            if (NameOf(result[i]).compare(name, Qt::CaseInsensitive) == 0) {
                if (id.isEmpty())
                    result.removeAt(i);
                else
                    result[i] = NameOf(result[i]) + u'=' + id;
                return;
            }
        }
        if (!id.isEmpty())
            result.append(name + u'=' + id);
    });
    return result;
}

// Loads a document for editing without touching any character. Parsing comes before the parser is
// cleared, so malformed XML throws while the earlier node data and root remain, although m_text
// already holds the new text.
void TCharSheetProcessor::LoadPathList(QByteArrayView xml)
{
    m_text = xml.toByteArray();
    TNodeList nodes;
    collect(xml, nodes);
    m_parser.Clear();
    m_root.clear();
    for (const TNodeEntry &entry : nodes) {
        m_parser.AddNode(entry.node);
        takeRoot(entry.node);
    }
    m_parser.AddEndMarkers();
}

void TCharSheetProcessor::requireData() const
{
    if (!m_parser.HasData())
        throw ESheetAssertion(kNoData);
}

void TCharSheetProcessor::SetRootValue(const QString &section, const QString &elementName, const QString &value)
{
    requireData();
    // With root "a" and section "characterManager" the value goes under "a\characterManager".
    // m_text is unchanged until RebuildXML runs.
    m_parser.SetValue(m_root + u'\\' + section, elementName, value);
}

void TCharSheetProcessor::SetSkillValue(const QString &skillName, const QString &elementName, const QString &value)
{
    requireData();
    m_parser.SetSkillValue(skillName, elementName, value);
}

void TCharSheetProcessor::SetSkillNumber(const QString &skillName, const QString &elementName, qint64 value)
{
    SetSkillValue(skillName, elementName, QString::number(value));
}

void TCharSheetProcessor::AddSkill(const QString &skillName, int typeID)
{
    requireData();
    m_parser.AddSkill(skillName, typeID);
}

void TCharSheetProcessor::DeleteSkill(const QString &skillName)
{
    requireData();
    m_parser.DeleteSkill(skillName);
}

// Regenerates m_text from the parser, discarding its former content. In debug mode a copy goes to
// the debug folder, and a failure to write that copy is ignored so that it cannot stop a real
// save.
void TCharSheetProcessor::RebuildXML()
{
    const bool debug = debugMode();
    m_text = m_parser.BuildXML(debug ? m_cfg->DebugDir() : QString());
    if (debug) {
        // Beside the other debugging dumps rather than wherever the program was started.
        try {
            writeFile(m_cfg->DebugDir() + QStringLiteral("pathParser.debug.xml"), m_text);
        } catch (const EFileError &) {
        }
    }
}

// Rebuilding first puts all edits made so far into the file. If the file cannot be written,
// EFileError reaches the caller, with m_text already rebuilt.
void TCharSheetProcessor::SaveXML(const QString &fileName)
{
    RebuildXML();
    writeFile(fileName, m_text);
}
