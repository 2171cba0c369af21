/*
 * Shows one export job for editing, checks it and writes it back. The constructor fills the
 * widgets from the job, and update() adjusts the schedule fields, the next run shown and the
 * format box when the frequency or the type changes. OK and Test both go through WriteBack: OK
 * closes the dialog and Test runs the job only when it reports no problem. The job is kept by
 * reference, so it must outlive the dialog, and it is overwritten even when a check fails.
 */
#include "exportjobform.h"

#include "storage/secure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Label and interval in minutes; the minutes become the data of the combo box rows and are what
// the job stores. 0 marks a job that is started by hand. update() compares against 1440 and 10080,
// so the day and week entries must keep these values.
const QList<std::pair<const char *, int>> kFrequencies{
    {"5 minutes", 5}, {"15 minutes", 15}, {"half hour", 30}, {"hour", 60},    {"2 hours", 120},
    {"4 hours", 240}, {"8 hours", 480},   {"day", 1440},     {"week", 10080}, {"manually", 0},
};

// "h:m" as minutes after midnight; -1 when it is not a time.
int readTime(const QString &text) {
    // Exactly two parts are needed. "7:05" gives 7 * 60 + 5 = 425, while "7", "7:05:00" and
    // "24:00" all give -1.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    bool okH = false;
    bool okM = false;
    const int h = parts.size() == 2 ? parts.at(0).toInt(&okH) : -1;
    const int m = parts.size() == 2 ? parts.at(1).toInt(&okM) : -1;
    return okH && okM && h >= 0 && h < 24 && m >= 0 && m < 60 ? h * 60 + m : -1;
}
} // namespace

