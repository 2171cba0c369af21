/*
 * Checks the file helpers that delete by age, list, copy, look up a change time and replace a file
 * only when its content differs. The tests work on real files in temporary folders, which go away
 * with their QTemporaryDir. makeFile sets the change time by hand and PinnedClock holds the
 * present at kNow while files are deleted by age, so the outcome does not depend on the day of the
 * run. Name lists are sorted and joined before they are compared, so their order plays no part.
 */
#include "util/errors.h"
#include "util/files.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QDateTime kNow(QDate(2024, 1, 15), QTime(12, 0));

// ASSERT_TRUE needs a function that returns void. When it fails here it leaves only this helper,
// and the calling test goes on.
void makeFile(const QString &path, const QDateTime &changed, const QByteArray &bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    // Flushed first: writing the buffer on close would change the time again.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime)) << path.toStdString();
}

// Sorted and joined, so a failure prints readable names.
std::string namesIn(const QString &folder)
{
    // QDir leaves out hidden names unless asked for them, and without NoDotAndDotDot the two dot
    // entries would be in the result.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
        .join(u' ')
        .toStdString();
}

// The list is taken by value because sort works in place and the caller's list must keep its
// order.
std::string sortedNames(QStringList names)
{
    names.sort();
    return names.join(u' ').toStdString();
}

TEST(Files, DeleteOldFiles_removesMatchingFilesOlderThanTheAge)
{
    const PinnedClock clock(kNow);
    struct Case {
        const char *extension;
        int days;
        QStringList left;
    };
    const QString all[] = {QStringLiteral("old.log"), QStringLiteral("OLD2.LOG"), QStringLiteral("recent.log"),
                           QStringLiteral("future.log"), QStringLiteral("old.txt"), QStringLiteral("old"),
                           QStringLiteral("folder.log")};
    // With log and 5 days both files of ten days old go, OLD2.LOG too, as letter case does not
    // count. With 0 days recent.log goes as well, but future.log, an hour ahead of the clock,
    // stays. The star also takes old.txt and the name without an extension. Ten days is less than
    // 30, so the last row deletes nothing.
    const Case cases[] = {
        {"log", 5, {all[2], all[3], all[4], all[5], all[6]}},
        {"log", 0, {all[3], all[4], all[5], all[6]}},
        {"*", 5, {all[2], all[3], all[6]}},
        {"txt", 30, {all[0], all[1], all[2], all[3], all[4], all[5], all[6]}},
    };
    for (const Case &c : cases) {
        // Deleting changes the folder, so each case fills a new one.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        makeFile(dir.filePath(all[0]), kNow.addDays(-10));
        makeFile(dir.filePath(all[1]), kNow.addDays(-10));
        makeFile(dir.filePath(all[2]), kNow.addDays(-1));
        makeFile(dir.filePath(all[3]), kNow.addSecs(3600));
        makeFile(dir.filePath(all[4]), kNow.addDays(-10));
        makeFile(dir.filePath(all[5]), kNow.addDays(-10));
        ASSERT_TRUE(QDir(dir.path()).mkdir(all[6]));

        DeleteOldFiles(dir.path(), QString::fromUtf8(c.extension), c.days);
        EXPECT_EQ(namesIn(dir.path()), sortedNames(c.left)) << c.extension << " " << c.days;
    }
}

TEST(Files, DeleteOldFiles_missingFolder_doesNothing)
{
    const PinnedClock clock(kNow);
    EXPECT_NO_THROW(DeleteOldFiles(QStringLiteral("/nonexistent/skillwright"), QStringLiteral("log"), 1));
}

