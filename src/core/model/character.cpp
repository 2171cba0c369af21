/*
 * Keeps one character's state in step with the settings ini, the saved sheet files and the side
 * files for histories, notes and signature. LoadFromSettings reads the ID first because the sheet
 * file names are built from it, then parses the sheets and loads the queue, books and priorities.
 * Sheet text enters through ParseSheetText, which turns error answers away. The setters for the
 * trained skill go through selectTrainingSkill, which also informs the queue, and then extend the
 * training history. SaveToSettings writes the same sections back, with an anonymised mode for a
 * settings copy.
 */
#include "character.h"

#include "model/baseskill.h"
#include "model/baseskillset.h"
#include "retrieval/accounts.h"
#include "retrieval/charsheetprocessor.h"
#include "storage/cfg.h"
#include "storage/inifile.h"
#include "storage/secure.h"
#include "util/durations.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/stamps.h"
#include "util/strings.h"
#include "util/usermessage.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// Each prefix is followed by the character's name to form a section name, so the name ties all of
// its sections together.
const QString kCharacterSection = QStringLiteral("character.");
const QString kQueueSection = QStringLiteral("skillqueue.");
const QString kBooksSection = QStringLiteral("SkillBooks.");
const QString kPrioritySection = QStringLiteral("skillprio.");
const QString kCorpLinkSection = QStringLiteral("corpLink.");

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Side files are plain UTF-8 lines; both line ends are read.
QStringList readLines(const QString &path)
{
    QString text = QString::fromUtf8(readWhole(path));
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    // The line end after the last line leaves one empty piece, which is dropped so that what
    // linesBytes wrote reads back as the same list: "a\r\nb\r\n" gives a and b. An empty file
    // gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray linesBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

void readAttributes(TAttributes &a, const TIniFile &ini, const QString &section)
{
    a.intelligence = ini.ReadInteger(section, QStringLiteral("implants.int"), 0);
    a.perception = ini.ReadInteger(section, QStringLiteral("implants.per"), 0);
    a.willpower = ini.ReadInteger(section, QStringLiteral("implants.wil"), 0);
    a.memory = ini.ReadInteger(section, QStringLiteral("implants.mem"), 0);
    a.charisma = ini.ReadInteger(section, QStringLiteral("implants.cha"), 0);
}

// Text that is not a whole 64-bit number, empty text included, gives the default. That is how a
// missing balance becomes -1.
qint64 readInt64(const TIniFile &ini, const QString &section, const QString &key, qint64 def)
{
    bool ok = false;
    const qint64 value = ini.ReadString(section, key).toLongLong(&ok);
    return ok ? value : def;
}

// Three cases share one text: the marker for keeping manual implants, the values that mean no
// expiration (empty, "0" or "-1"), and otherwise a date stamp. SaveToSettings writes the marker in
// the same spelling, so the two must change together.
TDateTime readImplantExpiration(const QString &text)
{
    if (text == u"-2147483647")
        return TDateTime(TCharacter::kKeepManualImplants);
    if (text.isEmpty() || text == u"0" || text == u"-1")
        return TDateTime(-1);
    return StampToDate(text);
}

// The section is erased first; otherwise entries that were removed from the list would stay in the
// ini.
void rewriteSection(TIniFile &ini, const QString &section, const QStringList &keysAndValues)
{
    ini.EraseSection(section);
    for (const QString &line : keysAndValues)
        ini.WriteString(section, NameOf(line), ValueOf(line));
}

} // namespace

TCharacter::TCharacter(const QString &name, const TCFG &cfg, const TBaseSkillSet *database, TAccount *account)
    : name(name), account(account), skills(database, this), books(database, this), queue(database, this), m_cfg(cfg)
{
    // A character saved before it was ever loaded must not leave an empty script file behind.
    signatureScript = DefaultSignatureScript();
}

TCharacter::~TCharacter() = default;

QString TCharacter::IskFile() const { return m_cfg.XMLDir() + name + QStringLiteral(".isk"); }
QString TCharacter::SpFile() const { return m_cfg.XMLDir() + name + QStringLiteral(".sp"); }
QString TCharacter::HistoryFile() const { return m_cfg.XMLDir() + name + QStringLiteral(".his"); }
QString TCharacter::NotesFile() const { return m_cfg.NotesDir() + name + QStringLiteral(".skills.bfs"); }
QString TCharacter::DefaultSignatureFile() const { return m_cfg.SigDir() + name + QStringLiteral(".sig"); }

