#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text put into generated XML and HTML: "&", "<", ">" and '"' become references, so a name such
// as "R&D" keeps the document readable.
QString XmlEscaped(const QString &text);

// ISO-8859-1 as the generated documents declare; a character beyond it becomes a numeric
// reference ("&#1046;") instead of a lost "?".
QByteArray Latin1WithReferences(const QString &text);

// Lines each followed by CR LF.
QString JoinLines(const QStringList &lines);
