#pragma once

#include "export/exportitem.h"
#include "storage/secure.h"

#include <memory>
#include <vector>

// What loadFromFile found.
struct TExportLoad {
    bool fileFound = false;
    int jobs = 0;
    // The file held text, yet no job could be read from it (another passphrase, noise): saving over
    // it would lose it.
    bool unreadable = false;
};

// The export jobs, owned, in list order, stored enciphered in "exports.bfs". Main thread only.
class TExportList {
public:
    static constexpr const char *kRecordMark = "#:newitem";

    explicit TExportList(TSecure cipher = TSecure());

    qsizetype count() const { return qsizetype(m_jobs.size()); }
    TExportItem *at(qsizetype index) const { return m_jobs[size_t(index)].get(); }
    // -1 when the job is not in the list.
    qsizetype indexOf(const TExportItem *job) const;
    TExportItem *find(const QString &name) const;

    void clear() { m_jobs.clear(); }
    TExportItem *add(std::unique_ptr<TExportItem> job);
    void remove(const TExportItem *job);

    // Clears, then reads the file; a missing file gives an empty list. With `startNow` every job is due
    // at once, else at its own next run time. Throws EFileError for a file that cannot be read.
    TExportLoad loadFromFile(const QString &path, bool startNow);
    // Throws SkwError "TExportlist: no filename specified" for an empty path, EFileError when the file
    // cannot be written (the old one is kept then).
    void saveToFile(const QString &path) const;
    // The clear text of the file.
    QString text() const;
    // Reads the jobs of clear text into the list (after what it holds); the number read.
    int parse(const QString &text, bool startNow);

private:
    TSecure m_cipher;
    std::vector<std::unique_ptr<TExportItem>> m_jobs;
};