// A character may exist without an account, in which case progress texts are dropped.
void TCharacter::progress(const QString &text) const
{
    if (account)
        account->Progress(text);
}

void TCharacter::LoadFromSettings(const QString &characterName)
{
    name = characterName;
    TIniUpdate update(m_cfg.settings());
    // Loading only reads: this update is never committed here.
    const TIniFile &ini = update.ini();
    const QString section = kCharacterSection + name;
    try {
        characterID = ini.ReadInteger(section, QStringLiteral("ID"), -1);
        // Both sheet names depend on the ID just read, so this must follow it; without an ID they
        // start with "-1".
        sheetFile = QStringLiteral("%1%2.xml").arg(m_cfg.XMLDir()).arg(characterID);
        trainingFile = QStringLiteral("%1%2.training.xml").arg(m_cfg.XMLDir()).arg(characterID);
        manualImplantExpiration = readImplantExpiration(ini.ReadString(section, QStringLiteral("manualImplantExpiration")));
        readAttributes(implants, ini, section);
        isk = readInt64(ini, section, QStringLiteral("ISK"), -1);
        totalSkillPoints = readInt64(ini, section, QStringLiteral("SP"), -1);
        equipment = ini.ReadInteger(section, QStringLiteral("StationEquipment"), 30000);
        standing = ini.ReadInteger(section, QStringLiteral("Standing"), 0);
        yieldConstant = ini.ReadInteger(section, QStringLiteral("YieldConstant"), 37500);
        visible = ini.ReadBool(section, QStringLiteral("visible"), true);
        clone = ini.ReadInteger(section, QStringLiteral("Clone"), 0);
        lastUpdate = TDateTime();
        progress(QStringLiteral("added character %1").arg(name));
    } catch (const SkwError &e) {
        // The tag names the stage that failed, and the original message follows it.
        throw SkwError(QStringLiteral("[mainLoop] ") + e.message());
    }

    // Read before loadSkills because the assignment replaces the list: an entry recorded while the
    // sheets are parsed would be lost if this came later.
    if (m_cfg.logging.trainingHistory && QFileInfo::exists(HistoryFile()))
        trainingHistory = readLines(HistoryFile());

    loadSkills();
    queue.LoadFrom(ini, TQueue::SectionName(name));
    // The lines have the form "0#name=notes", as SaveToSettings writes them.
    parseFavorites(ini.ReadSectionValues(kBooksSection + name));
    skillPriorities = ini.ReadSectionValues(kPrioritySection + name);

    const QString link = kCorpLinkSection + name;
    corpLink.enabled = ini.ReadBool(link, QStringLiteral("enabled"), false);
    corpLink.user = ini.ReadString(link, QStringLiteral("user"));
    corpLink.pass = ini.ReadString(link, QStringLiteral("pass"));
    corpLink.host = ini.ReadString(link, QStringLiteral("host"));
    corpLink.port = ini.ReadInteger(link, QStringLiteral("port"), 21);
    corpLink.useProxy = ini.ReadBool(link, QStringLiteral("useProxy"), false);
    corpLink.include = ini.ReadString(link, QStringLiteral("include"));
    corpLink.retrieve = ini.ReadString(link, QStringLiteral("retrieve"));
    corpLink.key = ini.ReadString(link, QStringLiteral("key"));
    corpLink.folder = ini.ReadString(link, QStringLiteral("folder"));
    corpLink.interval = ini.ReadInteger(link, QStringLiteral("interval"), 60);
    corpLink.email = ini.ReadString(link, QStringLiteral("email"));

    // A notes file that cannot be read leaves the notes empty; its backup keeps the old one.
    try {
        skillNotes.Load(NotesFile());
    } catch (const SkwError &) {
    }

    // The histories are read only when their logging switch is on, the same switches that
    // saveSideFiles tests before writing.
    if (m_cfg.logging.characterCash && QFileInfo::exists(IskFile()))
        iskHistory = readLines(IskFile());
    if (m_cfg.logging.characterSP && QFileInfo::exists(SpFile()))
        spHistory = readLines(SpFile());

    signatureFile = ini.ReadString(section, QStringLiteral("SigFile"));
    if (signatureFile.isEmpty())
        signatureFile = DefaultSignatureFile();
    // A remembered path that no longer exists is given up for the default name, and the script
    // starts from the default text.
    if (QFileInfo::exists(signatureFile)) {
        signatureScript = readLines(signatureFile);
    } else {
        signatureFile = DefaultSignatureFile();
        signatureScript = DefaultSignatureScript();
    }
}

