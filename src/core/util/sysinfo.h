#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Texts describing the running system for diagnostic reports.

// Four lines separated by "\n": product name, edition, service level, "(Build <kernel release>)".
QString OsVersionText();

// The value of `key` in an os-release text (quotes and backslash escapes removed); empty when absent.
QString OsReleaseField(const QByteArray &osRelease, const QString &key);

// Core has no widgets: the GUI installs a provider that describes its style, palette and font size
// as "%s: %s [%s]". Without one (or when it gives nothing) the text is "no theme active".
void SetThemeTextProvider(std::function<QString()> provider);
QString ThemeText();
