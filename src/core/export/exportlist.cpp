/*
 * Owns the export jobs and moves them between memory and one enciphered file. Saving puts a record
 * mark before each job's asString text; loading deciphers, splits at the marks and lets each job
 * read its own lines. The jobs live behind unique_ptr, so pointers handed out stay valid while the
 * vector grows, until the job is removed or the list cleared.
 */
#include "export/exportlist.h"

#include "util/errors.h"

#include <QFileInfo>

TExportList::TExportList(TSecure cipher)
    : m_cipher(std::move(cipher)) {}

qsizetype TExportList::indexOf(const TExportItem *job) const {
    for (size_t i = 0; i < m_jobs.size(); ++i)
        if (m_jobs[i].get() == job)
            return qsizetype(i);
    return -1;
}

TExportItem *TExportList::find(const QString &name) const {
    for (const auto &job : m_jobs)
        if (job->name == name)
            return job.get();
    return nullptr;
}

TExportItem *TExportList::add(std::unique_ptr<TExportItem> job) {
    m_jobs.push_back(std::move(job));
    return m_jobs.back().get();
}

void TExportList::remove(const TExportItem *job) {
    const qsizetype i = indexOf(job);
    if (i >= 0)
        m_jobs.erase(m_jobs.begin() + i);
}

int TExportList::parse(const QString &text, bool startNow) {
    int read = 0;
    QStringList lines;
    // Runs at each mark and once after the last line; with no lines collected it makes no job, so
    // the leading mark creates nothing.
    const auto finish = [&] {
        if (lines.isEmpty())
            return;
        auto job = std::make_unique<TExportItem>();
        job->loadFromString(lines.join(QLatin1Char('\n')));
        // Needs the fields just loaded, as nextRunTime works from them.
        job->nextRun = startNow ? TDateTime::now() : job->nextRunTime();
        add(std::move(job));
        lines.clear();
        ++read;
    };
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String(kRecordMark)) {
            finish();
            continue;
        }
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines << trimmed;
    }
    finish();
    return read;
}

TExportLoad TExportList::loadFromFile(const QString &path, bool startNow) {
    // Comes first, so the old jobs are gone even when the file is missing or reading throws.
    clear();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QString plain = m_cipher.ReadFile(path);
    TExportLoad result;
    result.fileFound = true;
    result.jobs = parse(plain, startNow);
    // Readable jobs hold a "name=" line; noise deciphered with another passphrase does not.
    bool anyNamed = false;
    for (const auto &job : m_jobs)
        anyNamed = anyNamed || !job->name.isEmpty() || job->content != ExportContent::kNone;
    result.unreadable = !plain.trimmed().isEmpty() && !anyNamed;
    if (result.unreadable)
        clear();
    // Counted again, because an unreadable file has just emptied the list.
    result.jobs = int(m_jobs.size());
    return result;
}

QString TExportList::text() const {
    QString out;
    for (const auto &job : m_jobs)
        out += QLatin1String(kRecordMark) + QStringLiteral("\r\n") + job->asString();
    return out;
}

void TExportList::saveToFile(const QString &path) const {
    if (path.isEmpty())
        throw SkwError(QStringLiteral("TExportlist: no filename specified"));
    m_cipher.WriteFile(text(), path);
}