void TCharacter::SaveToSettings(bool anonymised)
{
    TIniUpdate update(m_cfg.settings());
    TIniFile &ini = update.ini();
    const QString section = kCharacterSection + name;
    // A deleted character only has its section erased. Returning here keeps a later save from
    // writing the character back into the settings.
    if (deleted) {
        ini.EraseSection(section);
        update.Commit();
        return;
    }
    ini.WriteInteger(section, QStringLiteral("ID"), characterID);
    ini.WriteInteger(section, QStringLiteral("implants.int"), implants.intelligence);
    ini.WriteInteger(section, QStringLiteral("implants.wil"), implants.willpower);
    ini.WriteInteger(section, QStringLiteral("implants.per"), implants.perception);
    ini.WriteInteger(section, QStringLiteral("implants.mem"), implants.memory);
    ini.WriteInteger(section, QStringLiteral("implants.cha"), implants.charisma);
    // The marker and anything below it are written as the fixed text that readImplantExpiration
    // recognises, not as a date stamp.
    ini.WriteString(section, QStringLiteral("manualImplantExpiration"),
                    manualImplantExpiration.value() <= kKeepManualImplants ? QStringLiteral("-2147483647")
                                                                           : FormatStamp(manualImplantExpiration));
    // A zero balance is written "0": an empty value reads back as "unknown" (-1).
    ini.WriteString(section, QStringLiteral("ISK"), anonymised ? QStringLiteral("0") : QString::number(isk));
    ini.WriteString(section, QStringLiteral("SP"), QString::number(totalSkillPoints));
    ini.WriteInteger(section, QStringLiteral("StationEquipment"), equipment);
    ini.WriteInteger(section, QStringLiteral("Standing"), standing);
    ini.WriteInteger(section, QStringLiteral("YieldConstant"), yieldConstant);
    ini.WriteBool(section, QStringLiteral("Visible"), visible);
    ini.WriteInteger(section, QStringLiteral("Clone"), clone);

    // The anonymised save writes a copy: the queue as it stands, still marked as changed when it was.
    if (anonymised)
        queue.WriteTo(ini, TQueue::SectionName(name));
    else
        queue.SaveTo(ini, TQueue::SectionName(name));
    QStringList bookLines;
    // The running index keeps the keys distinct and is cut off again in parseFavorites. The first
    // book is stored under "0#" and its name.
    for (qsizetype i = 0; i < books.count(); ++i)
        bookLines.append(QStringLiteral("%1#%2=%3").arg(i).arg(books.nameAt(i), books.at(i)->notes));
    rewriteSection(ini, kBooksSection + name, bookLines);

    QStringList priorities;
    for (const QString &line : std::as_const(skillPriorities)) {
        // Entries without a name or with a blank priority are left out, so setting a skill's
        // priority to an empty string removes it from the ini at the next save.
        if (!ValueOf(line).trimmed().isEmpty() && !NameOf(line).isEmpty())
            priorities.append(line);
    }
    rewriteSection(ini, kPrioritySection + name, priorities);

    // The link section holds a user name, a password and a key, so an anonymised save does not
    // write it.
    if (!anonymised) {
        const QString link = kCorpLinkSection + name;
        ini.WriteBool(link, QStringLiteral("enabled"), corpLink.enabled);
        ini.WriteString(link, QStringLiteral("user"), corpLink.user);
        ini.WriteString(link, QStringLiteral("pass"), corpLink.pass);
        ini.WriteString(link, QStringLiteral("host"), corpLink.host);
        ini.WriteInteger(link, QStringLiteral("port"), corpLink.port);
        ini.WriteBool(link, QStringLiteral("useProxy"), corpLink.useProxy);
        ini.WriteString(link, QStringLiteral("include"), corpLink.include);
        ini.WriteString(link, QStringLiteral("retrieve"), corpLink.retrieve);
        ini.WriteString(link, QStringLiteral("key"),
                        corpLink.key == QLatin1String(TCorpLink::kPlaceholderKey) ? QString() : corpLink.key);
        ini.WriteString(link, QStringLiteral("folder"), corpLink.folder);
        ini.WriteInteger(link, QStringLiteral("interval"), corpLink.interval);
        ini.WriteString(link, QStringLiteral("email"), corpLink.email);
    }

    // Settled before the side files are saved, because saveSideFiles uses this path for the
    // script.
    if (signatureFile.isEmpty())
        signatureFile = DefaultSignatureFile();
    ini.WriteString(section, QStringLiteral("SigFile"), signatureFile);
    // The anonymised save makes a settings copy; the side files were saved by the real one.
    if (!anonymised)
        saveSideFiles();
    update.Commit();
    progress(QStringLiteral("saved character %1").arg(name));
}

