/*
 * Prepares signature generators from a character and the configuration, and runs them either at
 * once or on a thread. Render calls Setup, adds the output settings and returns the outcome. For a
 * preview the caller fills a generator itself and passes it to RunInBackground, which shares its
 * ownership until the callback has run.
 */
#include "signatureimages.h"

#include "datafiles.h"
#include "model/character.h"
#include "signature/siggenerator.h"
#include "storage/cfg.h"
#include "storage/serversettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

QString SignatureImages::ScriptFolder(const QString &scriptFile)
{
    // "/a/b/sig.txt" gives "/a/b/"; for "/sig.txt" the folder is already "/", and the check avoids
    // a second separator.
    QString folder = QFileInfo(scriptFile).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

const TPixelFont &SignatureImages::glyphs() const
{
    if (!m_glyphsLoaded) {
        const QString digits = LocateDataFile(m_cfg.AppDir + QStringLiteral("data/") +
                                                  QLatin1String(TPixelFont::FileName(TPixelFont::kDigits)),
                                              QLatin1String(TPixelFont::FileName(TPixelFont::kDigits)));
        m_glyphs.Load(QFileInfo(digits).absolutePath());
        // Set whatever Load achieved, so the font is looked up once per object and a failed load
        // is not repeated.
        m_glyphsLoaded = true;
    }
    return m_glyphs;
}

void SignatureImages::Setup(TSigGenerator &generator, const TCharacter &character) const
{
    // The generator keeps a pointer, so the character must outlive its use.
    generator.character = &character;
    generator.characterFacts = TSigCharacterFacts::Of(character);
    generator.scriptText = character.signatureScript.join(QLatin1Char('\n'));
    const QString file = character.signatureFile.isEmpty() ? character.DefaultSignatureFile() : character.signatureFile;
    generator.folder = ScriptFolder(file);
    generator.sigVarsFolder = m_cfg.AppDir;
    // Default settings stand in when SetServers was not called. They may be local, as only the
    // finished "host:port" text is kept.
    const TServerSettings defaults;
    const TServerSettings &servers = m_servers ? *m_servers : defaults;
    generator.serverAddress = StatusHost(servers) + QLatin1Char(':') + QString::number(StatusPort(servers));
    generator.glyphs = glyphs();
}

SignatureImages::Result SignatureImages::Render(const TCharacter &character, const QString &pathWithoutExtension,
                                                bool live) const
{
    TSigGenerator generator;
    Setup(generator, character);
    generator.outputPath = pathWithoutExtension;
    generator.live = live;
    generator.keepPicture = false;
    generator.Run();
    return {generator.resultCode, generator.errorText, generator.producedPath};
}

void SignatureImages::RunInBackground(std::shared_ptr<TSigGenerator> generator, QObject *receiver,
                                      std::function<void(const TSigGenerator &)> done)
{
    QPointer<QObject> guard(receiver);
    QThread *thread = QThread::create([generator, guard, done = std::move(done)] {
        generator->Run();
        // Posting to qApp moves the callback to the interface thread. The guard is tested there,
        // just before the call, so a receiver deleted during the run is noticed. The captured
        // shared pointer keeps the generator alive until then.
        QMetaObject::invokeMethod(
            qApp,
            [generator, guard, done] {
                if (guard)
                    done(*generator);
            },
            Qt::QueuedConnection);
    });
    // The thread object has no parent and deletes itself once it has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
