/*
 * Holds the dialogs that change a character by hand, and the functions that run them. The clone
 * and implant dialogs write to the character from their own button handlers, so it must outlive
 * them. SkillOfflineDialog merely collects a level and a point count, which SetSkillOffline reads
 * after the dialog closes. The three offline functions share one path: refuse what is not allowed,
 * ask the controller for confirmation, let CharacterDocuments do the change, and pass its problem
 * text to reportOutcome. Their result is true when the change went through.
 */
#include "characterdialogs.h"

#include "characterdocuments.h"
#include "controller.h"
#include "model/baseskill.h"
#include "model/character.h"
#include "prompter.h"
#include "util/stamps.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Lets the dialogs loop over the five attributes by index. The order must match kAttributeNames,
// whose texts label the same indexes, and i must be 0 to 4. The pointer leads into the passed
// object, so writing through it changes that object.
qint32 *attributeField(TAttributes &a, int i)
{
    qint32 *fields[] = {&a.intelligence, &a.willpower, &a.perception, &a.charisma, &a.memory};
    return fields[i];
}
const char *const kAttributeNames[] = {"intelligence", "willpower", "perception", "charisma", "memory"};
} // namespace

CloneDialog::CloneDialog(TCharacter &character, QWidget *parent) : QDialog(parent), m_table(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("Clone - ") + character.name);
    const QList<TCloneGrade> &grades = TCharacter::CloneGrades();
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({QStringLiteral("clone"), QStringLiteral("skillpoints"), QStringLiteral("price")});
    m_table->setRowCount(int(grades.size()));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < grades.size(); ++r) {
        m_table->setItem(r, 0, new QTableWidgetItem(grades[r].name));
        m_table->setItem(r, 1, new QTableWidgetItem(grades[r].skillpoints));
        m_table->setItem(r, 2, new QTableWidgetItem(grades[r].basePrice));
    }
    // A negative row means that no grade matches, and nothing is selected here. If it stays that
    // way, OK closes the dialog without touching the character.
    if (const int row = character.CloneRow(); row >= 0)
        m_table->selectRow(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, &character] {
        if (m_table->currentRow() >= 0)
            character.SelectClone(m_table->currentRow());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(420, 360);
}

