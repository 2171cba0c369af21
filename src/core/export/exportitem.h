#pragma once

#include "export/exportcontent.h"
#include "util/datetime.h"

#include <QList>

#include <QString>

// Where a job delivers, what it renders and in which form; the stored keywords are below.
enum class TExportLocation : quint8 { Local = 0, Ftp = 1, Email = 2 };
enum class TExportFormat : quint8 { Text = 0, Xml = 1, Html = 2, None = 3 };

namespace ExportContent {
// The editor's label ("EVE insider XML", ...); empty for "none".
QString Label(int content);
// The file-name prefix of text and graph contents ("EVEinsider", ...); empty for the others.
QString Prefix(int content);
// Whether the content is a text with a format (else an image, an archive or a fixed document).
bool HasFormat(int content);
// The editor's order of the contents.
QList<int> EditorOrder();
} // namespace ExportContent

QString LocationKeyword(TExportLocation location);
QString FormatKeyword(TExportFormat format);

// One export job.
class TExportItem {
public:
    // The frequencies a job may have; anything else is "none chosen".
    static bool IsKnownFrequency(int minutes);

    QString name;
    bool active = false;
    TExportLocation location = TExportLocation::Local;
    int content = 0;
    TExportFormat format = TExportFormat::Text;
    qint32 minutes = 0; // 5 ... 480 every that many; 1440 daily; 10080 weekly; 0 manual; -1 none
    qint32 weekday = 0; // weekly: 0 Monday ... 6 Sunday; -1 none
    qint32 time = 0;    // daily and weekly: minutes after midnight; -1 none
    QString host;
    qint32 port = 0;
    bool passive = false;
    QString user;
    QString pass; // enciphered
    QString remoteFolder;
    bool proxy = false;
    QString emailAddress;
    QString localFolder;
    bool timestamp = false;
    bool mergeFiles = false;
    QString characters; // names joined by ","

    // Run-time.
    QString lastFile;
    TDateTime nextRun;

    // The stored form, lines ended by CR LF, in the stored key order.
    QString asString() const;
    // Reads the "key=value" lines of one job.
    void loadFromString(const QString &text);
    // Every stored field; not lastFile and nextRun.
    void assign(const TExportItem &other);
    // When the job is next due from now; 0 for manual, unscheduled and unknown frequencies.
    TDateTime nextRunTime() const;
};
