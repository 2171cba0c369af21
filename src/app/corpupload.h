#pragma once

#include "util/datetime.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TCFG;
class TCharacter;
class TFTP;
class TTextLog;
struct TCorpLink;

// The corporation upload: for every character whose CorpManager link is enabled, the corporation
// document (with its MD5 control line, enciphered with the shared key when there is one) is written to
// "<name>.corp.swx" in the application folder and sent to the shared FTP host as "<name>.swx". The
// one-minute timer sends the links that are due, the manual trigger all enabled ones; every outcome is
// a "[CorpUpload]" line in the action log.
class CorpUploadService final : public QObject {
    Q_OBJECT
public:
    CorpUploadService(const TCFG &cfg, TTextLog &actionLog, std::function<void(const QString &)> appLog,
                      QObject *parent = nullptr);

    // The characters of the main window's list, in list order; positions name them in the results.
    void SetCharacters(const QList<TCharacter *> *characters) { m_characters = characters; }

    // The one-minute timer: the enabled links whose interval has passed since their last upload.
    void Tick();
    // "Trigger Corp upload": every enabled link, due or not.
    void TriggerManual();
    // corpUpload: builds, writes and starts one upload; false when the link is not enabled or the file
    // could not be written (then an action-log line says so).
    bool Upload(TCharacter &character);
    // Uploads still on their way.
    int pending() const { return m_pending; }

    // The corporation document, every line ended by CR LF.
    static QString Document(const TCharacter &character);
    // "<!-- md5 control key: <digest> -->" over exactly the document's bytes.
    static QString ControlLine(const QString &document);
    // The bytes of the upload file: the control line and the document, enciphered with the link's
    // shared key (deciphered with the built-in passphrase) when that is not empty.
    static QByteArray UploadFileBytes(const TCharacter &character);
    QString UploadFilePath(const TCharacter &character) const;

    // "view example": the document without control line, unenciphered, in the export folder; the
    // written path. Throws EFileError.
    QString WriteExample(const TCharacter &character) const;
    // "test link": "temp.txt" with a line of text, sent as "test.txt" with these settings (`link.pass`
    // enciphered); `done` gets the message-box text ("FTP upload succesful" or "FTP error: ...").
    void TestLink(const TCorpLink &link, std::function<void(const QString &)> done);
    // "clone settings": host, port, user, password, key, interval, proxy flag and folder.
    static void CloneSettings(TCorpLink &target, const TCorpLink &source);

    // The action-log line of a result, after its time stamp.
    static QString ResultLogText(int code, const QString &characterName, const QString &error);

Q_SIGNALS:
    // Every result (308 included) after its action-log line was added.
    void resultReported(int code, const QString &characterName);

private:
    // The upload of `localFile` to the link's host as `remoteName`, through the program's proxy.
    std::unique_ptr<TFTP> ftpJob(const TCorpLink &link, const QString &localFile, const QString &remoteName) const;
    void onResult(const TFTP &job);
    bool due(const TCharacter &character) const;

    const TCFG &m_cfg;
    TTextLog &m_actionLog;
    std::function<void(const QString &)> m_appLog;
    const QList<TCharacter *> *m_characters = nullptr;
    int m_pending = 0;
};
