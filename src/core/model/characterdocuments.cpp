// The documents of TCharacter: XML fragments and whole documents for the character export, the
// export renderings, the corporation upload and the in-game browser, and the snapshot archive.

#include "character.h"

#include "model/baseskill.h"
#include "retrieval/accounts.h"
#include "util/errors.h"
#include "util/stamps.h"
#include "util/versioninfo.h"
#include "util/xmltext.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace {

QString indent(int blanks, const QString &text)
{
    return QString(blanks, u' ') + text;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1String("\r\n"));
}

QString element(const char *tag, const QString &value)
{
    const QString name = QString::fromLatin1(tag);
    return u'<' + name + u'>' + XmlEscaped(value) + QLatin1String("</") + name + u'>';
}

QString element(const char *tag, qint64 value)
{
    const QString name = QString::fromLatin1(tag);
    return u'<' + name + u'>' + QString::number(value) + QLatin1String("</") + name + u'>';
}

// The local offset from GMT in hours, "0.#".
QString timeZoneText()
{
    QString text = QLocale::c().toString(GmtOffsetSeconds() / 3600.0, 'f', 1);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text == u"-0" ? QStringLiteral("0") : text;
}

QString documentAround(const QStringList &body, const QString &comment)
{
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>"), QStringLiteral("<character>"),
                      QStringLiteral("  <control>SW2004</control>")};
    lines += body;
    lines << QStringLiteral("</character>")
          << QStringLiteral("<!-- %1 -->").arg(comment);
    return JoinLines(lines);
}

void appendFragment(QStringList &body, const QString &fragment)
{
    body += fragment.split(QLatin1String("\r\n"));
    body << QString() << QString() << QString();
}

struct ArchiveFree {
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

la_ssize_t writeToSaveFile(archive *, void *target, const void *buffer, size_t length)
{
    return static_cast<la_ssize_t>(
        static_cast<QSaveFile *>(target)->write(static_cast<const char *>(buffer), static_cast<qint64>(length)));
}

} // namespace

