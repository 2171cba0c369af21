/*
 * Fills, searches and exports the catalogue of skill definitions. LoadFromFile chooses between
 * enciphered tab-separated lines, parsed here, and XML, which it leaves to TSkillprocessor. Append
 * stores a skill and notes the first index of its name in a hash that FindSkill reads.
 * Requirements of the line form stay plain text until ResolveRequirements runs after the last
 * line, so a skill may require one that comes later in the file. The sorted category list is
 * derived from the skills and is rebuilt at the end of a load, even a failed one.
 */
#include "baseskillset.h"

#include "storage/secure.h"

#include "skillprocessor.h"
#include "util/datetime.h"
#include "util/errors.h"
#include "util/strings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

// Throws instead of guessing, which makes the number and rank columns mandatory: an empty one ends
// the load.
int strToInt(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int strToIntDef(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// ISO-8859-1 with '?' for anything it cannot hold, one per character.
QByteArray toLatin1Lossy(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one character to the reader, so its second half is skipped and the
        // pair gives a single '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        out.append(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return out;
}

// Runs its callable when the scope ends, whether by a return or by an exception. The callable runs
// in a destructor, so it must not throw.
template <typename F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};
// Lets the lambda's type be deduced from the braces at the place of use.
template <typename F>
OnExit(F) -> OnExit<F>;

} // namespace

TBaseSkillSet::~TBaseSkillSet()
{
    FreeAll();
}

int TBaseSkillSet::LoadFromFile(const QString &path)
{
    // Declared before the first return, so the categories match the skills after a missing file, a
    // failed line or an exception as well.
    OnExit rebuild{[this] { RebuildCategories(); }};
    // The test looks for ".bfs" anywhere in the path and is case-sensitive.
    if (path.contains(u".bfs")) {
        if (!QFileInfo::exists(path))
            return kFileNotFound;
        const QString text = TSecure().ReadFile(path);
        // "\r\n" stands first in the pattern, so a Windows line end is taken as one break and not
        // as two.
        return LoadFromLines(text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))));
    }
    TSkillprocessor processor(*this);
    return processor.LoadFromFile(path);
}

int TBaseSkillSet::LoadFromLines(const QStringList &lines)
{
    OnExit rebuild{[this] { RebuildCategories(); }};
    // Reset first, so lines without a version directive leave -1 and not the number of an earlier
    // load.
    version = -1;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // "#:VERSION=12" sets the version to 12; a missing or unreadable number gives -1. Other
        // "#:" lines are passed over.
        if (line.startsWith(u"#:")) {
            const qsizetype eq = line.indexOf(u'=');
            if (QStringView(line).left(eq < 0 ? line.size() : eq) == u"#:VERSION")
                version = strToIntDef(eq < 0 ? QString() : line.mid(eq + 1), -1);
            continue;
        }
        if (line.isEmpty() || line.front() == u';' || line.front() == u'"')
            continue;
        const int result = AddFromLine(line);
        // Skills from the lines before a failed one stay in the set, but their requirements are
        // not resolved by this call.
        if (result != kLoaded)
            return result;
    }
    return ResolveRequirements();
}

int TBaseSkillSet::AddFromLine(const QString &line)
{
    const QStringList cols = line.split(u'\t');
    // Counts columns from 1 and gives an empty string past the end. Short rows are normal:
    // LoadFromLines trims each line, which also takes off trailing tabs.
    const auto col = [&cols](qsizetype n) { return n <= cols.size() ? cols[n - 1] : QString(); };

    auto skill = std::make_unique<TBaseSkill>();
    skill->name = AsciiLower(col(1));
    skill->number = static_cast<qint16>(strToInt(col(2)));
    skill->description = col(4);
    skill->category = AsciiLower(col(5));
    skill->rank = static_cast<quint16>(strToInt(col(6)));
    skill->primaryAttribute = AttributeFromName(col(7));
    skill->secondaryAttribute = AttributeFromName(col(8));
    // Columns 9/10, 11/12 and 13/14 are pairs of name and level. "Gunnery" and "3" become
    // "gunnery=3", with a null pointer until ResolveRequirements fills it in.
    for (qsizetype n = 9; n <= 13; n += 2) {
        const QString name = col(n);
        if (!name.trimmed().isEmpty())
            skill->requirements.append({AsciiLower(name) + u'=' + col(n + 1).trimmed(), nullptr});
    }
    // The bonus column is read only from a row of exactly 15 columns; "a,b ,c" is evened out to
    // "a, b, c".
    if (cols.size() == 15) {
        QStringList items = cols[14].split(u',');
        for (QString &item : items)
            item = item.trimmed();
        skill->bonusText = items.join(u", ");
    }
    // Tested before Append, which would accept the duplicate. The new skill is dropped with its
    // unique_ptr.
    if (FindSkill(skill->name))
        return kDuplicateSkill;
    Append(std::move(skill));
    return kLoaded;
}

// Looks up the part of each requirement before '=' over the whole set, skills of earlier loads
// included. It stops at the first name not found and keeps that entry's full text for
// integrityError, so requirements after it are not visited.
int TBaseSkillSet::ResolveRequirements()
{
    m_integrityError.clear();
    for (const auto &skill : m_skills) {
        for (TSkillRequirement &req : skill->requirements) {
            const qsizetype eq = req.text.indexOf(u'=');
            req.skill = FindSkill(eq < 0 ? req.text : req.text.left(eq));
            if (!req.skill) {
                m_integrityError = u"skillTree integrity error: " + req.text;
                return kUnresolvedRequirement;
            }
        }
    }
    return kLoaded;
}