void TCharacter::saveSideFiles() const
{
    // Each row ties a logging switch to its file and its lines. The lines are held by reference,
    // so the histories are not copied.
    const struct {
        bool on;
        QString file;
        const QStringList &lines;
    } histories[] = {
        {m_cfg.logging.characterCash, IskFile(), iskHistory},
        {m_cfg.logging.characterSP, SpFile(), spHistory},
        {m_cfg.logging.trainingHistory, HistoryFile(), trainingHistory},
    };
    for (const auto &h : histories) {
        if (!h.on)
            continue;
        // The previous copy goes to the same name with "~" before the extension's letters.
        const qsizetype dot = h.file.lastIndexOf(u'.');
        // For a file ending in ".isk" the copy ends in ".~isk": the text up to and including the
        // last dot, then "~", then the letters.
        ReplaceFileIfChanged(h.file, linesBytes(h.lines), h.file.left(dot + 1) + u'~' + h.file.mid(dot + 1));
    }

    // The notes follow the same naming for their copy. The signature script below is replaced
    // without a name for a previous copy.
    ReplaceFileIfChanged(NotesFile(), skillNotes.FileBytes(), m_cfg.NotesDir() + name + QStringLiteral(".skills.~bfs"));
    ReplaceFileIfChanged(signatureFile, linesBytes(signatureScript));
}

void TCharacter::MarkDeleted()
{
    // Set before anything is erased, and kept for the object's lifetime, so that SaveToSettings
    // takes its short path from now on.
    deleted = true;
    TIniUpdate update(m_cfg.settings());
    for (const QString &prefix : {kCharacterSection, kQueueSection, QStringLiteral("skillbooks."), kPrioritySection,
                                  kCorpLinkSection})
        update.ini().EraseSection(prefix + name);
    update.Commit();
    // The sheet names are empty until LoadFromSettings has run, hence the test for empty. The
    // training history and the signature file are not in this list and stay on disk.
    for (const QString &file : {IskFile(), SpFile(), NotesFile(), sheetFile, trainingFile}) {
        if (!file.isEmpty() && QFileInfo::exists(file))
            QFile::remove(file);
    }
}

// Reports its progress through `step`, because an exception leaves no return value: 2 while
// looking for the file, 3 while reading it, 5 while parsing it. A missing file is no error.
void TCharacter::readSheetFile(const QString &path, bool isTraining, int *step)
{
    *step = 2;
    if (!QFileInfo::exists(path))
        return;
    *step = 3;
    const QByteArray text = readWhole(path);
    *step = 5;
    ParseSheetText(text, isTraining);
}

void TCharacter::loadSkills()
{
    // Declared outside the try block so that the handler can put it into the message. The number
    // tells the stages apart: 3 or 5 points to the sheet, 6 to the training file.
    int step = 1;
    try {
        readSheetFile(sheetFile, false, &step);
        step = 6;
        if (QFileInfo::exists(trainingFile))
            ParseSheetText(readWhole(trainingFile), true);
    } catch (const SkwError &e) {
        throw SkwError(QStringLiteral("[loadSkills#%1] %2").arg(step).arg(e.message()));
    }
}

// Unlike loadSkills, this takes a missing training file to mean that nothing is being trained, and
// clears the trained skill and its text. A missing sheet file leaves the skills as they are.
void TCharacter::ReloadSheetFiles()
{
    if (QFileInfo::exists(sheetFile))
        ParseSheetText(readWhole(sheetFile), false);
    if (QFileInfo::exists(trainingFile)) {
        ParseSheetText(readWhole(trainingFile), true);
    } else {
        SetTrainingSkill(QString());
        trainingText.clear();
    }
}

