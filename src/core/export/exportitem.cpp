/*
 * Turns an export job into its stored key=value text and back, supplies the editor's texts for the
 * contents, and works out when a job is due. asString and loadFromString have to agree on the keys
 * and keywords, and on the folder key, whose meaning depends on the location. nextRunTime only
 * computes from the schedule fields and the clock; storing the result in nextRun is left to the
 * caller.
 */
#include "export/exportitem.h"

#include "util/strings.h"

#include <QDate>
#include <QHash>

namespace {

struct ContentTexts {
    const char *label;
    const char *prefix;
    bool hasFormat;
};
// Indexed by content number, so the rows follow the constants. The empty row at 10 belongs to
// kNone and also serves numbers outside the table.
constexpr ContentTexts kContents[ExportContent::kCount] = {
    {"EVE insider XML", "EVEinsider", true},
    {"skillqueue", "skillQueue", true},
    {"skills by category", "catSkills", true},
    {"skills by training time", "intervalSkills", true},
    {"skills by training time + finish", "intervalSkills2", true},
    {"skillpoint graph image", "SPgraph", false},
    {"skill levels per category", "levelCount", true},
    {"ISK graph image", "ISKgraph", false},
    {"SP growth graph image", "SPgrowth", false},
    {"signature image", "", false},
    {"", "", true},
    {"character snapshot", "", false},
    {"Queue (.qf) file", "", false},
    {"j-skwrit export", "", false},
};

// Numbers such as -1 or 14 get the row of kNone: empty texts, but with a format.
const ContentTexts &content(int c) {
    return kContents[c >= 0 && c < ExportContent::kCount ? c : ExportContent::kNone];
}

} // namespace

namespace ExportContent {
QString Label(int c) {
    return QLatin1String(content(c).label);
}
QString Prefix(int c) {
    return QLatin1String(content(c).prefix);
}
bool HasFormat(int c) {
    return content(c).hasFormat;
}
// Position and content number differ here: position 4 holds content 5, content 4 comes after 9,
// and kNone is left out.
QList<int> EditorOrder() {
    return {0, 1, 2, 3, 5, 6, 7, 8, 9, 4, 11, 12, 13};
}
} // namespace ExportContent

QString LocationKeyword(TExportLocation location) {
    switch (location) {
    case TExportLocation::Ftp:
        return QStringLiteral("ftp");
    case TExportLocation::Email:
        return QStringLiteral("email");
    case TExportLocation::Local:
        break;
    }
    return QStringLiteral("local");
}

QString FormatKeyword(TExportFormat format) {
    switch (format) {
    case TExportFormat::Text:
        return QStringLiteral("text");
    case TExportFormat::Xml:
        return QStringLiteral("xml");
    case TExportFormat::Html:
        return QStringLiteral("html");
    case TExportFormat::None:
        break;
    }
    return QStringLiteral("none");
}

bool TExportItem::IsKnownFrequency(int minutes) {
    switch (minutes) {
    case 0:
    case 5:
    case 15:
    case 30:
    case 60:
    case 120:
    case 240:
    case 480:
    case 1440:
    case 10080:
        return true;
    default:
        return false;
    }
}

