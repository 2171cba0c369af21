#pragma once

#include <QList>
#include <QString>

class TCFG;
class TCharacter;

// How a row of the "Character Information" list is drawn.
enum class TPropertyStyle {
    Normal,
    CloneMissing, // orange text
    CloneTooSmall, // red text
    Warning,      // bold red text on a pale background
};

struct TPropertyRow {
    QString property;
    QString value;
    QString information;
    TPropertyStyle style = TPropertyStyle::Normal;
};

// The rows of the character property view ("Property", "Value", "Information"), identified by their
// property text. The window shows them; the `character show` command prints them.
class TCharacterProperties {
public:
    // An existing row gets the value, and the information too when the value changed; otherwise the row
    // is appended.
    void SetRow(const QString &property, const QString &value, const QString &information = QString());
    const QList<TPropertyRow> &rows() const { return m_rows; }
    const TPropertyRow *Find(const QString &property) const;
    void Clear() { m_rows.clear(); }

    // Every row for the character, in order; the two training rows stay "-" until Tick.
    void Fill(const TCharacter &c, const TCFG &cfg);
    // The live training rows; what the arithmetic raises escapes to the caller.
    void Tick(const TCharacter &c);

    // One line per row: property, value and information, tab-separated.
    QString Text() const;

private:
    QList<TPropertyRow> m_rows;
};

// "###,###,###,##0.##": groups of three, at least one digit, up to two decimals.
QString FormatGroupedNumber(double value);

inline constexpr int kCloneMissingColour = 1599207; // hexadecimal 1866E7
inline constexpr int kWarningBackground = 15138559; // hexadecimal E6FEFF