void TCharacter::ParseSheetText(const QByteArray &text, bool isTraining)
{
    // An error answer only clears the valid flag. The skills and the last good text stay, and
    // CacheExpired then reports the character as due again.
    if (IsErrorAnswer(text)) {
        valid = false;
        return;
    }
    // The text, the total and the valid flag are set after the processor returns, so an exception
    // from it skips them. The total is taken from the skills and replaces the number read from the
    // settings.
    TCharSheetProcessor processor(database(), &m_cfg);
    processor.ProcessCharacter(*this, text, isTraining);
    (isTraining ? trainingText : sheetText) = text;
    totalSkillPoints = TotalSkillPoints();
    valid = true;
}

// Shared first step of SetTrainingSkill and TakeTrainingReport. It leaves the history alone,
// because TakeTrainingReport still has levels and an end time to fill in before an entry is
// recorded.
void TCharacter::selectTrainingSkill(const QString &skillName)
{
    // With nothing in training there is nothing to end. A name left over here could make
    // RecordTrainingHistory write an END line for it.
    if (!trainingSkill)
        lastTrainingSkillName.clear();
    if (skillName.isEmpty()) {
        trainingSkill = nullptr;
    } else {
        // A name the character does not have gives null, the same as no training. Otherwise the
        // next level is assumed: a skill at level 3 goes from 3 to 4.
        trainingSkill = skills.FindSkill(skillName);
        if (trainingSkill) {
            trainingSkill->fromLevel = trainingSkill->Level();
            trainingSkill->toLevel = trainingSkill->Level() + 1;
        }
    }
    // Called with null too, so the queue also learns that training has stopped.
    queue.SetTrainingStep(trainingSkill);
}

void TCharacter::SetTrainingSkill(const QString &skillName)
{
    selectTrainingSkill(skillName);
    RecordTrainingHistory();
}

// Takes over a training report in a fixed order: the skill is selected, the reported level
// replaces the assumed one, then the end time is set. The history comes last because it reads the
// target level and trainingEnd.
void TCharacter::TakeTrainingReport(const QString &skillName, int toLevel, const QString &endText)
{
    trainingEndText = endText;
    selectTrainingSkill(skillName);
    if (trainingSkill) {
        // selectTrainingSkill has just derived both levels from the current one; the report takes
        // precedence. A target of 5 gives 4 to 5.
        trainingSkill->toLevel = toLevel;
        trainingSkill->fromLevel = toLevel - 1;
    }
    // The leading :: is needed, since the member of the same name hides the free function. When
    // that returns true, the training step is taken out of the queue again.
    if (::SetTrainingEnd(endText, toLevel, GetAttributes(), LearningLevel(), *this))
        queue.SetTrainingStep(nullptr);
    RecordTrainingHistory();
}

// Adds up to two lines, an END for the previous skill and a START for the current one. The parts
// are separated by '#': stamp, skill, kind, points and, for START, the target level. The last line
// is compared first, so that a repeated report of the same training does not add another START.
void TCharacter::RecordTrainingHistory()
{
    QString lastSkill;
    QString lastKind;
    if (!trainingHistory.isEmpty()) {
        const QStringList parts = trainingHistory.last().split(u'#');
        // value() gives an empty string for a part that is not there, so a short line simply
        // matches no skill.
        lastSkill = parts.value(1);
        lastKind = parts.value(2);
    }
    const QString now = FormatStamp(TDateTime::now());
    const QString training = trainingSkill ? trainingSkill->BaseName() : QString();
    // An END needs a remembered skill that is no longer the one in training, and is skipped when
    // the last line is already the END of that skill.
    if ((!trainingSkill || lastTrainingSkillName != training) && !lastTrainingSkillName.isEmpty()
        && (lastSkill != lastTrainingSkillName || lastKind != u"END"))
        trainingHistory.append(QStringLiteral("%1#%2#END#%3").arg(now, lastTrainingSkillName).arg(lastTrainingPoints));
    // lastSkill and lastKind still describe the line before any END added above. After a change
    // from one skill to another they name the old one, so the START follows. Training the same
    // skill again after its END also gets a new START.
    if (trainingEnd.value() > 0 && trainingSkill && (lastSkill != training || lastKind == u"END"))
        trainingHistory.append(QStringLiteral("%1#%2#START#%3#%4")
                                   .arg(now, training)
                                   .arg(LiveTrainingPoints())
                                   .arg(trainingSkill->toLevel));
}

