#pragma once

#include "igb/everec.h"

#include <QHash>
#include <QString>
#include <functional>

class TCFG;
class TCharacter;
class TNotesFile;
class TScriptProvider;

// One request as the page builder sees it: the path, the parameter text (query string or form body),
// a copy of the server's record, and the server's own "host:port" for links when the request named
// no usable host.
struct TIgbRequest {
    QString path;
    QString params;
    TEveRec rec;
    QString ownAddress;
};

// Builds the in-game browser's pages from the templates. Interface thread only: pages read and change
// characters, settings and notes files.
class THTTPresponder {
public:
    static constexpr const char *kProductName = "Skillwright";

    THTTPresponder(TCFG &cfg, const TScriptProvider &scripts);

    // The page for a request (the path is lower-cased here).
    QString Build(const TIgbRequest &request);
    // The page an untrusted in-game browser gets instead.
    QString NoTrustPage(const TIgbRequest &request);

    // The program's file version, "a.b.c.d".
    QString fileVersion;
    // A character of any account by name, letters without case; null when there is none.
    std::function<TCharacter *(const QString &)> findCharacter;
    // The character the main window shows; null when there is none.
    std::function<TCharacter *()> shownCharacter;

    // The parameter text split at "&" into name and decoded value (the first of a repeated name wins).
    static QHash<QString, QString> ParseParams(const QString &text);
    // Replaces every @@NAME@@ of `values` (names without case) in one pass: inserted text is never
    // searched again, so a value holding "@@NOTE@@" stays as it is.
    static QString FillPlaceholders(const QString &text, const QHash<QString, QString> &values);
    // HTML-escaped, with "<br>" line breaks kept.
    static QString EscapeKeepingBreaks(const QString &text);

private:
    struct Context;
    QString page(const Context &ctx, const QString &name, QHash<QString, QString> values = {}) const;
    QString head(const Context &ctx) const;
    QString finish(const Context &ctx, const QString &text) const;
    QString indexPage(const Context &ctx);
    QString queuePage(const Context &ctx);
    QString trainingTimePage(const Context &ctx);
    QString notesPage(const Context &ctx, const QString &rest);
    QString mineralsPage(const Context &ctx, const QString &rest);
    QString notesPath(const Context &ctx, bool global) const;
    QString noteList(const Context &ctx);
    QString showNote(const Context &ctx, const QString &address);
    QString editNote(const Context &ctx, const QString &address);
    QString saveNote(const Context &ctx);
    QString saveEditedNote(const Context &ctx, const QString &address);
    QString deleteNote(const Context &ctx, const QString &address);
    QString calculate(const Context &ctx);
    QString errorPage(const Context &ctx, const QString &message) const;

    TCFG &m_cfg;
    const TScriptProvider &m_scripts;
};
