/*
 * Edits one character's corporation link in a form. showLink fills the widgets from a link and
 * editedLink reads them back into a new one, so testing, the example and cloning work on what is
 * on screen, not on what was last stored. The character's own link changes for good when done()
 * runs; viewExample swaps it only for the length of one call. The password is deciphered on its
 * way into the form and enciphered on its way out.
 */
#include "corpmanagerwindow.h"

#include "controller.h"
#include "model/character.h"
#include "prompter.h"
#include "settings/secretedit.h"
#include "storage/secure.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Every row starts unticked; showChoices sets the real state once the window is built.
QListWidget *checkList(const QString &name, const QStringList &choices, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    for (const QString &choice : choices) {
        // Passing the list as parent appends the row and makes the list its owner, so rows keep
        // the order of the choices.
        auto *item = new QListWidgetItem(choice, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a box only once it has a check state, so this is needed even for unticked
        // rows.
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

// Sets every row both ways, so ticks from an earlier link do not survive a second call, as happens
// after cloning.
void showChoices(QListWidget *list, const QString &stored)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(TCorpLink::Checked(stored, list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

// The reverse of showChoices. Names and ticks are parallel lists: rows A, B, C with only B ticked
// give {A, B, C} and {false, true, false}, which TCorpLink turns into the stored text.
QString choiceText(const QListWidget *list)
{
    QStringList names;
    QList<bool> checked;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
        checked << (list->item(i)->checkState() == Qt::Checked);
    }
    return TCorpLink::ChoiceText(names, checked);
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(text);
    return b;
}

} // namespace

// Controller and character are held by reference and must outlive the window. Widgets created here
// without a parent get one when the layouts that hold them are installed.
CorpManagerWindow::CorpManagerWindow(Controller &controller, TCharacter &character, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_character(character), m_enabled(new QCheckBox(QStringLiteral("enabled"))),
      m_server(new QLineEdit), m_folder(new QLineEdit), m_port(new QSpinBox), m_user(new QLineEdit),
      m_password(new SecretEdit), m_interval(new QSpinBox), m_useProxy(new QCheckBox(QStringLiteral("use proxy"))),
      m_send(checkList(QStringLiteral("send"), TCorpLink::SendChoices(), this)),
      m_retrieve(checkList(QStringLiteral("retrieve"), TCorpLink::RetrieveChoices(), this)), m_key(new SecretEdit),
      m_email(new QLineEdit)
{
    setObjectName(QStringLiteral("CorpManager"));
    setWindowTitle(QStringLiteral("CorpManager"));
    m_server->setObjectName(QStringLiteral("server"));
    m_folder->setObjectName(QStringLiteral("folder"));
    m_port->setObjectName(QStringLiteral("port"));
    // The spin box clamps what it is given: a stored port of 0 would show as 1 and be written back
    // as 1 on closing.
    m_port->setRange(1, 65535);
    m_user->setObjectName(QStringLiteral("username"));
    m_password->setObjectName(QStringLiteral("password"));
    m_interval->setObjectName(QStringLiteral("interval"));
    m_interval->setRange(1, 100000);
    m_key->setObjectName(QStringLiteral("shared key"));
    m_key->setToolTip(QStringLiteral("key used for encryption, empty will result in no encryption"));
    m_key->lineEdit()->setPlaceholderText(m_key->toolTip());
    m_email->setObjectName(QStringLiteral("email"));

    auto *heading = new QHBoxLayout;
    heading->addWidget(new QLabel(QStringLiteral("CorpManager link for")));
    auto *name = new QLabel(character.name);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    heading->addWidget(name);
    heading->addStretch(1);

    auto *host = new QGroupBox(QStringLiteral("shared host"));
    auto *hostForm = new QFormLayout(host);
    hostForm->addRow(QStringLiteral("server"), m_server);
    hostForm->addRow(QStringLiteral("folder"), m_folder);
    hostForm->addRow(QStringLiteral("port"), m_port);
    hostForm->addRow(QStringLiteral("username"), m_user);
    hostForm->addRow(QStringLiteral("password"), m_password);
    auto *interval = new QHBoxLayout;
    interval->addWidget(m_interval);
    interval->addWidget(new QLabel(QStringLiteral("minutes")));
    hostForm->addRow(QStringLiteral("interval"), interval);
    hostForm->addRow(m_useProxy);
    auto *hostButtons = new QHBoxLayout;
    QPushButton *test = button(QStringLiteral("test link"), host);
    QPushButton *clone = button(QStringLiteral("clone settings"), host);
    hostButtons->addWidget(test);
    hostButtons->addWidget(clone);
    hostForm->addRow(hostButtons);

    auto *information = new QGroupBox(QStringLiteral("information"));
    auto *infoForm = new QFormLayout(information);
    infoForm->addRow(QStringLiteral("send"), m_send);
    infoForm->addRow(QStringLiteral("retrieve"), m_retrieve);
    QPushButton *example = button(QStringLiteral("view example"), information);
    infoForm->addRow(example);

    auto *security = new QGroupBox(QStringLiteral("security"));
    auto *securityForm = new QFormLayout(security);
    securityForm->addRow(QStringLiteral("shared key"), m_key);

    auto *personal = new QGroupBox(QStringLiteral("personal information (optional)"));
    auto *personalForm = new QFormLayout(personal);
    personalForm->addRow(QStringLiteral("email"), m_email);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, and reject() ends in done(), so closing this way keeps
    // the edits instead of dropping them.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, &CorpManagerWindow::testLink);
    connect(example, &QPushButton::clicked, this, &CorpManagerWindow::viewExample);
    connect(clone, &QPushButton::clicked, this, [this] {
        QStringList others;
        for (const TCharacter *c : m_controller.characterList())
            if (c != &m_character)
                others << c->name;
        if (others.isEmpty())
            return;
        // Stays false when the choice is cancelled. The list is not editable, so an accepted
        // answer is one of the offered names.
        bool ok = false;
        const QString chosen = QInputDialog::getItem(this, QStringLiteral("clone settings"),
                                                     QStringLiteral("copy the shared host settings of"), others, 0,
                                                     false, &ok);
        if (ok)
            cloneFrom(chosen);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(m_enabled);
    layout->addWidget(host);
    layout->addWidget(information);
    layout->addWidget(security);
    layout->addWidget(personal);
    layout->addWidget(close);
    // Comes last because it writes to every input widget and needs the choice rows to exist.
    showLink(character.corpLink);
}

void CorpManagerWindow::showLink(const TCorpLink &link)
{
    const TSecure cipher;
    m_enabled->setChecked(link.enabled);
    m_server->setText(link.host);
    m_folder->setText(link.folder);
    m_port->setValue(link.port);
    m_user->setText(link.user);
    m_password->setText(cipher.Decipher(link.pass));
    m_interval->setValue(link.interval);
    m_useProxy->setChecked(link.useProxy);
    showChoices(m_send, link.include);
    showChoices(m_retrieve, link.retrieve);
    m_key->setText(link.SharedKey());
    m_email->setText(link.email);
}

TCorpLink CorpManagerWindow::editedLink() const
{
    const TSecure cipher;
    // Starting from a copy of the stored link keeps the value of any member that has no field in
    // the form.
    TCorpLink link = m_character.corpLink;
    link.enabled = m_enabled->isChecked();
    // Server, folder and email lose surrounding spaces; user name, password and key are taken
    // exactly as typed.
    link.host = m_server->text().trimmed();
    link.folder = m_folder->text().trimmed();
    link.port = m_port->value();
    link.user = m_user->text();
    link.pass = cipher.Encipher(m_password->text());
    link.interval = m_interval->value();
    link.useProxy = m_useProxy->isChecked();
    link.include = choiceText(m_send);
    link.retrieve = choiceText(m_retrieve);
    link.key = cipher.Encipher(m_key->text());
    link.email = m_email->text().trimmed();
    return link;
}

void CorpManagerWindow::writeBack()
{
    m_character.corpLink = editedLink();
}

// QDialog ends both accept and reject here, so the fields are stored whatever the result. Storing
// comes before the base call, so whoever reacts to the finished signal already sees the new link.
void CorpManagerWindow::done(int result)
{
    writeBack();
    QDialog::done(result);
}

void CorpManagerWindow::testLink()
{
    // The window may be closed before the server answers; the prompter outlives it.
    m_controller.corp().TestLink(editedLink(),
                                 [&prompter = m_controller.prompter()](const QString &text) { prompter.info(text); });
}

void CorpManagerWindow::viewExample()
{
    // The example follows the choices on screen; the link itself changes when the window closes.
    const TCorpLink kept = m_character.corpLink;
    // WriteExample takes the whole character, so the edited link has to stand in it during the
    // call. Both the normal and the error path put the kept link back before the prompter is used.
    m_character.corpLink = editedLink();
    try {
        const QString path = m_controller.corp().WriteExample(m_character);
        m_character.corpLink = kept;
        m_controller.prompter().openUrl(QUrl::fromLocalFile(path));
    } catch (const std::exception &e) {
        m_character.corpLink = kept;
        m_controller.prompter().error(QString::fromUtf8(e.what()));
    }
}

void CorpManagerWindow::cloneFrom(const QString &characterName)
{
    const TCharacter *source = m_controller.FindCharacter(characterName);
    // An unknown name leaves the form as it is.
    if (!source)
        return;
    // Cloning goes into the edited link, so unsaved edits that CloneSettings does not touch
    // survive. The result goes only to the fields; the character receives it on closing.
    TCorpLink link = editedLink();
    CorpUploadService::CloneSettings(link, source->corpLink);
    showLink(link);
}
