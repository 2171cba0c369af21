#pragma once

#include <QString>

// Start with the desktop session: an XDG autostart entry ($XDG_CONFIG_HOME/autostart/skillwright.desktop)
// that starts `executable`. Written only when it differs; removed when `enabled` is off.
// Returns false when the entry could not be written or removed.
bool ApplyAutostart(bool enabled, const QString &executable);
QString AutostartFile();