void TCharacter::SetTrainingEnd(const QString &text, int level)
{
    // Queue and history change only when the free function returns true; otherwise the call leaves
    // both alone.
    if (::SetTrainingEnd(text, level, GetAttributes(), LearningLevel(), *this)) {
        queue.SetTrainingStep(nullptr);
        RecordTrainingHistory();
    }
}

bool TCharacter::CacheExpired() const
{
    // The site refused the last document (perhaps a passing fault): due again, or the character
    // and its account would never be updated again.
    if (!valid)
        return true;
    // -1 means that a cache time is not known. It has to be caught before the sums below, which
    // would take it for a duration.
    if (sheetCacheTime == -1 || trainingCacheTime == -1 || implantCacheTime == -1)
        return true;
    const TDateTime now = TDateTime::now();
    // Cache times are milliseconds counted from lastUpdate: 3600000 means due one hour after it.
    const auto until = [this](qint32 ms) { return lastUpdate + MillisecondsToTime(ms).value(); };
    if (now > until(trainingCacheTime) || now > until(sheetCacheTime))
        return true;
    // Being inside the implant cache time is not enough: without sheet text in memory and a sheet
    // file on disk, the character is due anyway.
    return !(now <= until(implantCacheTime) && !sheetText.isEmpty() && QFileInfo::exists(sheetFile));
}

TSkill *TCharacter::SetSkillPoints(const QString &skillName, qint64 points)
{
    return skills.PutSkill(skillName, points, false);
}

void TCharacter::parseFavorites(const QStringList &lines)
{
    try {
        books.Clear();
        for (const QString &line : lines) {
            const QString key = NameOf(line);
            // Cuts off the running index: "0#gunnery" gives "gunnery". Without a '#', indexOf
            // returns -1, and mid(0) keeps the whole key.
            const QString skillName = key.mid(key.indexOf(u'#') + 1);
            // A null result means there is no entry to carry the notes, so the line is passed
            // over.
            if (TSkill *book = books.PutSkill(skillName, 0, true))
                book->notes = ValueOf(line);
        }
    } catch (const SkwError &e) {
        throw SkwError(QStringLiteral("[parseFavorites] ") + e.message());
    }
}

void TCharacter::PruneBooks()
{
    // Runs backwards, because removing an entry moves the later ones down and a forward loop would
    // skip the next book.
    for (qsizetype i = books.count() - 1; i >= 0; --i) {
        if (skills.FindSkill(books.nameAt(i)))
            books.RemoveAt(i);
    }
}

TSkill *TCharacter::AddBook(const QString &skillName)
{
    return books.PutSkill(skillName, 0, true);
}

QStringList TCorpLink::SendChoices()
{
    return {QStringLiteral("ISK balance"),   QStringLiteral("my current location"), QStringLiteral("skill queue"),
            QStringLiteral("my skills"),     QStringLiteral("skill aggregrate"),    QStringLiteral("attributes"),
            QStringLiteral("total skillpoints"), QStringLiteral("implant information")};
}

QStringList TCorpLink::RetrieveChoices()
{
    return {QStringLiteral("messages"), QStringLiteral("location info")};
}

// Joins each name with its state: "messages" and "location info" with only the first checked give
// "messages=1#location info=0". A `checked` list that is too short counts as unchecked for the
// rest.
QString TCorpLink::ChoiceText(const QStringList &names, const QList<bool> &checked)
{
    QStringList entries;
    for (qsizetype i = 0; i < names.size(); ++i)
        entries << names.at(i) + (checked.value(i) ? QStringLiteral("=1") : QStringLiteral("=0"));
    return entries.join(u'#');
}

QString TCorpLink::SharedKey() const
{
    if (key == QLatin1String(kPlaceholderKey))
        return QString();
    return TSecure().Decipher(key);
}

bool TCharacter::MeetsRequirements(const QStringList &requirements, bool *anyMet) const
{
    // An empty list is met as a whole, while `anyMet` is false for it.
    bool all = true;
    bool any = false;
    for (const QString &entry : requirements) {
        int level = 99;
        // An entry whose level cannot be read asks for level 99, far above the game's highest
        // level of 5, so it does not pass by accident. The value is set again here in case the
        // failed read changed it.
        if (!ReadInteger(ValueOf(entry).trimmed(), &level))
            level = 99;
        const bool met = skills.HasSkillAtLevel(NameOf(entry), level);
        all = all && met;
        any = any || met;
    }
    if (anyMet)
        *anyMet = any;
    return all;
}

