#pragma once

#include "storage/inifile.h"

#include <QList>
#include <QString>

// One column of a list window as section `SkillListColumns` or `WalletColumns` stores it: the caption
// is the key, the value "flag#width" ("1" shows the column).
struct TColumnSetting {
    QString caption;
    bool shown = false;
    int width = 0;

    friend bool operator==(const TColumnSetting &, const TColumnSetting &) = default;
};

using TColumnSettings = QList<TColumnSetting>;

// A column currently in a window's list, with the width it has there.
struct TShownColumn {
    QString caption;
    int width = 0;
};

inline const QString kSkillListColumnsSection = QStringLiteral("SkillListColumns");
inline const QString kWalletColumnsSection = QStringLiteral("WalletColumns");

const TColumnSettings &SkillListColumnDefaults();
const TColumnSettings &WalletColumnDefaults();

// The section's columns in file order, then every default column the file lacks. A flag other than
// "1" hides the column; a width that does not parse takes the column's default width (100 for a
// column without default).
TColumnSettings LoadColumns(const TIniFile &ini, const QString &section, const TColumnSettings &defaults);

// Erases the section and writes every stored column: one now in the window's list as "1#" + its
// current width, any other as stored. A column in the list that is not stored is added.
void SaveColumns(TIniFile &ini, const QString &section, const TColumnSettings &stored,
                 const QList<TShownColumn> &current);
