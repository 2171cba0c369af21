/*
 * Shows one character's properties in a three-column tree, with a notes editor and a column of
 * command buttons. ShowCharacter() loads the notes and fills m_rows, showRows() turns those rows
 * into tree items, and tick() then updates m_rows and copies just the two live rows into the
 * existing items. Edits to the notes go straight into the character's scripts through
 * notesEdited(), which m_filling and a null m_character hold back while the view fills itself.
 * Column widths pass between the tree's header and the controller's layout settings in
 * applyLayout() and storeLayout().
 */
#include "characterpropertyview.h"

#include "controller.h"
#include "model/character.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Red sits in the lowest byte, the reverse of the usual RRGGBB order: 0x0080FF gives red 255,
// green 128, blue 0.
QColor stored(int colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void styleRow(QTreeWidgetItem *item, TPropertyStyle style)
{
    // The bound must match the three header labels set in the constructor.
    for (int c = 0; c < 3; ++c) {
        QFont font = item->font(c);
        font.setBold(style == TPropertyStyle::Warning);
        item->setFont(c, font);
        switch (style) {
        // The clone styles leave the background alone. That works because showRows() makes new
        // items for each fill, so no earlier warning background can remain.
        case TPropertyStyle::CloneMissing:
            item->setForeground(c, stored(kCloneMissingColour));
            break;
        case TPropertyStyle::CloneTooSmall:
            item->setForeground(c, QColor(Qt::red));
            break;
        case TPropertyStyle::Warning:
            item->setForeground(c, QColor(Qt::red));
            item->setBackground(c, stored(kWarningBackground));
            break;
        case TPropertyStyle::Normal:
            // An empty variant removes the colour, so the cell follows the palette again instead
            // of a fixed colour.
            item->setData(c, Qt::ForegroundRole, QVariant());
            item->setData(c, Qt::BackgroundRole, QVariant());
            break;
        }
    }
}
} // namespace

CharacterPropertyView::CharacterPropertyView(Controller &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_list(new QTreeWidget(this)), m_notes(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("characterInformation"));
    m_list->setObjectName(QStringLiteral("characterProperties"));
    m_list->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value"), QStringLiteral("Information")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Has to follow setHeaderLabels(): a new tree has one column, so sections 1 and 2 would not
    // exist yet.
    applyLayout();
    m_notes->setObjectName(QStringLiteral("characterNotes"));
    connect(m_notes, &QPlainTextEdit::textChanged, this, &CharacterPropertyView::notesEdited);

    auto *buttons = new QVBoxLayout;
    // These captions are also the keys that button() searches by. Changing one means changing the
    // lookups in this constructor and in ShowCharacter() as well, or they find no button.
    for (const char *text : {"Show XML..", "Refresh Character Info", "Skillpoint Graph..", "Skills by Category",
                             "Skills by Training Time", "Queued Skills", "Levels Per Category", "ISK Graph"}) {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        b->setEnabled(false);
        buttons->addWidget(b);
        m_buttons << b;
    }
    connect(button(QStringLiteral("Refresh Character Info")), &QPushButton::clicked, this,
            &CharacterPropertyView::refreshRequested);
    // The caption is captured by value, because the slot runs long after the loop variable is
    // gone. It travels with the signal so the receiver can tell which chart was asked for.
    for (const QString &chart : {QStringLiteral("Skillpoint Graph.."), QStringLiteral("ISK Graph")})
        connect(button(chart), &QPushButton::clicked, this, [this, chart] { Q_EMIT chartRequested(chart); });
    m_notesButton = new QPushButton(QStringLiteral("Show Character Notes"), this);
    m_notesButton->setCheckable(true);
    // Set before toggled is connected, so showing the stored state does not write it back to the
    // settings.
    m_notesButton->setChecked(controller.cfg().ShowCharacterNotes);
    connect(m_notesButton, &QPushButton::toggled, this, [this](bool on) {
        m_controller.cfg().ShowCharacterNotes = on;
        m_notes->setVisible(on);
        try {
            // The setting in memory and the notes box have already changed by now, so a failed
            // write is logged and the choice still holds in memory.
            TIniUpdate update(m_controller.cfg().settings());
            update.ini().WriteBool(QStringLiteral("layout"), QStringLiteral("ShowCharacterNotes"), on);
            update.Commit();
        } catch (const std::exception &e) {
            m_controller.logger().LogAppError(QStringLiteral("main"), QString::fromUtf8(e.what()),
                                              QStringLiteral("ShowCharacterNotes"));
        }
    });
    buttons->addWidget(m_notesButton);
    buttons->addStretch();

    auto *title = new QLabel(QStringLiteral("Character Information"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(title);
    left->addWidget(m_list, 3);
    left->addWidget(m_notes, 1);
    auto *layoutBox = new QHBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->addLayout(left, 1);
    layoutBox->addLayout(buttons);
    m_notes->setVisible(controller.cfg().ShowCharacterNotes);
}

QPushButton *CharacterPropertyView::button(const QString &text) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == text)
            return b;
    // A miss reads the notes button, so calls made before the constructor creates it must name a
    // button already in the list.
    return text == m_notesButton->text() ? m_notesButton : nullptr;
}