QString TCharacter::SkillPriority(const QString &skillName) const
{
    for (const QString &line : skillPriorities) {
        if (NameOf(line).compare(skillName, Qt::CaseInsensitive) == 0)
            return ValueOf(line);
    }
    return QString();
}

// The first entry that matches without regard to case is replaced in place and takes the new
// spelling, so the order of the list is kept. SkillPriority reads the same first match.
void TCharacter::SetSkillPriority(const QString &skillName, const QString &priority)
{
    for (QString &line : skillPriorities) {
        if (NameOf(line).compare(skillName, Qt::CaseInsensitive) == 0) {
            line = skillName + u'=' + priority;
            return;
        }
    }
    skillPriorities.append(skillName + u'=' + priority);
}

// The queue is tidied after the reload, so that it works with the skills and the training state
// just read.
void TCharacter::RefreshCharacterInfo()
{
    ReloadSheetFiles();
    queue.TidyQueue();
}

void TCharacter::startTrainingFromQueue(const QString &skillName)
{
    StartManualTraining(skillName);
    RefreshCharacterInfo();
}

void TCharacter::clearTrainingFromQueue()
{
    // Must come before the refresh: once the training file is gone, ReloadSheetFiles takes its
    // absence as the end of training.
    DeleteTrainingFile();
    RefreshCharacterInfo();
}

bool TCharacter::DebugParseXML()
{
    if (QFileInfo::exists(sheetFile)) {
        ParseSheetText(readWhole(sheetFile), false);
    } else if (!sheetText.isEmpty()) {
        // Passes a copy, because the parameter is a reference and ParseSheetText assigns to
        // sheetText itself.
        ParseSheetText(QByteArray(sheetText), false);
    } else {
        ShowUserMessage(QStringLiteral("XML data not present"));
        return false;
    }
    // Follows the same rule as ReloadSheetFiles: no training file means no skill in training.
    if (QFileInfo::exists(trainingFile)) {
        ParseSheetText(readWhole(trainingFile), true);
    } else {
        SetTrainingSkill(QString());
        trainingText.clear();
    }
    return true;
}

QStringList TCharacter::ImplantChoiceTexts()
{
    return {QStringLiteral("none"),         QStringLiteral("Limited +1"), QStringLiteral("Limited (beta) +2 "),
            QStringLiteral("Basic +3"),     QStringLiteral("Standard +4"), QStringLiteral("Improved +5"),
            QStringLiteral("Advanced +6"),  QStringLiteral("Elite +7")};
}

// The implant bonus serves as the index, so 3 gives "Basic +3"; a value outside the list shows as
// "none".
QString TCharacter::ImplantChoiceText(int value)
{
    const QStringList texts = ImplantChoiceTexts();
    return value >= 0 && value < texts.size() ? texts[value] : texts.first();
}

TDateTime TCharacter::ImplantNextUpdate() const
{
    return lastUpdate + MillisecondsToTime(implantCacheTime).value();
}

// Confirmed choices get an expiration at the next implant update. If that moment has already
// passed, the keep marker is stored, since a past date would expire at once. Unconfirmed choices
// change the implants and leave the expiration as it was.
void TCharacter::ApplyImplantChoices(const TAttributes &chosen, bool confirmed)
{
    if (confirmed) {
        const TDateTime next = ImplantNextUpdate();
        manualImplantExpiration = next < TDateTime::now() ? TDateTime(kKeepManualImplants) : next;
    }
    implants = chosen;
}