TEST(Files, ListFiles_everyEntryWithItsFullPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeFile(dir.filePath(QStringLiteral("a.txt")), kNow);
    makeFile(dir.filePath(QStringLiteral(".hidden")), kNow);
    makeFile(dir.filePath(QStringLiteral("noext")), kNow);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    const QStringList listed = ListFiles(dir.path());
    // Hidden files and subfolders count as entries, but the dot entries do not. A folder that does
    // not exist gives an empty list.
    const QStringList expected{dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral(".hidden")),
                               dir.filePath(QStringLiteral("noext")), dir.filePath(QStringLiteral("sub"))};
    EXPECT_EQ(sortedNames(listed), sortedNames(expected));
    EXPECT_TRUE(ListFiles(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(Files, CopyFileTo_replacesTheTargetWithTheSourceBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The length is given because the bytes hold a zero, at which a plain C string would end. The
    // line ending checks that the copy is made without text translation.
    const QByteArray bytes("bin\0ary\r\n", 9);
    const QString source = dir.filePath(QStringLiteral("source.dat"));
    const QString target = dir.filePath(QStringLiteral("target.dat"));
    writeFileBytes(source, bytes);
    // The old target is much longer than the source, so bytes left over from it would show in the
    // comparison.
    writeFileBytes(target, QByteArray(1000, 'z'));

    CopyFileTo(source, target);
    EXPECT_EQ(readFileBytes(target), bytes);
    EXPECT_EQ(readFileBytes(source), bytes);
}

TEST(Files, CopyFileTo_failureNamesTheFileAndLeavesTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.dat"));
    const QString missing = dir.filePath(QStringLiteral("missing.dat"));
    const QString target = dir.filePath(QStringLiteral("target.dat"));
    const QString unreachable = dir.filePath(QStringLiteral("no/such/folder/target.dat"));
    writeFileBytes(source, "new");
    writeFileBytes(target, "old");

    struct Case {
        QString from, to, named;
    };
    // The error must name the file that caused it: the source when that is missing, the target
    // when its folder does not exist.
    const Case cases[] = {{missing, target, missing}, {source, unreachable, unreachable}};
    for (const Case &c : cases) {
        try {
            CopyFileTo(c.from, c.to);
            // Reached only when CopyFileTo returns normally, so a silent failure cannot pass.
            ADD_FAILURE() << "no error copying to " << c.to.toStdString();
        } catch (const EFileError &e) {
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
        }
    }
    // The first case aimed at this target from a missing source, so its old content must have
    // survived.
    EXPECT_EQ(readFileBytes(target), QByteArray("old"));
}

TEST(Files, FileTime_firstMatchOfAPathWithWildcards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime changed(QDate(2023, 7, 1), QTime(8, 30, 15));
    makeFile(dir.filePath(QStringLiteral("skills.log")), changed);
    // Three days older than the log, so a lookup that picks the wrong file gives a different time.
    makeFile(dir.filePath(QStringLiteral("other.txt")), changed.addDays(-3));
    const TDateTime expected = TDateTime::fromLocal(changed);

    struct Case {
        const char *path;
        TDateTime t;
    };
    // Star and question mark are wildcards and letter case is ignored. Square brackets are not a
    // set of characters, so the last pattern finds nothing. No match gives zero, not an error.
    const Case cases[] = {
        {"skills.log", expected}, {"*.log", expected}, {"SKILLS.*", expected}, {"sk?lls.log", expected},
        {"*.xml", TDateTime(0)},  {"missing.log", TDateTime(0)}, {"[s]kills.log", TDateTime(0)},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(FileTime(dir.filePath(QString::fromUtf8(c.path))).value(), c.t.value(), 1e-9) << c.path;
    EXPECT_EQ(FileTime(dir.filePath(QStringLiteral("nowhere/*.log"))).value(), 0.0);
}

} // namespace

namespace {

// Gives 0 when stat fails. The inode number identifies the file itself, so an unchanged number
// shows that no new file was put in its place, which comparing the content could not tell.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// The steps build on each other and must stay in this order: content 1 is written twice, then
// content 2 twice, and each check relies on the files left by the step before. The result is true
// only when the file was written.
TEST(Files, ReplaceFileIfChanged_writesOnlyChangesAndKeepsThePreviousContentAsBackup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.isk"));
    const QString backup = dir.filePath(QStringLiteral("a.~isk"));

    EXPECT_TRUE(ReplaceFileIfChanged(file, "1\r\n", backup));
    EXPECT_FALSE(QFile::exists(backup)) << "nothing came before";

    // The same content again: the file is not replaced, and the backup now holds that content.
    const ino_t first = inodeOf(file);
    EXPECT_FALSE(ReplaceFileIfChanged(file, "1\r\n", backup));
    EXPECT_EQ(inodeOf(file), first);
    EXPECT_EQ(readFileBytes(backup), "1\r\n");

    // A change of the same size is still a change.
    EXPECT_TRUE(ReplaceFileIfChanged(file, "2\r\n", backup));
    EXPECT_EQ(readFileBytes(file), "2\r\n");
    // The backup holds what the file held just before this change, not the new content.
    EXPECT_EQ(readFileBytes(backup), "1\r\n");

    const ino_t backupInode = inodeOf(backup);
    EXPECT_FALSE(ReplaceFileIfChanged(file, "2\r\n"));
    EXPECT_EQ(inodeOf(backup), backupInode) << "no backup asked for, none touched";

    // The folder does not exist, so this write cannot succeed, and that comes out as an exception
    // and not as false.
    EXPECT_THROW(ReplaceFileIfChanged(dir.filePath(QStringLiteral("missing/b")), "x"), EFileError);
}
