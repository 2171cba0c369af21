#pragma once

#include <QList>
#include <QString>

// One named text style for list entries. Colours are 24-bit values with red in the low byte. Data only:
// the windows turn it into a font and a brush.
struct TStyleItem {
    QString name;
    int background = 0; // 0: no background of its own, the list's colour stays
    int size = 8;       // points
    int colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QString fontName;
};

// The styles of styles.dat, in file order.
class TTextStyle {
public:
    const QList<TStyleItem> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    // Names compare in lower case; nullptr when there is no such style.
    const TStyleItem *Find(const QString &name) const;
    TStyleItem *Find(const QString &name);
    // Replaces the style of the same name, else appends.
    void Put(const TStyleItem &item);
    void Clear() { m_items.clear(); }

    // Replaces the list with the file's styles; a missing or unreadable file leaves the list as it is.
    // Malformed fields take their fallbacks, lines without a name are skipped, a repeated name keeps
    // its first line.
    void LoadFromFile(const QString &path);
    // One line per style, in list order; throws EFileError naming the file when the system refuses.
    void SaveToFile(const QString &path) const;

    // Adds whichever of "normal", "blocked", "helper", "hashelper" and "nobook" is missing, built on
    // the main window's font; "normal" takes the window colour as its background.
    void EnsureBuiltInStyles(const QString &defaultFontName, int defaultFontSize, int windowColour,
                             int fontColour = 0);

private:
    QList<TStyleItem> m_items;
};
