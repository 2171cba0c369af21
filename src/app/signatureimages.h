#pragma once

#include "signature/pixelfont.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

class TCFG;
class TCharacter;
class TSigGenerator;
struct TServerSettings;

// Signature images of the program's characters: a generator set up for a character from the
// configuration (its script, the script file's folder for images, sigVars.txt in the application
// folder, the game server's status port, the shipped pixel font), and one-shot renders for the
// export jobs and the command line.
class SignatureImages {
public:
    struct Result {
        int code = 0;        // 0, or 1401
        QString error;
        QString path;        // the written file; empty when none
    };

    explicit SignatureImages(const TCFG &cfg) : m_cfg(cfg) {}
    // The status port's settings; read at each render. Not owned; may stay unset (the default server).
    void SetServers(const TServerSettings *servers) { m_servers = servers; }

    // Fills the generator's fields for `character` (not its output path or live switch).
    void Setup(TSigGenerator &generator, const TCharacter &character) const;
    // Renders the character's script to `pathWithoutExtension` plus the extension the script chooses.
    Result Render(const TCharacter &character, const QString &pathWithoutExtension, bool live) const;

    // Runs the generator on a thread of its own (a preview must not stop the window); `done` runs on
    // the interface thread afterwards, unless `receiver` is gone by then.
    static void RunInBackground(std::shared_ptr<TSigGenerator> generator, QObject *receiver,
                                std::function<void(const TSigGenerator &)> done);

    // The folder of a signature script file, ending in a separator.
    static QString ScriptFolder(const QString &scriptFile);

private:
    const TPixelFont &glyphs() const;

    const TCFG &m_cfg;
    const TServerSettings *m_servers = nullptr;
    mutable TPixelFont m_glyphs;
    mutable bool m_glyphsLoaded = false;
};