ImplantsDialog::ImplantsDialog(TCharacter &character, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Implants - ") + character.name);
    auto *form = new QFormLayout;
    TAttributes current = character.implants;
    for (int i = 0; i < 5; ++i) {
        auto *choice = new QComboBox(this);
        choice->addItems(TCharacter::ImplantChoiceTexts());
        // The stored implant value doubles as the index of the choice. Clamping makes a value
        // outside the list show the nearest entry: with six choices, a stored 9 would select index
        // 5.
        choice->setCurrentIndex(std::clamp(*attributeField(current, i), 0, int(choice->count()) - 1));
        form->addRow(QString::fromLatin1(kAttributeNames[i]), choice);
        m_choices << choice;
    }
    form->addRow(QStringLiteral("next update"),
                 new QLabel(character.ImplantNextUpdate().format(QStringLiteral("dd/mm/yyyy hh:nn:ss")), this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this, &character] {
        TAttributes chosen;
        for (int i = 0; i < 5; ++i)
            *attributeField(chosen, i) = m_choices[i]->currentIndex();
        character.ApplyImplantChoices(chosen, true);
        accept();
    });
    // Cancel also goes through ApplyImplantChoices, but with the character's present implants and
    // false as the second argument.
    connect(buttons, &QDialogButtonBox::rejected, this, [this, &character] {
        character.ApplyImplantChoices(character.implants, false);
        reject();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void AddBlankCharacter(Controller &controller, QWidget *parent)
{
    TAccounts *accounts = controller.accounts();
    // A new character has to belong to an account, so without one the form is not shown at all.
    if (!accounts || accounts->count() == 0) {
        controller.prompter().info(QStringLiteral("add an account first"));
        return;
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Add a blank character"));
    auto *account = new QComboBox(&dialog);
    for (qsizetype i = 0; i < accounts->count(); ++i)
        account->addItem(accounts->at(i)->userName);
    auto *name = new QLineEdit(&dialog);
    auto *id = new QSpinBox(&dialog);
    id->setRange(1, std::numeric_limits<int>::max());
    // The fraction is cut off before multiplying: a value of 45000.7 suggests 450001. The user can
    // change it.
    id->setValue(int(TDateTime::now().value()) * 10 + 1); // any free number will do
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("account"), account);
    form->addRow(QStringLiteral("name"), name);
    form->addRow(QStringLiteral("character ID"), id);
    QList<QSpinBox *> attributes;
    for (const char *attribute : kAttributeNames) {
        auto *value = new QSpinBox(&dialog);
        value->setRange(1, 30);
        value->setValue(8);
        form->addRow(QString::fromLatin1(attribute), value);
        attributes << value;
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The widgets are still alive after exec() because the dialog that owns them is a local
    // object, so their values can be read below.
    if (dialog.exec() != QDialog::Accepted)
        return;
    TAttributes base;
    for (int i = 0; i < 5; ++i)
        *attributeField(base, i) = attributes[i]->value();
    const QString refusal = accounts->AddBlankCharacter(account->currentText(), name->text().trimmed(), id->value(),
                                                        base, controller.scripts());
    // An empty text means success, and the character list is reloaded in that case alone. After a
    // refusal the form is already closed, so the entries have to be typed again.
    if (!refusal.isEmpty())
        controller.prompter().info(refusal);
    else
        controller.ReloadCharacterList();
}

SkillOfflineDialog::SkillOfflineDialog(const TCharacter &character, const QString &skillName, QWidget *parent)
    : QDialog(parent), m_level(new QComboBox(this)), m_points(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Change off-line properties"));
    // Without a database or a matching skill, m_skill is null and the rank falls back to 0.
    m_skill = character.database() ? character.database()->FindSkill(skillName) : nullptr;
    m_rank = m_skill ? m_skill->rank : 0;
    for (int l = 0; l <= 5; ++l)
        m_level->addItem(QString::number(l));
    // Twelve digits fit easily into a qint64 and no sign can be typed, so the conversions below
    // cannot overflow or turn negative. An emptied field reads as 0.
    m_points->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,12}")), m_points));
    // A negative level is shown as 0, since the list starts there.
    const int level = std::max(0, character.SkillLevel(skillName));
    m_level->setCurrentIndex(level);
    m_points->setText(QString::number(character.SkillPointsOf(skillName)));
    // The two fields update each other without looping, because activated and textEdited fire for
    // user input and not for setCurrentIndex or setText. With currentIndexChanged here, typed
    // points could be overwritten by the standard amount for their level.
    connect(m_level, &QComboBox::activated, this, [this](int chosen) {
        m_points->setText(QString::number(SkillPointsForLevel(chosen, m_rank)));
    });
    connect(m_points, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int l = LevelForSkillPoints(m_skill, text.toLongLong());
        // A negative result means that no level fits the points, and the shown level stays.
        if (l >= 0)
            m_level->setCurrentIndex(l);
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("skill"), new QLabel(skillName, this));
    form->addRow(QStringLiteral("level"), m_level);
    form->addRow(QStringLiteral("skill points"), m_points);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int SkillOfflineDialog::level() const
{
    // Works as the level because the entries 0 to 5 were added in that order.
    return m_level->currentIndex();
}

qint64 SkillOfflineDialog::points() const
{
    return m_points->text().toLongLong();
}

namespace {
// Shows a problem text if there is one and turns it into the callers' result, where empty means
// success.
bool reportOutcome(Controller &controller, const QString &problem)
{
    if (!problem.isEmpty())
        controller.prompter().error(problem);
    return problem.isEmpty();
}
} // namespace

bool TrainSkillOffline(Controller &controller, TCharacter &character, const QString &skillName, QWidget *)
{
    // Level 5 is the top, so there is nothing left to train. Checking first spares the user a
    // confirmation for a change that would be refused.
    if (character.SkillLevel(skillName) == 5) {
        controller.prompter().info(QString::fromLatin1(CharacterDocuments::kLevel5));
        return false;
    }
    if (!controller.ConfirmManualChange())
        return false;
    return reportOutcome(controller, CharacterDocuments(controller).StartTraining(character, skillName));
}

bool SetSkillOffline(Controller &controller, TCharacter &character, const QString &skillName, QWidget *parent)
{
    // The skill in training cannot be edited this way. The pointer is tested first because it may
    // be null when nothing is being trained.
    if (character.trainingSkill && character.trainingSkill->BaseName().compare(skillName, Qt::CaseInsensitive) == 0) {
        controller.prompter().info(QString::fromLatin1(CharacterDocuments::kTrainingSkill));
        return false;
    }
    SkillOfflineDialog dialog(character, skillName, parent);
    // The order matters: confirmation is asked for after OK, so cancelling the form brings up no
    // further question.
    if (dialog.exec() != QDialog::Accepted || !controller.ConfirmManualChange())
        return false;
    return reportOutcome(controller,
                         CharacterDocuments(controller).SetOffline(character, skillName, dialog.level(), dialog.points()));
}

bool UntrainSkillOffline(Controller &controller, TCharacter &character, const QString &skillName, QWidget *)
{
    // No check on the skill comes first here; an objection can still come back as the text from
    // Untrain, which reportOutcome shows.
    if (!controller.ConfirmManualChange())
        return false;
    return reportOutcome(controller, CharacterDocuments(controller).Untrain(character, skillName));
}
