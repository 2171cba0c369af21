/*
 * Checks the strings ExportService derives from plain values: the local file name of an export,
 * the name used on the remote side, and the wording shown or logged afterwards. The helpers are
 * called as static functions on values written here, with no service object built first. Expected
 * strings are compared whole, so a changed space, dot or bracket fails the test.
 */
#include "exportservice.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(ExportService, fileNamesOfEveryContent) {
    struct Case {
        int content;
        TExportFormat format;
        // Path of a file already made. Graph and signature take just its suffix, so /tmp/x.jpg
        // gives .jpg; a snapshot keeps the whole file name, time stamp included.
        const char *produced;
        // Carries its own trailing dot, so an empty value leaves no doubled dot in the result.
        const char *ts;
        const char *name;
    };
    // kTrainingTime yields an empty name, and kCharacterData a fixed one that ignores both the
    // character and the time stamp.
    const QList<Case> cases{
        {ExportContent::kQueue, TExportFormat::Html, "", "", "skillQueue.Ann Vale.html"},
        {ExportContent::kSkillCategories, TExportFormat::Html, "", "20240131120000.",
         "catSkills.Ann Vale.20240131120000.html"},
        {ExportContent::kEveXml, TExportFormat::Xml, "", "", "EVEinsider.Ann Vale.xml"},
        {ExportContent::kLevelCount, TExportFormat::Text, "", "", "levelCount.Ann Vale.txt"},
        {ExportContent::kTrainingTime, TExportFormat::None, "", "", ""},
        {ExportContent::kQueueFile, TExportFormat::None, "", "", "Ann Vale.qf"},
        {ExportContent::kQueueFile, TExportFormat::None, "", "20240131120000.", "Ann Vale.20240131120000.qf"},
        {ExportContent::kCharacterData, TExportFormat::None, "", "20240131120000.", "jskwrit.xml"},
        {ExportContent::kSpGraph, TExportFormat::None, "/tmp/x.jpg", "", "SPgraph.Ann Vale.jpg"},
        {ExportContent::kSignature, TExportFormat::None, "/tmp/render.gif", "", "sig.Ann Vale.gif"},
        {ExportContent::kSnapshot, TExportFormat::None, "/app/Ann Vale.20240131120000.snap.tar", "",
         "Ann Vale.20240131120000.snap.tar"},
    };
    for (const Case &c : cases) {
        TExportItem job;
        job.content = c.content;
        job.format = c.format;
        EXPECT_EQ(ExportService::FileName(job, QStringLiteral("Ann Vale"), QString::fromUtf8(c.produced),
                                          QString::fromUtf8(c.ts)),
                  QString::fromUtf8(c.name));
    }
    // The format keeps its default, which gives the .txt suffix below.
    TExportItem text;
    text.content = ExportContent::kQueue;
    // A name cannot lead out of the folder it is written to.
    EXPECT_EQ(ExportService::FileName(text, QStringLiteral("../evil/x"), QString(), QString()),
              QStringLiteral("skillQueue..._evil_x.txt"));
}

TEST(ExportService, remoteNamesAndResultTexts) {
    // The first flag replaces spaces and leaves the dots alone.
    EXPECT_EQ(
        ExportService::RemoteName(QStringLiteral("skillQueue.Ann Vale.20240131120000.html"), true, false),
        QStringLiteral("skillQueue.Ann_Vale.20240131120000.html"));
    // The second flag replaces the dots except the last, so the .html suffix survives.
    EXPECT_EQ(
        ExportService::RemoteName(QStringLiteral("skillQueue.Ann Vale.20240131120000.html"), false, true),
        QStringLiteral("skillQueue_Ann Vale_20240131120000.html"));
    EXPECT_EQ(ExportService::RemoteName(QStringLiteral("noext"), true, true), QStringLiteral("noext"));

    EXPECT_EQ(ExportService::ResultBoxText(0, QString(), QStringLiteral("daily")),
              QStringLiteral("test of export \"daily\"  succesful"));
    EXPECT_EQ(ExportService::ResultBoxText(301, QStringLiteral("Login denied"), QStringLiteral("daily")),
              QStringLiteral("test of export \"daily\" resulted in error [301]: Login denied"));
    // Code 308 has its own text, built from the limit in the last argument; the true before it
    // selects the "[export test]" prefix.
    EXPECT_EQ(
        ExportService::ResultLogText(308, QString(), QStringLiteral("daily"), QStringLiteral("Ann"), true, 2),
        QStringLiteral(
            "[export test] FTP export throttle hit (max 2), waiting 15 seconds: \"daily\" for Ann"));
    EXPECT_EQ(ExportService::ResultLogText(103, QStringLiteral("invalid folder /x/"), QStringLiteral("daily"),
                                           QStringLiteral("Ann"), false, 0),
              QStringLiteral("[export] export error: invalid folder /x/ \"daily\" for Ann"));
    EXPECT_EQ(
        ExportService::ResultLogText(0, QString(), QStringLiteral("daily"), QStringLiteral("Ann"), false, 0),
        QStringLiteral("[export] export completed: \"daily\" for Ann"));
}