TBaseSkill *TBaseSkillSet::FindSkill(const QString &name) const
{
    // The hash holds positions in m_skills, not pointers, so it is valid only as long as the
    // skills keep their order.
    const auto it = m_firstByName.constFind(AsciiLower(name));
    return it == m_firstByName.cend() ? nullptr : at(*it);
}

TBaseSkill *TBaseSkillSet::FindSkillCleaned(const QString &name) const
{
    // Linear: only names the plain lookup missed come here.
    const QString key = AsciiLower(BlankOutSymbols(name)).trimmed();
    for (const auto &skill : m_skills) {
        if (AsciiLower(BlankOutSymbols(skill->name)).trimmed() == key)
            return skill.get();
    }
    return nullptr;
}

// The first match wins. Skills from the line form have no type number and keep 0, so a search for
// 0 finds the first of those.
TBaseSkill *TBaseSkillSet::FindSkillByTypeID(qint32 typeID) const
{
    for (const auto &skill : m_skills) {
        if (skill->typeID == typeID)
            return skill.get();
    }
    return nullptr;
}

QString TBaseSkillSet::NameOfTypeID(qint32 typeID) const
{
    const TBaseSkill *skill = FindSkillByTypeID(typeID);
    return skill ? skill->name : QString();
}

QString TBaseSkillSet::CategoryText() const
{
    QStringList seen;
    for (const auto &skill : m_skills) {
        // Of spellings that differ only in case, the first one met is kept.
        if (!seen.contains(skill->category, Qt::CaseInsensitive))
            seen.append(skill->category);
    }
    QString text;
    for (const QString &c : seen)
        text += c + u'\n';
    return text;
}

void TBaseSkillSet::RebuildCategories()
{
    categories.clear();
    for (const auto &skill : m_skills) {
        if (!categories.contains(skill->category, Qt::CaseInsensitive))
            categories.append(skill->category);
    }
    std::sort(categories.begin(), categories.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// Every pointer to a skill of this set dangles afterwards. The categories keep their old content
// until RebuildCategories runs.
void TBaseSkillSet::FreeAll()
{
    m_firstByName.clear();
    while (!m_skills.empty())
        m_skills.pop_back();
}

void TBaseSkillSet::ReplaceWith(TBaseSkillSet &other)
{
    // Without this test FreeAll would destroy the very skills that are to be moved.
    if (&other == this)
        return;
    FreeAll();
    // Only the unique_ptrs move and the skills keep their addresses, so the requirement pointers
    // between them stay valid. The index hash fits because the order moves along with it.
    m_skills = std::move(other.m_skills);
    m_firstByName = std::move(other.m_firstByName);
    version = other.version;
    // A moved-from container is only promised to be valid, not empty, so it is cleared outright.
    other.m_skills.clear();
    other.m_firstByName.clear();
    other.categories.clear();
    RebuildCategories();
}

TBaseSkill *TBaseSkillSet::Append(std::unique_ptr<TBaseSkill> skill)
{
    // The index is noted before push_back, while count() is still the position the new skill will
    // get. A name already known keeps its first index, which is why FindSkill returns the earliest
    // duplicate.
    const QString key = AsciiLower(skill->name);
    if (!m_firstByName.contains(key))
        m_firstByName.insert(key, count());
    m_skills.push_back(std::move(skill));
    return m_skills.back().get();
}

void TBaseSkillSet::ExportXML(const QString &path) const
{
    QString text;
    text.reserve(512 * count() + 256);
    // Appends all parts by a fold expression and ends the line with CRLF.
    const auto line = [&text](const auto &...parts) {
        ((text += parts), ...);
        text += u"\r\n";
    };
    line(u"<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>");
    line(u"<baseSkillSet>");
    line(u"  <version>", QString::number(version), u"</version>");
    line(u"  <date>", TDateTime::now().format(QStringLiteral("yyyymmddhhnnss")), u"</date>");
    line(u"  <count>", QString::number(count()), u"</count>");
    for (const auto &s : m_skills) {
        line(u"  <skill>");
        line(u"    <skillName>", s->name, u"</skillName>");
        line(u"    <cat>", s->category, u"</cat>");
        line(u"    <rank>", QString::number(s->rank), u"</rank>");
        line(u"    <primary>", AttributeName(s->primaryAttribute), u"</primary>");
        line(u"    <secondary>", AttributeName(s->secondaryAttribute), u"</secondary>");
        line(u"    <desc>", s->description, u"</desc>");
        if (!s->requirements.isEmpty()) {
            line(u"    <requirements>");
            for (const TSkillRequirement &req : s->requirements)
                line(u"      <required>", req.text, u"</required>");
            line(u"    </requirements>");
        }
        if (!s->bonusText.isEmpty())
            line(u"    <bonus>", s->bonusText, u"</bonus>");
        line(u"  </skill>");
    }
    line(u"</baseSkillSet>");
    line(u"<!-- exported by Skillwright " SKW_VERSION " -->");

    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed export
    // leaves the old file as it was. A failed write also makes commit fail, so one test covers
    // both.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // The bytes must match the iso-8859-1 encoding declared in the first line of the text.
    file.write(toLatin1Lossy(text));
    if (!file.commit())
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}