const QList<TCloneGrade> &TCharacter::CloneGrades()
{
    // Ordered from the highest grade to the lowest; CloneRow and SelectClone use the position as
    // the row. The skill points are text with dots between the thousands, and both methods parse
    // them, so they must contain only digits and dots.
    static const QList<TCloneGrade> grades = {
        {QStringLiteral("Uber Clone Grade Omega"), QStringLiteral("25.600.000"), QStringLiteral("11.377.664")},
        {QStringLiteral("Elite Clone Grade A++++"), QStringLiteral("19.200.000"), QStringLiteral("4.189.184")},
        {QStringLiteral("Grade A+++ Clone"), QStringLiteral("12.800.000"), QStringLiteral("2.097.152")},
        {QStringLiteral("Grade A++ Clone"), QStringLiteral("6.400.000"), QStringLiteral("1.048.578")},
        {QStringLiteral("Grade A+ Clone"), QStringLiteral("4.800.000"), QStringLiteral("524.288")},
        {QStringLiteral("Grade A Clone"), QStringLiteral("3.200.000"), QStringLiteral("262.144")},
        {QStringLiteral("Grade A- Clone"), QStringLiteral("1.600.000"), QStringLiteral("131.072")},
        {QStringLiteral("Grade B+ Clone"), QStringLiteral("1.200.000"), QStringLiteral("65.636")},
        {QStringLiteral("Grade B Clone"), QStringLiteral("840.000"), QStringLiteral("32.768")},
        {QStringLiteral("Grade B- Clone"), QStringLiteral("420.000"), QStringLiteral("16.384")},
        {QStringLiteral("Grade C+ Clone"), QStringLiteral("360.000"), QStringLiteral("8192")},
        {QStringLiteral("Grade C Clone"), QStringLiteral("240.000"), QStringLiteral("4096")},
        {QStringLiteral("Grade C- Clone"), QStringLiteral("120.000"), QStringLiteral("2048")},
        {QStringLiteral("Grade D+ Clone"), QStringLiteral("90.000"), QStringLiteral("1024")},
        {QStringLiteral("Grade D Clone"), QStringLiteral("60.000"), QStringLiteral("512")},
        {QStringLiteral("Basic Clone"), QStringLiteral("30.000"), QString()},
    };
    return grades;
}

int TCharacter::CloneRow() const
{
    const QList<TCloneGrade> &grades = CloneGrades();
    for (qsizetype i = 0; i < grades.size(); ++i) {
        // Works on a copy, because remove() changes the string: "25.600.000" becomes 25600000. A
        // clone value that matches no grade, such as the default 0, gives -1.
        if (QString(grades[i].skillpoints).remove(u'.').toInt() == clone)
            return int(i);
    }
    return -1;
}

void TCharacter::SelectClone(int row)
{
    const QList<TCloneGrade> &grades = CloneGrades();
    // A row outside the table, such as the -1 that CloneRow may return, leaves the clone
    // unchanged.
    if (row >= 0 && row < grades.size())
        clone = QString(grades[row].skillpoints).remove(u'.').toInt();
}

// Returns the balance of the last entry at or before the moment, or -1 when the history starts
// later. With entries of 500 at 10:00 and 700 at 12:00, asking for 11:00 gives 500. The loop stops
// at the first later stamp, so the history must be in order of time.
qint64 TCharacter::IskAt(TDateTime moment) const
{
    const QString stamp = FormatStamp(moment);
    qint64 result = -1;
    for (const QString &line : iskHistory) {
        // Equal-length stamps compare as numbers do.
        if (NameOf(line) > stamp)
            break;
        result = ValueOf(line).toLongLong();
    }
    return result;
}

QStringList TCharacter::DefaultSignatureScript()
{
    // Used by the constructor, and by LoadFromSettings when no script file is found; saveSideFiles
    // then writes it out like an edited script.
    return {QStringLiteral("# Skillwright signature script file"),
            QStringLiteral("textAlign=left"),
            QStringLiteral("minWidth=0"),
            QStringLiteral("interval=2000"),
            QStringLiteral("font=EVE"),
            QStringLiteral("font.color=0"),
            QStringLiteral("font.bold=0"),
            QStringLiteral("font.italic=0"),
            QStringLiteral("font.underline=0"),
            QStringLiteral("font.strikeout=0"),
            QStringLiteral("font.size=8"),
            QStringLiteral("font.transparent=1"),
            QStringLiteral("font.BGcolor=16777215"),
            QStringLiteral("useBackground=0"),
            QStringLiteral("backgroundIMG="),
            QStringLiteral("XPos=0"),
            QStringLiteral("YPos=0"),
            QStringLiteral("scriptLine=1#You currently have %COUNT% skills and %SP% skillpoints")};
}

QString FormatIskTotal(qint64 total)
{
    // "###,###,###,###,###": groups of three, nothing for 0.
    if (total == 0)
        return QString();
    // Unsigned negation also covers the lowest qint64, whose magnitude does not fit the signed
    // type.
    const quint64 magnitude = total < 0 ? 0 - quint64(total) : quint64(total);
    QString digits = QString::number(magnitude);
    // Inserts from the right, so earlier positions stay valid, and the sign is added afterwards so
    // that it does not count as a digit: -1500 gives "-1,500".
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u',');
    return total < 0 ? u'-' + digits : digits;
}