// The password is deciphered for the field, and WriteBack enciphers it again for the job. Signals
// are connected after the values are set, so filling the widgets runs no handler; the call to
// update() at the end brings the dependent widgets in line once.
ExportJobForm::ExportJobForm(TExportItem &job, const QStringList &names,
                             std::function<void(TExportItem &)> test, QWidget *parent)
    : QDialog(parent)
    , name(new QLineEdit(job.name, this))
    , active(new QCheckBox(QStringLiteral("active"), this))
    , every(new QComboBox(this))
    , weekday(new QComboBox(this))
    , time(new QComboBox(this))
    , nextJob(new QLabel(this))
    , local(new QRadioButton(QStringLiteral("local"), this))
    , remote(new QRadioButton(QStringLiteral("remote location"), this))
    , email(new QRadioButton(QStringLiteral("email"), this))
    , folder(new QLineEdit(job.localFolder, this))
    , host(new QLineEdit(job.host, this))
    , port(new QSpinBox(this))
    , passive(new QCheckBox(QStringLiteral("passive"), this))
    , useProxy(new QCheckBox(QStringLiteral("use proxy"), this))
    , user(new QLineEdit(job.user, this))
    , password(new QLineEdit(TSecure().Decipher(job.pass), this))
    , remoteFolder(new QLineEdit(job.remoteFolder, this))
    , address(new QLineEdit(job.emailAddress, this))
    , type(new QComboBox(this))
    , format(new QComboBox(this))
    , timestamp(new QCheckBox(QStringLiteral("timestamp filename"), this))
    , characters(new QListWidget(this))
    , m_job(job)
    , m_test(std::move(test)) {
    setWindowTitle(QStringLiteral("export job"));
    tell = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };
    active->setChecked(job.active);
    for (const auto &[label, minutes] : kFrequencies)
        every->addItem(QLatin1String(label), minutes);
    // A job without a known frequency shows none until one is picked.
    every->setCurrentIndex(every->findData(job.minutes));
    // Qt counts weekdays from 1 for Monday, so row 0 is Monday and the job's weekday is that row.
    // The C locale keeps the names English whatever the system language.
    for (int d = 1; d <= 7; ++d)
        weekday->addItem(QLocale::c().dayName(d, QLocale::LongFormat));
    // A weekday outside 0 to 6, such as the -1 of a new job, shows as Monday.
    weekday->setCurrentIndex(job.weekday >= 0 && job.weekday < 7 ? job.weekday : 0);
    // The list offers the half hours from 00:00 to 23:30, but other times can be typed, so the
    // text has to pass readTime before it is used. Row 15, for example, is 15 / 2 = 7 with an odd
    // remainder, hence "07:30".
    time->setEditable(true);
    for (int half = 0; half < 48; ++half)
        time->addItem(QStringLiteral("%1:%2")
                          .arg(half / 2, 2, 10, QLatin1Char('0'))
                          .arg(half % 2 ? 30 : 0, 2, 10, QLatin1Char('0')));
    // A negative time means none is set and shows as 00:00; 425 shows as "07:05".
    const int at = job.time >= 0 ? job.time : 0;
    time->setCurrentText(
        QStringLiteral("%1:%2").arg(at / 60, 2, 10, QLatin1Char('0')).arg(at % 60, 2, 10, QLatin1Char('0')));
    // The range comes first because a QSpinBox otherwise stops at 99. A job without a port gets
    // 21, the standard FTP port.
    port->setRange(1, 65535);
    port->setValue(job.port > 0 ? job.port : 21);
    passive->setChecked(job.passive);
    useProxy->setChecked(job.proxy);
    password->setEchoMode(QLineEdit::Password);
    (job.location == TExportLocation::Ftp     ? remote
     : job.location == TExportLocation::Email ? email
                                              : local)
        ->setChecked(true);
    // The rows follow the editor's own order, so the content code travels as row data and is found
    // again by it, not by row index. An unknown code makes findData answer -1, which max turns
    // into the first row.
    for (const int c : ExportContent::EditorOrder())
        type->addItem(ExportContent::Label(c), c);
    type->setCurrentIndex(std::max(0, type->findData(job.content)));
    // The row index and the TExportFormat value are converted into each other by a cast, so the
    // order of these texts must follow the enum. A value beyond Html shows as text.
    format->addItems({QStringLiteral("text"), QStringLiteral("XML"), QStringLiteral("HTML")});
    format->setCurrentIndex(job.format <= TExportFormat::Html ? int(job.format) : 0);
    timestamp->setChecked(job.timestamp);
    // The job stores its characters as one comma-separated string, which WriteBack joins in the
    // same way.
    const QStringList chosen = job.characters.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &n : names) {
        auto *item = new QListWidgetItem(n, characters);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(n) ? Qt::Checked : Qt::Unchecked);
    }

    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosenFolder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("folder"), folder->text());
        if (!chosenFolder.isEmpty())
            folder->setText(chosenFolder);
    });
    // Typing into a location's field chooses that location.
    for (QLineEdit *field : {folder})
        connect(field, &QLineEdit::textEdited, local, [this] { local->setChecked(true); });
    // textEdited is emitted for typing but not for setText, so filling a field from code, as the
    // folder button does, leaves the chosen location alone.
    for (QLineEdit *field : {host, user, password, remoteFolder})
        connect(field, &QLineEdit::textEdited, remote, [this] { remote->setChecked(true); });
    connect(address, &QLineEdit::textEdited, email, [this] { email->setChecked(true); });
    connect(every, &QComboBox::currentIndexChanged, this, &ExportJobForm::update);
    connect(type, &QComboBox::currentIndexChanged, this, &ExportJobForm::update);

    auto *schedule = new QFormLayout;
    schedule->addRow(QStringLiteral("name"), name);
    schedule->addRow(active);
    schedule->addRow(QStringLiteral("every"), every);
    schedule->addRow(QStringLiteral("on"), weekday);
    schedule->addRow(QStringLiteral("at"), time);
    schedule->addRow(QStringLiteral("next job"), nextJob);
    auto *where = new QGroupBox(QStringLiteral("export location"), this);
    auto *whereForm = new QFormLayout(where);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    whereForm->addRow(local);
    whereForm->addRow(QStringLiteral("folder"), folderRow);
    whereForm->addRow(remote);
    whereForm->addRow(QStringLiteral("host"), host);
    whereForm->addRow(QStringLiteral("port"), port);
    whereForm->addRow(passive);
    whereForm->addRow(useProxy);
    whereForm->addRow(QStringLiteral("username"), user);
    whereForm->addRow(QStringLiteral("password"), password);
    whereForm->addRow(QStringLiteral("remote folder"), remoteFolder);
    whereForm->addRow(QString(), new QLabel(QStringLiteral("(optional)"), this));
    whereForm->addRow(email);
    whereForm->addRow(QStringLiteral("address"), address);
    auto *what = new QGroupBox(QStringLiteral("export content"), this);
    auto *whatForm = new QFormLayout(what);
    whatForm->addRow(QStringLiteral("type"), type);
    whatForm->addRow(QStringLiteral("format"), format);
    whatForm->addRow(timestamp);
    whatForm->addRow(characters);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *testButton = buttons->addButton(QStringLiteral("Test"), QDialogButtonBox::ActionRole);
    testButton->setObjectName(QStringLiteral("Test"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportJobForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Test passes the same checks as OK. The callback gets the caller's job itself, already
    // holding the values on screen.
    connect(testButton, &QPushButton::clicked, this, [this] {
        if (const QString problem = WriteBack(); !problem.isEmpty())
            tell(problem);
        else if (m_test)
            m_test(m_job);
    });
    auto *columns = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addLayout(schedule);
    left->addWidget(where);
    columns->addLayout(left);
    columns->addWidget(what, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    update();
}

// Hides QWidget::update, so a plain update() in this class recomputes the dependent widgets and
// does not request a repaint.
void ExportJobForm::update() {
    // With no row selected currentData is invalid. That becomes -1, which keeps "nothing picked"
    // apart from 0 for "manually".
    const int minutes = every->currentData().isValid() ? every->currentData().toInt() : -1;
    // A day matters only for weekly jobs, a time for daily and weekly ones. WriteBack depends on
    // this, since it reads the time only while its box is shown.
    weekday->setVisible(minutes == 10080);
    time->setVisible(minutes == 1440 || minutes == 10080);
    // The next run is worked out on a scratch item, so looking at another frequency does not touch
    // the job being edited. A null result means that there is no automatic run.
    TExportItem shown;
    shown.minutes = minutes;
    shown.weekday = weekday->currentIndex();
    shown.time = readTime(time->currentText());
    const TDateTime next = shown.nextRunTime();
    nextJob->setText(next.isNull() ? QStringLiteral("this is not an automatic job")
                                   : next.format(QStringLiteral("dddd d mmmm yyyy, hh:nn:ss")));
    format->setEnabled(ExportContent::HasFormat(type->currentData().toInt()));
}

// Writes all the fields first and reports afterwards, so a failed check still leaves the job
// holding what was entered. The checks stop at the first problem, and an invalid time comes before
// the others.
QString ExportJobForm::WriteBack() {
    TExportItem &j = m_job;
    j.name = name->text().trimmed();
    j.active = active->isChecked();
    j.minutes = every->currentData().isValid() ? every->currentData().toInt() : -1;
    j.weekday = weekday->currentIndex();
    QString problem;
    // isVisibleTo asks whether the box would show if the dialog did, so this also works before the
    // dialog is on screen, where isVisible would be false. When the box is hidden, the job keeps
    // its earlier time.
    if (time->isVisibleTo(this)) {
        j.time = readTime(time->currentText());
        if (j.time < 0)
            problem = QStringLiteral("please enter a valid time");
    }
    j.location = remote->isChecked()  ? TExportLocation::Ftp
                 : email->isChecked() ? TExportLocation::Email
                                      : TExportLocation::Local;
    j.localFolder = folder->text().trimmed();
    j.host = host->text().trimmed();
    j.port = port->value();
    j.passive = passive->isChecked();
    j.proxy = useProxy->isChecked();
    j.user = user->text();
    j.pass = TSecure().Encipher(password->text());
    j.remoteFolder = remoteFolder->text().trimmed();
    j.emailAddress = address->text().trimmed();
    j.content = type->currentData().toInt();
    // Content without a choice of format stores None, whatever the disabled box still shows.
    j.format =
        ExportContent::HasFormat(j.content) ? TExportFormat(format->currentIndex()) : TExportFormat::None;
    j.timestamp = timestamp->isChecked();
    // No widget stands for this option, so each write-back turns it off.
    j.mergeFiles = false;
    QStringList chosen;
    for (int i = 0; i < characters->count(); ++i)
        if (characters->item(i)->checkState() == Qt::Checked)
            chosen << characters->item(i)->text();
    j.characters = chosen.join(QLatin1Char(','));
    if (!problem.isEmpty())
        return problem;
    if (j.name.isEmpty())
        return QStringLiteral("please enter a name for this job");
    // Only the chosen location's fields are required; those of the other two are stored as they
    // are.
    if (j.location == TExportLocation::Email && j.emailAddress.isEmpty())
        return QStringLiteral("please enter a recipient email address");
    // The folder must already exist, as isDir is false for a missing path.
    if (j.location == TExportLocation::Local &&
        (j.localFolder.isEmpty() || !QFileInfo(j.localFolder).isDir()))
        return QStringLiteral("please enter a valid local folder");
    if (j.location == TExportLocation::Ftp && j.host.isEmpty())
        return QStringLiteral("please enter a hostname for the ftp server");
    if (chosen.isEmpty())
        return QStringLiteral("please specify at least one character");
    return QString();
}

// On a problem the base class is not called, so the dialog stays open with its input and the user
// can correct it.
void ExportJobForm::accept() {
    if (const QString problem = WriteBack(); !problem.isEmpty()) {
        tell(problem);
        return;
    }
    QDialog::accept();
}