QString TExportItem::asString() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList lines{
        QStringLiteral("name=") + name,
        QStringLiteral("active=") + flag(active),
        QStringLiteral("location=") + LocationKeyword(location),
        QStringLiteral("content=") + ExportContent::Keyword(content),
        QStringLiteral("format=") + FormatKeyword(format),
        QStringLiteral("minutes=%1").arg(minutes),
        QStringLiteral("weekday=%1").arg(weekday),
        QStringLiteral("time=%1").arg(time),
    };
    // Only the fields of the chosen location are written, so settings entered for another location
    // do not survive saving and loading.
    switch (location) {
    case TExportLocation::Local:
        lines << QStringLiteral("folder=") + localFolder;
        break;
    case TExportLocation::Email:
        lines << QStringLiteral("emailaddress=") + emailAddress;
        break;
    case TExportLocation::Ftp:
        lines << QStringLiteral("host=") + host << QStringLiteral("port=%1").arg(port)
              << QStringLiteral("passive=") + flag(passive) << QStringLiteral("user=") + user
              << QStringLiteral("pass=") + pass << QStringLiteral("folder=") + remoteFolder;
        break;
    }
    lines << QStringLiteral("timestamp=") + flag(timestamp)
          << QStringLiteral("mergefiles=") + flag(mergeFiles) << QStringLiteral("proxy=") + flag(proxy)
          << QStringLiteral("characters=") + characters;
    // The last line is ended too, so that a record mark can follow directly when jobs are joined
    // into one text.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TExportItem::loadFromString(const QString &text) {
    QHash<QString, QString> values;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        // Splits at the first equals sign, so "user=a=b" gives the value "a=b". Lines without a
        // key are ignored.
        const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
        // The first of a repeated key counts, as a name lookup in the lines finds it.
        if (eq > 0 && !values.contains(trimmed.left(eq)))
            values.insert(trimmed.left(eq), trimmed.mid(eq + 1));
    }
    const auto value = [&values](const char *key) { return values.value(QLatin1String(key)); };
    // The fallback covers a missing key as well as text that is no integer.
    const auto number = [&value](const char *key, int otherwise) {
        int n = 0;
        return ReadInteger(value(key), &n) ? n : otherwise;
    };
    name = value("name");
    active = value("active") == QLatin1String("1");
    // An unrecognised word leaves the location as it was, which is Local for a fresh job.
    const QString where = value("location");
    if (where == QLatin1String("local"))
        location = TExportLocation::Local;
    else if (where == QLatin1String("email"))
        location = TExportLocation::Email;
    else if (where == QLatin1String("ftp"))
        location = TExportLocation::Ftp;
    content = ExportContent::FromKeyword(value("content"));
    const QString form = value("format");
    format = form == QLatin1String("text")   ? TExportFormat::Text
             : form == QLatin1String("xml")  ? TExportFormat::Xml
             : form == QLatin1String("html") ? TExportFormat::Html
                                             : TExportFormat::None;
    minutes = number("minutes", -1);
    weekday = number("weekday", -1);
    time = number("time", -1);
    // The location must be read before this point: the same "folder" key fills localFolder for a
    // local job and remoteFolder for the others.
    if (location == TExportLocation::Local) {
        localFolder = value("folder");
    } else {
        host = value("host");
        port = number("port", 21);
        passive = value("passive") == QLatin1String("1");
        user = value("user");
        pass = value("pass");
        remoteFolder = value("folder");
        emailAddress = value("emailaddress");
    }
    timestamp = value("timestamp") == QLatin1String("1");
    mergeFiles = value("mergefiles") == QLatin1String("1");
    proxy = value("proxy") == QLatin1String("1");
    characters = value("characters");
}

void TExportItem::assign(const TExportItem &other) {
    // The whole object is copied and the run state put back, so a new stored field needs no line
    // here, but a new run-time field does.
    const QString keepFile = lastFile;
    const TDateTime keepRun = nextRun;
    *this = other;
    lastFile = keepFile;
    nextRun = keepRun;
}

TDateTime TExportItem::nextRunTime() const {
    const QDateTime now = Clock::instance().now();
    if (minutes <= 0 || !IsKnownFrequency(minutes))
        return TDateTime();
    // Short intervals count from now, not from the previous due time.
    if (minutes < 1440)
        return TDateTime::fromLocal(now.addSecs(qint64(minutes) * 60));
    const QDate today = now.date();
    // The clock reading of that day, so a daily job keeps its time across daylight-saving changes.
    const auto at = [this](QDate day) {
        // No time chosen counts as midnight. A value past one day carries over: 1500 gives the
        // next day at 01:00.
        const int minutesOfDay = time < 0 ? 0 : time;
        return TDateTime::fromLocal(
            QDateTime(day.addDays(minutesOfDay / 1440), QTime(0, 0).addSecs((minutesOfDay % 1440) * 60)));
    };
    const TDateTime nowT = TDateTime::fromLocal(now);
    if (minutes == 1440) {
        const TDateTime todayAt = at(today);
        // A time equal to now counts as passed and moves to tomorrow.
        return todayAt.value() > nowT.value() ? todayAt : at(today.addDays(1));
    }
    const int d = today.dayOfWeek();
    // Qt counts Monday as 1, weekday counts it as 0. On a Friday (5) with weekday 1, ahead is 1 +
    // 1 - 5 = -3, plus 7 is 4 days, a Tuesday.
    if (d - 1 != weekday) {
        int ahead = weekday + 1 - d;
        if (ahead < 0)
            ahead += 7;
        return at(today.addDays(ahead));
    }
    const TDateTime todayAt = at(today);
    return todayAt.value() > nowT.value() ? todayAt : at(today.addDays(7));
}
