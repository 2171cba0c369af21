/*
 * Keeps working copies of the service's export jobs, lets the user change them, and puts them back
 * into the service on apply. m_list and m_jobs run in parallel, with row i showing m_jobs[i], so
 * whatever adds or removes a job must change both at the same position. The edit dialog and the
 * messages go through the replaceable functions editJob, confirm and tell. Without a service the
 * page starts with an empty list and apply stores only the plain settings.
 */
#include "exportpage.h"

#include "exportjobform.h"
#include "exportservice.h"
#include "model/character.h"
#include "retrieval/accounts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

ExportPage::ExportPage(TCFG &cfg, ExportService *service, const TAccounts *accounts, QWidget *parent)
    : SettingsPage(QStringLiteral("export"), cfg, parent)
    , m_service(service)
    , m_list(new QListWidget(this)) {
    // Null accounts leave the list of names empty, and empty character slots are skipped.
    for (qsizetype a = 0; accounts && a < accounts->count(); ++a)
        for (const auto &character : accounts->at(a)->characters())
            if (character)
                m_characters << character->name;
    // Each job is copied, so edits and deletions on the page do not reach the service's own items
    // before apply.
    if (m_service)
        for (qsizetype i = 0; i < m_service->list().count(); ++i)
            m_jobs.push_back(std::make_unique<TExportItem>(*m_service->list().at(i)));
    for (const auto &job : m_jobs)
        addItem(*job);

    // exec blocks until the form is closed, so the form and the test callback can live on the
    // stack. Answers true only for OK; the job may have been written to even when it answers
    // false.
    editJob = [this](TExportItem &job) {
        auto test = [this](TExportItem &tried) {
            if (m_service)
                m_service->RunJob(tried, true);
        };
        ExportJobForm form(job, m_characters, test, this);
        return form.exec() == QDialog::Accepted;
    };
    confirm = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("export"), question) == QMessageBox::Yes;
    };
    tell = [this](const QString &text) { QMessageBox::information(this, QStringLiteral("export"), text); };

    auto *buttons = new QHBoxLayout;
    // currentRow is -1 when nothing is selected; each of the methods called with it checks the
    // range itself.
    const QList<std::pair<QString, std::function<void()>>> actions{
        {QStringLiteral("Add"), [this] { addJob(); }},
        {QStringLiteral("Edit"), [this] { editRow(m_list->currentRow()); }},
        {QStringLiteral("Duplicate"), [this] { duplicateRow(m_list->currentRow()); }},
        {QStringLiteral("Delete"), [this] { deleteRow(m_list->currentRow()); }},
        {QStringLiteral("Export now"), [this] { exportNow(m_list->currentRow()); }},
    };
    for (const auto &[text, action] : actions) {
        auto *button = new QPushButton(text, this);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { editRow(m_list->row(item)); });
    auto *box = new QVBoxLayout;
    box->addWidget(m_list, 1);
    box->addLayout(buttons);
    form()->addRow(box);

    using B = TSettingBinding;
    addRows({
        B::check(QStringLiteral("only one dot in filename"), cfg.FTPNoDot),
        B::check(QStringLiteral("translate spaces in filenames"), cfg.FTPNoSpaces),
        B::number(QStringLiteral("FTP throttle (0 = off)"), cfg.FTPthrottleConnections, 0, 999),
    });
}

// Adds only the visible row. The caller has to put the job into m_jobs at the same position, here
// always the end.
void ExportPage::addItem(const TExportItem &job) {
    auto *item = new QListWidgetItem(job.name, m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(job.active ? Qt::Checked : Qt::Unchecked);
}

// The job starts as a manual one: 0 minutes, and -1 for a weekday and time not set yet. It joins
// the list only after OK; on Cancel it is simply destroyed.
void ExportPage::addJob() {
    auto job = std::make_unique<TExportItem>();
    job->active = true;
    job->minutes = 0;
    job->weekday = -1;
    job->time = -1;
    job->port = 21;
    job->localFolder = cfg().AppDir;
    if (!editJob(*job))
        return;
    addItem(*job);
    m_jobs.push_back(std::move(job));
    m_list->setCurrentRow(m_list->count() - 1);
}

void ExportPage::editRow(int row) {
    if (row < 0 || row >= int(m_jobs.size()))
        return;
    // The form writes into its job even for a Test, so it gets a copy, and only OK carries the
    // result over.
    TExportItem edited = *m_jobs[size_t(row)];
    if (!editJob(edited))
        return;
    m_jobs[size_t(row)]->assign(edited);
    m_list->item(row)->setText(edited.name);
    m_list->item(row)->setCheckState(edited.active ? Qt::Checked : Qt::Unchecked);
}

void ExportPage::duplicateRow(int row) {
    if (row < 0 || row >= int(m_jobs.size()))
        return;
    auto copy = std::make_unique<TExportItem>();
    copy->assign(*m_jobs[size_t(row)]);
    copy->name = QStringLiteral("copy of %1").arg(copy->name);
    addItem(*copy);
    m_jobs.push_back(std::move(copy));
}

void ExportPage::deleteRow(int row) {
    // The range is checked first, so no question is asked when no row is selected.
    if (row < 0 || row >= int(m_jobs.size()) ||
        !confirm(QStringLiteral("do you want to delete this export job?")))
        return;
    // takeItem hands the item over to the caller, so it must be deleted here. The job at the same
    // index goes with it, which keeps the later rows matched.
    delete m_list->takeItem(row);
    m_jobs.erase(m_jobs.begin() + row);
}

void ExportPage::exportNow(int row) {
    if (row < 0 || row >= int(m_jobs.size())) {
        tell(QStringLiteral("select an export job first"));
        return;
    }
    // This is the page's own copy, so edits confirmed in the form count even before they are
    // applied.
    TExportItem &job = *m_jobs[size_t(row)];
    if (m_service)
        m_service->RunJob(job, false);
    tell(QStringLiteral("export job \"%1\" has been executed. please see the action log for more infomation")
             .arg(job.name));
}

// Ticks are not followed while the page is open; they are read from the rows here, before the jobs
// are copied.
void ExportPage::apply() {
    SettingsPage::apply();
    for (int i = 0; i < m_list->count(); ++i)
        m_jobs[size_t(i)]->active = m_list->item(i)->checkState() == Qt::Checked;
    if (!m_service)
        return;
    // The service's list is emptied and refilled with fresh copies in page order, which also
    // carries over deletions. The page keeps its own jobs, so it can go on being edited and
    // applied again.
    TExportList &list = m_service->list();
    list.clear();
    for (const auto &job : m_jobs)
        list.add(std::make_unique<TExportItem>(*job));
    m_service->MarkEdited();
}
