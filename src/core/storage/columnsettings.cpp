/*
 * Moves the column layout of a list window between an ini section and memory, with built-in tables
 * as the fallback. LoadColumns merges the section with the defaults, so a window gets a full set
 * even from an empty file; SaveColumns rewrites the section from that set and the columns now on
 * screen. Captions identify columns throughout and are compared without case.
 */
#include "storage/columnsettings.h"

namespace {

// For a caption that is in the file but not in the defaults, when its width cannot be read.
constexpr int kWidthFallback = 100;

struct ColumnDefault {
    const char *caption;
    bool shown;
    int width;
};

constexpr ColumnDefault kSkillListDefaults[] = {
    {"skill name", true, 150},   {"level", true, 50},         {"skillpoints", true, 80},
    {"train to +1", true, 100},  {"train to +2", true, 100},  {"category", false, 100},
    {"rank", false, 50},         {"priority", false, 50},     {"train to +3", false, 100},
    {"train to +4", false, 100}, {"train to +5", false, 100}, {"notes", false, 200},
    {"% done", false, 50},       {"SP/hour", false, 50},      {"pri attr.", false, 50},
    {"sec attr.", false, 50},    {"finished +1", false, 100}, {"finished +2", false, 100},
    {"finished +3", false, 100}, {"finished +4", false, 100}, {"finished +5", false, 100},
};

constexpr ColumnDefault kWalletDefaults[] = {
    {"transaction", true, 150},
    {"amount", true, 50},
    {"date", true, 80},
    {"party", true, 100},
};

template <std::size_t N> TColumnSettings toSettings(const ColumnDefault (&table)[N])
{
    TColumnSettings columns;
    for (const ColumnDefault &c : table)
        columns.append({QString::fromUtf8(c.caption), c.shown, c.width});
    return columns;
}

// Serves both TColumnSetting and TShownColumn lists, since it needs only a caption. A miss is the
// end() of the list passed in, so compare with that same list.
template <typename List> auto findColumn(List &columns, const QString &caption)
{
    return std::find_if(columns.begin(), columns.end(), [&caption](const auto &column) {
        return column.caption.compare(caption, Qt::CaseInsensitive) == 0;
    });
}

QString valueText(bool shown, int width)
{
    return (shown ? QStringLiteral("1#") : QStringLiteral("0#")) + QString::number(width);
}

} // namespace

// Built on the first call and kept for the whole run, so callers may hold the reference.
const TColumnSettings &SkillListColumnDefaults()
{
    static const TColumnSettings columns = toSettings(kSkillListDefaults);
    return columns;
}

const TColumnSettings &WalletColumnDefaults()
{
    static const TColumnSettings columns = toSettings(kWalletDefaults);
    return columns;
}

TColumnSettings LoadColumns(const TIniFile &ini, const QString &section, const TColumnSettings &defaults)
{
    TColumnSettings columns;
    for (const QString &line : ini.ReadSectionValues(section)) {
        const qsizetype eq = line.indexOf(u'=');
        TColumnSetting column;
        column.caption = line.left(eq);
        const auto known = findColumn(defaults, column.caption);
        const QString value = line.mid(eq + 1);
        // Without a '#' the whole value is the flag: "level=1" shows the column and, as ok stays
        // false, takes the default width of 50.
        const qsizetype hash = value.indexOf(u'#');
        column.shown = value.left(hash) == QStringLiteral("1");
        bool ok = false;
        column.width = hash < 0 ? 0 : value.mid(hash + 1).trimmed().toInt(&ok);
        // Tests ok rather than the width, because a written 0 parses and is kept. "level=0#abc"
        // becomes hidden with width 50.
        if (!ok)
            column.width = known != defaults.end() ? known->width : kWidthFallback;
        columns.append(column);
    }
    // Columns missing from the file keep their default flag and width and go to the end, leaving
    // the file's own order untouched.
    for (const TColumnSetting &column : defaults) {
        if (findColumn(columns, column.caption) == columns.end())
            columns.append(column);
    }
    return columns;
}

void SaveColumns(TIniFile &ini, const QString &section, const TColumnSettings &stored,
                 const QList<TShownColumn> &current)
{
    // Whatever is in neither list is gone after this, so stored has to carry the hidden columns
    // too.
    ini.EraseSection(section);
    for (const TColumnSetting &column : stored) {
        const auto shown = findColumn(current, column.caption);
        ini.WriteString(section, column.caption,
                        shown != current.end() ? valueText(true, shown->width)
                                               : valueText(column.shown, column.width));
    }
    for (const TShownColumn &column : current) {
        if (findColumn(stored, column.caption) == stored.end())
            ini.WriteString(section, column.caption, valueText(true, column.width));
    }
}
