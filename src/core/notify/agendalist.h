#pragma once

#include "agendaitem.h"
#include "storage/secure.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What loadFromFile found.
struct TAgendaLoad {
    bool fileFound = false;
    int entries = 0;
    // Records that began but ended before all their lines (a file cut short).
    int incomplete = 0;
    // The file held text, yet not one entry could be read from it (another passphrase, noise).
    bool unreadable = false;
};

// The schedule: its entries under the compact form of their start ("yyyymmddhhnnss"), owned.
// With `sorted` the entries are kept in the order of those strings (by start) after every addition.
// Main thread only.
class TAgendaList {
public:
    static constexpr const char *kRecordMark = "#:agenda item";

    explicit TAgendaList(bool sorted = true, TSecure cipher = TSecure());
    ~TAgendaList();
    TAgendaList(const TAgendaList &) = delete;
    TAgendaList &operator=(const TAgendaList &) = delete;

    qsizetype count() const { return static_cast<qsizetype>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    TAgendaItem *at(qsizetype index) const { return m_entries[static_cast<size_t>(index)].item.get(); }
    const QString &keyAt(qsizetype index) const { return m_entries[static_cast<size_t>(index)].key; }
    qsizetype indexOf(const TAgendaItem *item) const;

    void clear();
    // Takes the entry; returns its index after sorting.
    qsizetype add(std::unique_ptr<TAgendaItem> item);
    // Frees the entry.
    void remove(TAgendaItem *item);

    // Clears, then reads the file; a missing file leaves the schedule empty. Records cut short are
    // skipped; unknown words, dates and colours take the defaults. Throws EFileError for a file that
    // exists but cannot be read.
    TAgendaLoad loadFromFile(const QString &path);
    // Throws SkwError "TAgendalist: no filename specified" for an empty path, EFileError when the file
    // cannot be written (the old one is kept then).
    void saveToFile(const QString &path) const;
    // The clear text: nine lines per entry, each ended by CR LF.
    QString text() const;
    // Reads records from clear text into the list (after what it holds).
    TAgendaLoad parse(const QString &text);

    bool isBlocked(TDateTime t) const;

    bool sorted = true;

private:
    friend class TAgendaItem;
    void keyChanged(const TAgendaItem *item);

    struct Entry {
        QString key;
        std::unique_ptr<TAgendaItem> item;
    };
    std::vector<Entry> m_entries;
    TSecure m_cipher;
};

// The words of the file and the editor.
QString PeriodWord(TAgendaPeriod period);

// The schedule window's columns for an entry: description, start, end and frequency.
QStringList AgendaRow(const TAgendaItem &item);
// Every entry's row, tab-separated, one line each, in list order.
QString AgendaListing(const TAgendaList &list);
// The diagnostic listing: each entry's list string and compact start, separated by a blank.
QString AgendaDiagnostic(const TAgendaList &list);
