#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

// Small text routines shared by the whole program. None of them raises for bad input.

// An optional sign and decimal digits, nothing else (no blanks), within 32 bits. False otherwise.
bool ReadInteger(QStringView text, int *out);

// For a "name=value" line: the text before the first "=" (empty when there is none) ...
QString NameOf(const QString &line);
// ... and the text after it (the whole line when there is none).
QString ValueOf(const QString &line);

// Form-field decoding: "+" to blank, "%0D%0A" and "%0A" to "<br>", then "%XX" to the character with
// that code ("?" when XX is not hexadecimal).
QString DecodeUrlText(const QString &text);
// Every "<br>", any letter case, to CR LF.
QString BreaksToLines(const QString &text);
// Every character but a blank, an ASCII digit or an ASCII letter becomes a blank; the length stays.
QString BlankOutSymbols(const QString &text);
// Without leading and trailing blanks and control characters (codes up to 32).
QString TrimControls(const QString &text);
// True when no character has a code of 5 or less; the empty text is printable.
bool IsPrintable(const QString &text);
// The number after the first "#" of a network error message ("Socket Error # 10061"), or -1.
int SocketErrorNumber(const QString &message);

// Pieces before each separator, empty ones included; the rest after the last separator only when it
// is not empty. "a,b," gives a and b; ",a" gives "" and a; "" gives nothing.
QStringList Split(const QString &separator, const QString &text);

// Appends blanks (at most 84) and cuts the result to `width` characters.
QString PadRight(const QString &text, int width);
// Prefixes `fill` until the text is at least `width` characters long.
QString PadLeft(const QString &text, QChar fill, int width);
QString PadNumber(qint64 value, QChar fill, int width);
// The first `position` - 1 characters, then `insert`, then the rest (positions count from 1).
QString InsertText(const QString &text, int position, const QString &insert);

// Skill and category names fold A-Z only, so names differing in other letters ("É", "é") stay apart.
QString AsciiLower(const QString &s);
// 0-15 for a hexadecimal digit, -1 otherwise.
int HexDigitValue(QChar c);