void CharacterPropertyView::setNotesShown(bool shown)
{
    // With the signal blocked, the toggled handler neither stores the setting nor shows the box,
    // so the box is switched directly below.
    const QSignalBlocker quiet(m_notesButton);
    m_notesButton->setChecked(shown);
    m_notes->setVisible(shown);
}

void CharacterPropertyView::ShowCharacter(TCharacter *character)
{
    m_character = nullptr; // nothing is stored while the view fills itself
    m_filling = true;
    m_notes->clear();
    m_list->clear();
    m_rows.Clear();
    for (QPushButton *b : m_buttons)
        b->setEnabled(false);
    if (character) {
        QString notes = character->skillNotes.GetScript(QString::fromLatin1(kNotesSection));
        // Notes are stored with CRLF, while the editor works with single line feeds. One final
        // line break is dropped: "a\r\nb\r\n" is shown as "a" and "b" with no empty line after
        // them, and a later edit is stored without that final break.
        notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (notes.endsWith(u'\n'))
            notes.chop(1);
        m_notes->setPlainText(notes);
        // Only the commands whose windows exist can run.
        button(QStringLiteral("Refresh Character Info"))->setEnabled(true);
        m_rows.Fill(*character, m_controller.cfg());
        m_character = character;
    }
    m_filling = false;
    showRows();
    // tick() writes into items that showRows() has made, so it must come after it.
    if (m_character && m_character->trainingSkill)
        tick();
}

void CharacterPropertyView::showRows()
{
    m_list->clear();
    for (const TPropertyRow &row : m_rows.rows()) {
        auto *item = new QTreeWidgetItem(m_list, {row.property, row.value, row.information});
        styleRow(item, row.style);
    }
}

void CharacterPropertyView::tick()
{
    if (!m_character)
        return;
    try {
        m_rows.Tick(*m_character);
    } catch (const std::exception &e) {
        const TSkill *skill = m_character->trainingSkill;
        m_controller.logger().LogError(
            QStringLiteral("%1: %2").arg(m_character->name, skill ? skill->BaseName() : QString()),
            QString::fromUtf8(e.what()), TLogger::kCaughtException, QStringLiteral("updateTrainingInfo"));
        // The tree keeps its last values when the update throws.
        return;
    }
    // Only the two live rows change between fills.
    for (const QString &property : {QStringLiteral("training left"), QStringLiteral("training complete")}) {
        const TPropertyRow *row = m_rows.Find(property);
        if (!row)
            continue;
        // Rows and items are matched by the text of the first column, and the first match is used.
        // A live row that is absent from m_rows or from the tree is skipped.
        const QList<QTreeWidgetItem *> items = m_list->findItems(property, Qt::MatchExactly, 0);
        if (items.isEmpty())
            continue;
        if (items.first()->text(1) != row->value)
            items.first()->setText(1, row->value);
        if (items.first()->text(2) != row->information)
            items.first()->setText(2, row->information);
    }
}

void CharacterPropertyView::notesEdited()
{
    if (m_filling || !m_character)
        return;
    QString text = m_notes->toPlainText();
    // The reverse of the conversion in ShowCharacter(). It runs on each change of the text and
    // updates the character in memory; nothing is written to disk here.
    text.replace(u'\n', QStringLiteral("\r\n"));
    m_character->skillNotes.SetScript(QString::fromLatin1(kNotesSection), text);
}

void CharacterPropertyView::applyLayout()
{
    const TLayoutSettings &layout = m_controller.layout();
    m_list->header()->resizeSection(0, layout.charPropCol0);
    m_list->header()->resizeSection(1, layout.charPropCol1);
    m_list->header()->resizeSection(2, layout.charPropCol2);
}

void CharacterPropertyView::storeLayout()
{
    TLayoutSettings &layout = m_controller.layout();
    layout.charPropCol0 = m_list->header()->sectionSize(0);
    layout.charPropCol1 = m_list->header()->sectionSize(1);
    // A tree view stretches its last section by default, so this reads the width left over in the
    // view, which can differ from the one applied.
    layout.charPropCol2 = m_list->header()->sectionSize(2);
}
