#pragma once

#include "export/exportitem.h"
#include "settingspage.h"

#include <functional>
#include <memory>
#include <vector>

class ExportService;
class QListWidget;
class TAccounts;

// "export": the export jobs by name with their active boxes (Add, Edit, Duplicate, Delete, Export now),
// the file-name rules for FTP and the cap on simultaneous uploads. The page edits copies; OK puts its
// list in place of the jobs.
class ExportPage final : public SettingsPage {
    Q_OBJECT
public:
    ExportPage(TCFG &cfg, ExportService *service = nullptr, const TAccounts *accounts = nullptr,
               QWidget *parent = nullptr);

    void apply() override;

    QListWidget *list() const { return m_list; }
    const std::vector<std::unique_ptr<TExportItem>> &workingJobs() const { return m_jobs; }
    // The job editor; whether it was confirmed. Tests replace these.
    std::function<bool(TExportItem &job)> editJob;
    std::function<bool(const QString &question)> confirm;
    std::function<void(const QString &text)> tell;

    void addJob();
    void editRow(int row);
    void duplicateRow(int row);
    void deleteRow(int row);
    void exportNow(int row);

private:
    void addItem(const TExportItem &job);

    ExportService *m_service;
    QStringList m_characters;
    std::vector<std::unique_ptr<TExportItem>> m_jobs;
    QListWidget *m_list;
};
