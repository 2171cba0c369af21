/*
 * Keeps a list of named text styles and converts it to and from a text file with one `name=fields`
 * line per style, the fields joined by "#". Loading cuts each line at its first "=", has
 * parseStyle fill the fields, and replaces the whole list at the end; saving writes the same field
 * order back. Names match in any letter case, and loading, Put and EnsureBuiltInStyles add one
 * only when no match exists. EnsureBuiltInStyles belongs after LoadFromFile, which would otherwise
 * discard what it added.
 */
#include "storage/textstyles.h"

#include "util/errors.h"
#include "util/files.h"
#include "util/textutil.h"

#include <QFile>

namespace {

// Fallbacks of a field that does not parse.
constexpr int kBackgroundFallback = 16777215; // white
constexpr int kSizeFallback = 8;
constexpr int kColourFallback = 0;

// Red sits in the low byte, so 255 is pure red and FFDDBB below is blue FF, green DD, red BB: a
// light blue.
constexpr int kRed = 255;
constexpr int kHelperBackground = 16768443;    // FFDDBB
constexpr int kHasHelperBackground = 15526655; // ECEAFF

int fieldOr(const QStringList &fields, qsizetype index, int fallback)
{
    int value = 0;
    if (index < fields.size() && ParseIniInteger(fields[index].trimmed(), &value))
        return value;
    return fallback;
}

// Only an exact "1" switches a flag on; unlike the numbers the field is not trimmed, so " 1" means
// off, as does a missing field.
bool flag(const QStringList &fields, qsizetype index)
{
    return index < fields.size() && fields[index] == QStringLiteral("1");
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// `0#10#255#1#0#0#0#A#B` gives size 10, red, bold and font "A#B"; `0#10` alone gives black, no
// flags and an empty font name.
TStyleItem parseStyle(const QString &name, const QString &value)
{
    const QStringList fields = value.split(u'#');
    TStyleItem item;
    item.name = name;
    item.background = fieldOr(fields, 0, kBackgroundFallback);
    item.size = fieldOr(fields, 1, kSizeFallback);
    item.colour = fieldOr(fields, 2, kColourFallback);
    item.bold = flag(fields, 3);
    item.italic = flag(fields, 4);
    item.underline = flag(fields, 5);
    item.strikeout = flag(fields, 6);
    // The rest of the line: a "#" inside a font name stays.
    item.fontName = fields.mid(7).join(u'#');
    return item;
}

// A name or font name carrying a line break or "=" would not read back as one style.
QString oneLine(QString text)
{
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

} // namespace

// The pointer aims into m_items, so a later append, Clear or load can leave it dangling.
const TStyleItem *TTextStyle::Find(const QString &name) const
{
    for (const TStyleItem &item : m_items) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

TStyleItem *TTextStyle::Find(const QString &name)
{
    // as_const selects the const overload; without it this function would call itself forever.
    return const_cast<TStyleItem *>(std::as_const(*this).Find(name));
}

void TTextStyle::Put(const TStyleItem &item)
{
    if (TStyleItem *existing = Find(item.name))
        *existing = item;
    else
        m_items.append(item);
}

void TTextStyle::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    QList<TStyleItem> items;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        // Also skips the empty piece that split leaves after the final line break.
        if (eq <= 0)
            continue;
        const QString name = line.first(eq).trimmed().toString();
        if (name.isEmpty())
            continue;
        const bool seen = std::any_of(items.cbegin(), items.cend(), [&name](const TStyleItem &item) {
            return item.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!seen)
            items.append(parseStyle(name, line.sliced(eq + 1).toString()));
    }
    m_items = items;
}

void TTextStyle::SaveToFile(const QString &path) const
{
    QString text;
    const QChar hash = u'#';
    // Concatenated rather than arg()-formatted: a "%1" inside a name must stay as it is.
    for (const TStyleItem &item : m_items) {
        // The name loses its "=" because loading cuts at the first one: "a=b" is stored as "a b".
        // The font name may keep its own, as it comes after that cut.
        text += oneLine(item.name).replace(u'=', u' ') + u'=' + QString::number(item.background) + hash +
                QString::number(item.size) + hash + QString::number(item.colour) + hash +
                flagText(item.bold) + hash + flagText(item.italic) + hash + flagText(item.underline) + hash +
                flagText(item.strikeout) + hash + oneLine(item.fontName) + u'\n';
    }
    ReplaceFileIfChanged(path, text.toUtf8());
}

void TTextStyle::EnsureBuiltInStyles(const QString &defaultFontName, int defaultFontSize, int windowColour,
                                     int fontColour)
{
    auto base = [&](const char *name) {
        TStyleItem item;
        item.name = QString::fromLatin1(name);
        item.size = defaultFontSize;
        item.colour = fontColour;
        item.fontName = defaultFontName;
        return item;
    };
    TStyleItem normal = base("normal");
    normal.background = windowColour;
    TStyleItem blocked = base("blocked");
    blocked.colour = kRed;
    blocked.bold = true;
    TStyleItem helper = base("helper");
    helper.background = kHelperBackground;
    TStyleItem hasHelper = base("hashelper");
    hasHelper.background = kHasHelperBackground;
    TStyleItem noBook = base("nobook");
    noBook.strikeout = true;

    // A style already in the list keeps its own font and colours, even when the defaults passed in
    // differ.
    for (const TStyleItem &item : {normal, blocked, helper, hasHelper, noBook}) {
        if (!Find(item.name))
            m_items.append(item);
    }
}
