// libFuzzer target: any bytes as a settings file. Reads must not crash; writes must keep their
// promises (a value written reads back, a deleted one is gone) whatever else the file holds.
#include "storage/inifile.h"
#include "util/errors.h"
#include "util/textutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// abort() makes libFuzzer report the input as a crash, and unlike assert it also works in builds
// with NDEBUG.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// The folder and path are made on the first call and reused; each run overwrites the same file,
// and the folder is removed at normal exit.
const QString &filePath()
{
    // tmpfs where there is one: every write syncs, and a disk would slow each run down a lot.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/skw-fuzz-XXXXXX")
                                                                     : QDir::tempPath() + QStringLiteral("/skw-fuzz-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("settings.dat"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        // The inner block closes the file, which flushes its buffer, before TIniFile opens the
        // same path.
        QFile file(filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }

    // The same bytes as number texts.
    const QString text = QString::fromUtf8(bytes);
    int integer = 0;
    // The result is ignored; odd number texts only have to come through without a crash.
    ParseIniInteger(text, &integer);
    for (const NumberLocale &locale : {NumberLocale::c(), NumberLocale{u',', u'.'}}) {
        const double value = StrToFloatTolerant(text, locale);
        // kFloatFailure is the value that marks a text as no number, so such texts are not
        // formatted.
        if (value != kFloatFailure) {
            const QString written = FormatFloatPattern(value, 13, locale);
            // This asks only that the formatted text parses again, not that it gives the same
            // value. An empty text passes too.
            check(written.isEmpty() || StrToFloatTolerant(written, locale) != kFloatFailure,
                  "a formatted number reads back");
        }
    }

    TIniFile ini(filePath(), NumberLocale::c());
    for (const QString &section : ini.ReadSections()) {
        for (const QString &key : ini.ReadSection(section)) {
            const QString value = ini.ReadString(section, key);
            check(value.size() <= 2047, "values fit the buffer");
            ini.ReadInteger(section, key, 0);
            ini.ReadFloat(section, key, 1.5);
        }
        ini.ReadSectionValues(section);
        // A section exists only if it has at least one key: where ReadSection gives an empty list,
        // SectionExists must be false.
        check(ini.SectionExists(section) == !ini.ReadSection(section).isEmpty(), "SectionExists");
    }

    const QString section = QStringLiteral("Fuzz");
    const QString key = QStringLiteral("Key");
    try {
        ini.WriteString(section, key, QStringLiteral("written"));
        // Written as Fuzz/Key and read as fuzz/key, so names must match in either case. The input
        // may already hold the key under another spelling, and the new value must still win.
        check(ini.ReadString(QStringLiteral("fuzz"), QStringLiteral("key")) == QStringLiteral("written"),
              "a written value reads back");
        // A second key in the same section shows whether a write keeps its neighbours. It also
        // leaves the section something to erase once Key is deleted.
        ini.WriteInteger(section, QStringLiteral("Other"), -42);
        check(ini.ReadInteger(section, QStringLiteral("other"), 0) == -42, "a written integer reads back");
        check(ini.ReadString(section, key) == QStringLiteral("written"), "a second write keeps the first");
        ini.DeleteKey(section, key);
        // The default comes back only when no such key is left, so a duplicate from the input that
        // reappears after the delete fails here.
        check(ini.ReadString(section, key, QStringLiteral("gone")) == QStringLiteral("gone"),
              "a deleted key is gone");
        ini.EraseSection(section);
        check(!ini.ReadSections().contains(section, Qt::CaseInsensitive), "an erased section is gone");
    } catch (const EFileError &) {
        // The input file was written into this folder at the start of the run, so a refused write
        // counts as a broken promise.
        check(false, "writes into a writable folder succeed");
    }
    return 0;
}