QString TCharacter::FileSafeName() const
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    }
    if (safe.startsWith(u'.'))
        safe[0] = u'_';
    return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString TCharacter::PropertiesXML(bool isPublic) const
{
    QStringList lines{indent(2, QStringLiteral("<characterProperties>"))};
    const auto add = [&lines](const QString &text) { lines << indent(4, text); };
    add(element("name", name));
    add(element("ID", characterID));
    add(element("race", race));
    add(element("bloodline", bloodline));
    add(element("corporation", corporation));
    add(element("gender", gender));
    if (!isPublic) {
        add(element("account", account ? account->userName : QString()));
        add(element("XMLfile", QFileInfo(sheetFile).fileName()));
        add(element("XMLtrainFile", QFileInfo(trainingFile).fileName()));
        add(element("clone", clone));
        add(element("lastUpdate", FormatStamp(lastUpdate)));
        add(element("standing", standing));
        add(element("equipment", equipment));
        add(element("yieldConstant", yieldConstant));
        add(element("visible", visible ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    if (!isPublic || corpLink.include.contains(QLatin1String("ISK balance=1")))
        add(element("ISK", isk));
    if (!isPublic || corpLink.include.contains(QLatin1String("total skillpoints=1"))) {
        add(element("skillPoints", totalSkillPoints));
        add(element("skillPointsLive", TotalSkillPoints()));
    }
    if (isPublic) {
        const qsizetype position = account ? account->owner().IndexOf(account) : 0;
        add(element("UID", position * 8 + 512));
        add(element("timeZone", timeZoneText()));
        add(element("emailAddress", corpLink.email));
    }
    lines << indent(2, QStringLiteral("</characterProperties>"));
    return joined(lines);
}

QString TCharacter::QueueXML() const
{
    QStringList lines{QStringLiteral("<characterQueue>")};
    for (qsizetype i = 0; i < queue.count(); ++i) {
        const TQueueItem *step = queue.at(i);
        lines << indent(4, QStringLiteral("<queueItem>")) << indent(6, element("skillName", step->skill->BaseName()))
              << indent(6, element("trainFrom", step->skill->fromLevel))
              << indent(6, element("trainTo", step->skill->toLevel));
        if (step->helper)
            lines << indent(6, QStringLiteral("<helper>yes</helper>"));
        lines << indent(4, QStringLiteral("</queueItem>"));
    }
    lines << QStringLiteral("</characterQueue>");
    return joined(lines);
}

QString TCharacter::BooksXML() const
{
    QStringList lines{QStringLiteral("<characterBooks>")};
    for (qsizetype i = 0; i < books.count(); ++i) {
        lines << indent(4, QStringLiteral("<skillBook>")) << indent(6, element("skillName", books.nameAt(i)))
              << indent(6, element("notes", books.at(i)->notes)) << indent(4, QStringLiteral("</skillBook>"));
    }
    lines << QStringLiteral("</characterBooks>");
    return joined(lines);
}

QString TCharacter::SkillsXML() const
{
    QStringList lines{QStringLiteral("<characterSkills>")};
    for (qsizetype i = 0; i < skills.count(); ++i) {
        const TSkill *skill = skills.at(i);
        lines << indent(4, QStringLiteral("<skill>")) << indent(6, element("skillName", skill->BaseName()))
              << indent(6, element("level", skill->Level())) << indent(6, element("skillPoints", skill->skillPoints));
        if (skill == trainingSkill)
            lines << indent(6, QStringLiteral("<training>yes</training>"))
                  << indent(6, element("trainingDone", trainingEndText));
        lines << indent(4, QStringLiteral("</skill>"));
    }
    lines << QStringLiteral("</characterSkills>");
    return joined(lines);
}

QString TCharacter::AggregateXML() const
{
    struct Group {
        QString name;
        qint64 points = 0;
        int count = 0;
    };
    std::vector<Group> groups;
    QHash<QString, size_t> byKey;
    for (qsizetype i = 0; i < skills.count(); ++i) {
        const TSkill *skill = skills.at(i);
        const QString category = skill->baseSkill ? skill->baseSkill->category : QString();
        const QString key = category.toLower();
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            it = byKey.insert(key, groups.size());
            groups.push_back({category, 0, 0});
        }
        groups[*it].points += skill->skillPoints;
        ++groups[*it].count;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QStringList lines{indent(2, QStringLiteral("<characterSkillsAggregrate>"))};
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        lines << indent(4, QStringLiteral("<category>")) << indent(6, element("catName", g->name))
              << indent(6, element("skillPoints", g->points)) << indent(6, element("skillCount", g->count))
              << indent(4, QStringLiteral("</category>"));
    }
    lines << indent(2, QStringLiteral("</characterSkillsAggregrate>"));
    return joined(lines);
}

QString TCharacter::LocationXML() const
{
    return joined({QStringLiteral("<characterLocation>"), QStringLiteral("<system>unknown</system>"),
                   QStringLiteral("<station>unknown</station>"), QStringLiteral("</characterLocation>")});
}

QString TCharacter::CharacterXML() const
{
    QStringList body;
    appendFragment(body, PropertiesXML(false));
    appendFragment(body, QueueXML());
    appendFragment(body, BooksXML());
    return documentAround(body,
                          QStringLiteral("generated by Skillwright %1").arg(VersionString(QStringLiteral("FileVersion"))));
}

QString TCharacter::CorpCharacterXML() const
{
    QStringList body;
    appendFragment(body, PropertiesXML(true));
    const struct {
        const char *include;
        QString (TCharacter::*fragment)() const;
    } parts[] = {{"my current location=1", &TCharacter::LocationXML},
                 {"skill queue=1", &TCharacter::QueueXML},
                 {"skill aggregrate=1", &TCharacter::AggregateXML},
                 {"my skills=1", &TCharacter::SkillsXML}};
    for (const auto &part : parts) {
        if (corpLink.include.contains(QLatin1String(part.include)))
            appendFragment(body, (this->*part.fragment)());
    }
    // Edited in transit, the file no longer matches its control line.
    return documentAround(body, QStringLiteral("generated by the Skillwright version %1 - do not edit this "
                                               "file: its md5 control key covers every byte")
                                    .arg(VersionString(QStringLiteral("FileVersion"))));
}

QString TCharacter::TrainingLineXML() const
{
    QString line = QStringLiteral("<character>") + element("name", name) + element("ID", characterID);
    if (trainingSkill && trainingSkill->baseSkill) {
        line += QStringLiteral("<training>") + element("skillName", trainingSkill->BaseName()) +
                element("rank", trainingSkill->baseSkill->rank) + element("spStart", trainingSkill->skillPoints) +
                element("done", FormatStamp(trainingEnd)) + QStringLiteral("</training>");
    }
    return line + QStringLiteral("</character>");
}

void TCharacter::WriteSnapshot(const QString &archivePath) const
{
    // The character XML goes in from memory: a temporary file beside the archive could replace a
    // file of the same name there.
    struct Member {
        QString name;
        QByteArray bytes;
        qint64 mtime;
    };
    std::vector<Member> members;
    const qint64 now = TDateTime::now().toLocal().toSecsSinceEpoch();
    members.push_back({FileSafeName() + QStringLiteral(".xml"), Latin1WithReferences(CharacterXML()), now});
    const QString safe = FileSafeName();
    const QList<std::pair<QString, QString>> files{{sheetFile, QFileInfo(sheetFile).fileName()},
                                                   {trainingFile, QFileInfo(trainingFile).fileName()},
                                                   {signatureFile, QFileInfo(signatureFile).fileName()},
                                                   {SpFile(), safe + QStringLiteral(".sp")},
                                                   {IskFile(), safe + QStringLiteral(".isk")},
                                                   {NotesFile(), safe + QStringLiteral(".skills.bfs")}};
    for (const auto &[path, member] : files) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("cannot read %1: %2").arg(path, in.errorString()));
        members.push_back({member, in.readAll(), QFileInfo(path).lastModified().toSecsSinceEpoch()});
    }

    QSaveFile out(archivePath);
    const auto fail = [&archivePath](const QString &reason) {
        throw EFileError(QStringLiteral("cannot write %1: %2").arg(archivePath, reason));
    };
    if (!out.open(QIODevice::WriteOnly))
        fail(out.errorString());
    const std::unique_ptr<archive, ArchiveFree> a(archive_write_new());
    if (archive_write_set_format_ustar(a.get()) != ARCHIVE_OK ||
        archive_write_open(a.get(), &out, nullptr, writeToSaveFile, nullptr) != ARCHIVE_OK)
        fail(QString::fromLocal8Bit(archive_error_string(a.get())));
    for (const Member &m : members) {
        const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), QFile::encodeName(m.name).constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), m.bytes.size());
        archive_entry_set_mtime(entry.get(), m.mtime, 0);
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(a.get(), m.bytes.constData(), size_t(m.bytes.size())) != m.bytes.size())
            fail(QString::fromLocal8Bit(archive_error_string(a.get())));
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        fail(QString::fromLocal8Bit(archive_error_string(a.get())));
    if (!out.commit())
        fail(out.errorString());
}
