/*
 * Edits a character's signature script in a dialog and previews the pictures it produces. The
 * widgets, together with the font and colour members, are the working copy: setState() fills them
 * from a parsed script and state() collects them again for storing, saving or rendering. m_loading
 * marks changes made by code, so that the signal handlers do not take them for user edits. A
 * preview is rendered in the background from the current state, and its pictures are then played
 * one after another by a timer. Edits reach the character on OK or when another character is
 * chosen.
 */
#include "signaturebuilder.h"

#include "controller.h"
#include "model/character.h"
#include "prompter.h"
#include "signatureimages.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Makes the one-line list caption for a page: "a#LF#b" becomes "a / b". The real text stays in the
// item's user data, since the caption cannot be turned back reliably.
QString pageLabel(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("#LF#"), QStringLiteral(" / "), Qt::CaseInsensitive);
    return shown.isEmpty() ? QStringLiteral("(empty page)") : shown;
}

QComboBox *choices(const QStringList &texts)
{
    auto *box = new QComboBox;
    box->addItems(texts);
    return box;
}

QSpinBox *number(int min, int max)
{
    auto *box = new QSpinBox;
    box->setRange(min, max);
    return box;
}

} // namespace

// Builds the widgets first, connects the signals next and loads the first character last, so that
// filling the boxes triggers no handler. Widgets made without a parent get one when their layout
// is installed.
SignatureBuilder::SignatureBuilder(Controller &controller, TCharacter *current, QWidget *parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setWindowTitle(QStringLiteral("Signature Builder"));
    for (TCharacter *c : controller.characterList())
        if (c && c->visible && !c->deleted)
            m_characters << c;

    // Entries follow the order of m_characters, because the box index is used directly as an index
    // into that list.
    m_characterBox = new QComboBox;
    for (const TCharacter *c : std::as_const(m_characters))
        m_characterBox->addItem(c->name);
    m_file = new QLineEdit;
    m_file->setReadOnly(true);
    auto *load = new QPushButton(QStringLiteral("Load"));
    auto *saveAs = new QPushButton(QStringLiteral("Save as"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("character")));
    top->addWidget(m_characterBox);
    top->addWidget(m_file, 1);
    top->addWidget(load);
    top->addWidget(saveAs);

    // Pages: a checkable list (the enable flags) and the selected page's text.
    m_pages = new QListWidget;
    m_pageText = new QPlainTextEdit;
    m_pageText->setPlaceholderText(QStringLiteral("page text: tags, %VARIABLES%, #LF# between lines"));
    auto *addButton = new QPushButton(QStringLiteral("Add page"));
    auto *removeButton = new QPushButton(QStringLiteral("Remove page"));
    auto *fontTag = new QPushButton(QStringLiteral("Insert font.."));
    auto *pageButtons = new QHBoxLayout;
    pageButtons->addWidget(addButton);
    pageButtons->addWidget(removeButton);
    pageButtons->addWidget(fontTag);
    pageButtons->addStretch();
    auto *pagesBox = new QGroupBox(QStringLiteral("pages"));
    auto *pagesLayout = new QVBoxLayout(pagesBox);
    pagesLayout->addWidget(m_pages);
    pagesLayout->addLayout(pageButtons);
    pagesLayout->addWidget(m_pageText);

    // Options.
    m_eveFont = new QCheckBox(QStringLiteral("EVE font"));
    m_fontButton = new QPushButton;
    m_fontColor = new QPushButton;
    m_bgColor = new QPushButton;
    m_transparentFont = new QCheckBox(QStringLiteral("transparent font"));
    m_useBackground = new QCheckBox(QStringLiteral("use background image"));
    m_background = new QLineEdit;
    auto *browse = new QPushButton(QStringLiteral("..."));
    m_clips = new QCheckBox(QStringLiteral("background sets the size"));
    // For the choice boxes, state() stores the index and setState() selects by it, so the order of
    // the texts is part of the script's meaning. Reordering a list would change what stored
    // scripts select.
    m_align = choices(SigAlignTexts());
    m_xPos = number(-TSigGenerator::kMaxSide, TSigGenerator::kMaxSide);
    m_yPos = number(-TSigGenerator::kMaxSide, TSigGenerator::kMaxSide);
    m_minWidth = number(0, TSigGenerator::kMaxSide);
    m_minHeight = number(0, TSigGenerator::kMaxSide);
    m_interval = number(0, 65535);
    m_interval->setSuffix(QStringLiteral(" ms"));
    m_antiAlias = choices(SigAntiAliasTexts());
    m_imageType = choices(SigImageTypeTexts());
    m_dither = choices(SigDitherTexts());
    m_reduction = choices(SigColorReductionTexts());
    // LZW compatible is stored as 0 and RLE as 1.
    m_compression = choices({QStringLiteral("LZW compatible"), QStringLiteral("RLE")});
    m_transparency = choices(SigTransparencyTexts());
    m_transparentButton = new QPushButton;
    auto *backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(m_background, 1);
    backgroundRow->addWidget(browse);
    auto *options = new QFormLayout;
    options->addRow(m_eveFont, m_fontButton);
    options->addRow(QStringLiteral("font colour"), m_fontColor);
    options->addRow(QStringLiteral("background colour"), m_bgColor);
    options->addRow(QString(), m_transparentFont);
    options->addRow(m_useBackground, backgroundRow);
    options->addRow(QString(), m_clips);
    options->addRow(QStringLiteral("alignment"), m_align);
    options->addRow(QStringLiteral("x offset"), m_xPos);
    options->addRow(QStringLiteral("y offset"), m_yPos);
    options->addRow(QStringLiteral("minimum width"), m_minWidth);
    options->addRow(QStringLiteral("minimum height"), m_minHeight);
    options->addRow(QStringLiteral("page interval"), m_interval);
    options->addRow(QStringLiteral("smoothing"), m_antiAlias);
    options->addRow(QStringLiteral("output format"), m_imageType);
    options->addRow(QStringLiteral("GIF dithering"), m_dither);
    options->addRow(QStringLiteral("GIF colours"), m_reduction);
    options->addRow(QStringLiteral("GIF compression"), m_compression);
    options->addRow(QStringLiteral("GIF transparency"), m_transparency);
    options->addRow(QStringLiteral("transparent colour"), m_transparentButton);
    auto *optionsBox = new QGroupBox(QStringLiteral("options"));
    optionsBox->setLayout(options);

    // Preview.
    m_live = new QCheckBox(QStringLiteral("Live data"));
    m_liveWarning = new QLabel(QStringLiteral("may cause application to freeze"));
    m_liveWarning->setVisible(false);
    m_generate = new QPushButton(QStringLiteral("Generate"));
    m_preview = new QLabel;
    m_preview->setMinimumSize(400, 100);
    m_preview->setAlignment(Qt::AlignCenter);
    auto *previewArea = new QScrollArea;
    previewArea->setWidget(m_preview);
    previewArea->setWidgetResizable(true);
    m_status = new QLabel;
    auto *previewRow = new QHBoxLayout;
    previewRow->addWidget(m_generate);
    previewRow->addWidget(m_live);
    previewRow->addWidget(m_liveWarning);
    previewRow->addStretch();
    previewRow->addWidget(m_status);

    auto *middle = new QHBoxLayout;
    middle->addWidget(pagesBox, 3);
    middle->addWidget(optionsBox, 2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(previewRow);
    layout->addWidget(previewArea, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, &SignatureBuilder::loadScript);
    connect(saveAs, &QPushButton::clicked, this, &SignatureBuilder::saveScriptAs);
    connect(m_pages, &QListWidget::currentRowChanged, this, &SignatureBuilder::pageSelected);
    // Ticking a page arrives here as an item change, which may alter the number of enabled pages
    // and with it the output format.
    connect(m_pages, &QListWidget::itemChanged, this, &SignatureBuilder::updateLocks);
    connect(m_pageText, &QPlainTextEdit::textChanged, this, &SignatureBuilder::pageTextEdited);
    connect(addButton, &QPushButton::clicked, this, &SignatureBuilder::addPage);
    connect(removeButton, &QPushButton::clicked, this, &SignatureBuilder::removePage);
    connect(fontTag, &QPushButton::clicked, this, &SignatureBuilder::insertFontTag);
    connect(m_fontButton, &QPushButton::clicked, this, &SignatureBuilder::chooseFont);
    connect(m_fontColor, &QPushButton::clicked, this, [this] { chooseColor(&m_font.color, m_fontColor); });
    connect(m_bgColor, &QPushButton::clicked, this, [this] { chooseColor(&m_backgroundColor, m_bgColor); });
    connect(m_transparentButton, &QPushButton::clicked, this,
            [this] { chooseColor(&m_transparentColor, m_transparentButton); });
    connect(browse, &QPushButton::clicked, this, &SignatureBuilder::chooseBackground);
    connect(m_eveFont, &QCheckBox::toggled, this, &SignatureBuilder::updateLocks);
    connect(m_transparency, &QComboBox::currentIndexChanged, this, &SignatureBuilder::updateLocks);
    connect(m_live, &QCheckBox::toggled, m_liveWarning, &QLabel::setVisible);
    connect(m_generate, &QPushButton::clicked, this, &SignatureBuilder::generate);
    // The old character is stored before the new one is loaded, since loadCharacter() overwrites
    // both the widgets and m_selected. What is stored at this point stays stored even if the
    // dialog is cancelled later.
    connect(m_characterBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_loading)
            return;
        storeCharacter();
        loadCharacter(index);
    });
    connect(&m_animation, &QTimer::timeout, this, &SignatureBuilder::showFrame);
    // Single shot, because showFrame() restarts the timer with the delay of the picture just
    // shown.
    m_animation.setSingleShot(true);

    // A character that is null, hidden or deleted is not in the list, so indexOf gives -1 and the
    // first entry is used instead.
    const qsizetype at = m_characters.indexOf(current);
    const int first = at < 0 ? 0 : int(at);
    // The flag keeps the index handler from storing the still unfilled widgets into a character.
    // The load is then done by hand, which also covers index 0, where the box would send no
    // signal.
    m_loading = true;
    m_characterBox->setCurrentIndex(first);
    m_loading = false;
    loadCharacter(first);
}

// Shows the colour on its own button, with the text in black or white for contrast: white has
// lightness 255 and gets black text, black has 0 and gets white text.
void SignatureBuilder::paintSwatch(QPushButton *button, int color)
{
    const QColor c(TSigGenerator::ToRgb(color));
    button->setText(c.name());
    button->setStyleSheet(QStringLiteral("background-color: %1; color: %2")
                              .arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
}

// Collects the script settings from the widgets. Font and colours come from members, as their
// buttons merely display them. Anything added here needs its counterpart in setState(), or it is
// lost when a script is loaded.
TSettings SignatureBuilder::state() const
{
    TSettings s;
    s.textAlign = m_align->currentIndex();
    s.minWidth = m_minWidth->value();
    s.minHeight = m_minHeight->value();
    s.interval = m_interval->value();
    s.eveFont = m_eveFont->isChecked();
    s.font = m_font;
    s.fontTransparent = m_transparentFont->isChecked();
    s.backgroundColor = m_backgroundColor;
    s.useBackground = m_useBackground->isChecked();
    s.backgroundImage = m_background->text();
    s.backgroundClips = m_clips->isChecked();
    s.xPos = m_xPos->value();
    s.yPos = m_yPos->value();
    s.antiAlias = m_antiAlias->currentIndex();
    s.ditherMode = m_dither->currentIndex();
    s.gifCompression = m_compression->currentIndex();
    s.colorReduction = m_reduction->currentIndex();
    s.transparency = m_transparency->currentIndex();
    s.transparentColor = m_transparentColor;
    for (int i = 0; i < m_pages->count(); ++i) {
        const QListWidgetItem *item = m_pages->item(i);
        // The enable flag is written in front of the text: a ticked page "Hello" becomes
        // "1#Hello", an unticked one "0#Hello".
        s.pages << (item->checkState() == Qt::Checked ? QStringLiteral("1#") : QStringLiteral("0#")) +
                       item->data(Qt::UserRole).toString();
    }
    s.imageType = m_imageType->currentIndex();
    return s;
}

// Fills the widgets from a script with the handlers muted, then brings the page editor and the
// locks up to date in one go. Spin boxes clamp what they are given, so an interval of 70000
// becomes 65535 and is stored that way afterwards.
void SignatureBuilder::setState(const TSettings &s)
{
    // The former value is restored rather than set to false, so that a call made while loading
    // does not unmute the handlers too early.
    const bool wasLoading = m_loading;
    m_loading = true;
    m_align->setCurrentIndex(s.textAlign);
    m_minWidth->setValue(s.minWidth);
    m_minHeight->setValue(s.minHeight);
    m_interval->setValue(s.interval);
    m_eveFont->setChecked(s.eveFont);
    m_font = s.font;
    m_transparentFont->setChecked(s.fontTransparent);
    m_backgroundColor = s.backgroundColor;
    m_useBackground->setChecked(s.useBackground);
    m_background->setText(s.backgroundImage);
    m_clips->setChecked(s.backgroundClips);
    m_xPos->setValue(s.xPos);
    m_yPos->setValue(s.yPos);
    m_antiAlias->setCurrentIndex(s.antiAlias);
    m_dither->setCurrentIndex(s.ditherMode);
    m_compression->setCurrentIndex(s.gifCompression);
    m_reduction->setCurrentIndex(s.colorReduction);
    m_transparency->setCurrentIndex(s.transparency);
    m_transparentColor = s.transparentColor;
    m_imageType->setCurrentIndex(s.imageType);
    m_pages->clear();
    for (const QString &page : s.pages) {
        // Undoes the prefix from state(): "0#Hello" gives an unticked item with the text "Hello".
        // The first character decides the tick, and mid(2) drops the flag and its "#".
        auto *item = new QListWidgetItem(pageLabel(page.mid(2)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(page.startsWith(u'1') ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, page.mid(2));
        m_pages->addItem(item);
    }
    m_fontButton->setText(QStringLiteral("%1, %2 pt").arg(m_font.name.isEmpty() ? QStringLiteral("default font") : m_font.name)
                              .arg(m_font.size));
    paintSwatch(m_fontColor, m_font.color);
    paintSwatch(m_bgColor, m_backgroundColor);
    paintSwatch(m_transparentButton, m_transparentColor);
    m_loading = wasLoading;
    // Has to follow the restored flag, because updateLocks() does nothing while loading.
    // pageSelected() is called directly as well, so the editor is refreshed even if the row change
    // sends no signal, as with an empty list.
    m_pages->setCurrentRow(m_pages->count() > 0 ? 0 : -1);
    pageSelected();
    updateLocks();
}

QString SignatureBuilder::fileName() const { return m_file->text(); }

void SignatureBuilder::loadCharacter(int index)
{
    // Remembered before the range check, so with an invalid index storeCharacter() and generate()
    // find it out of range too and leave the characters alone.
    m_selected = index;
    if (index < 0 || index >= m_characters.size())
        return;
    const TCharacter *c = m_characters.at(index);
    m_file->setText(c->signatureFile.isEmpty() ? c->DefaultSignatureFile() : c->signatureFile);
    setState(ParseScript(c->signatureScript));
    // Drops the preview of the previous character. If the timer still fires, showFrame() finds no
    // pictures and does not restart it.
    m_frames.clear();
    m_preview->clear();
    m_status->clear();
}

// Writes the working copy into the character's own fields; the script file itself is written by
// saveScriptAs(). A default file name that was merely displayed becomes the character's file name
// here.
void SignatureBuilder::storeCharacter()
{
    if (m_selected < 0 || m_selected >= m_characters.size())
        return;
    TCharacter *c = m_characters.at(m_selected);
    c->signatureFile = m_file->text();
    c->signatureScript = WriteScript(state(), SignatureImages::ScriptFolder(m_file->text()));
}

// OK, Cancel and closing the window end up here, which makes it the one place to store on
// acceptance and to stop the animation.
void SignatureBuilder::done(int result)
{
    if (result == QDialog::Accepted)
        storeCharacter();
    m_animation.stop();
    QDialog::done(result);
}

// Replaces the working copy with a script file read as UTF-8. The character is not touched yet,
// and a cancelled or failed read leaves the dialog as it was.
void SignatureBuilder::loadScript()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load"), QFileInfo(m_file->text()).absolutePath(),
                                                      QStringLiteral("signature files (*.sig);;all files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_controller.prompter().error(QStringLiteral("unable to read %1").arg(path));
        return;
    }
    m_file->setText(path);
    setState(ParseScript(QString::fromUtf8(file.readAll())));
}

void SignatureBuilder::saveScriptAs()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as"), m_file->text(),
                                                      QStringLiteral("signature files (*.sig);;all files (*)"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing file intact. The checks run in order and stop at the first failure.
    QSaveFile file(path);
    // The folder is that of the new path, not of the file shown so far. Lines are joined with CR
    // LF, and one more ends the last line.
    const QByteArray bytes = WriteScript(state(), SignatureImages::ScriptFolder(path)).join(QStringLiteral("\r\n")).toUtf8() +
                             "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_controller.prompter().error(QStringLiteral("unable to write %1").arg(path));
        return;
    }
    m_file->setText(path);
}

// Shows the current page's stored text, with "#LF#" as it stands, and disables the editor if there
// is no page. The flag stops pageTextEdited() from writing this text back as an edit.
void SignatureBuilder::pageSelected()
{
    const QListWidgetItem *item = m_pages->currentItem();
    const bool wasLoading = m_loading;
    m_loading = true;
    m_pageText->setPlainText(item ? item->data(Qt::UserRole).toString() : QString());
    m_pageText->setEnabled(item != nullptr);
    m_loading = wasLoading;
}

void SignatureBuilder::pageTextEdited()
{
    if (m_loading)
        return;
    QListWidgetItem *item = m_pages->currentItem();
    if (!item)
        return;
    // Line breaks are the page's "#LF#": a script line holds one page.
    QString text = m_pageText->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("#LF#"));
    // Changing the item's data and caption sends itemChanged; the flag lets updateLocks() ignore
    // it, as the ticks have not changed.
    const bool wasLoading = m_loading;
    m_loading = true;
    item->setData(Qt::UserRole, text);
    item->setText(pageLabel(text));
    m_loading = wasLoading;
}

// Adds an empty, enabled page and makes it current, which shows it in the editor. The locks are
// updated by hand because inserting an item sends no itemChanged.
void SignatureBuilder::addPage()
{
    auto *item = new QListWidgetItem(pageLabel(QString()));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    item->setData(Qt::UserRole, QString());
    m_pages->addItem(item);
    m_pages->setCurrentItem(item);
    updateLocks();
}

void SignatureBuilder::removePage()
{
    // takeItem() passes ownership to the caller, hence the delete. With no current page it returns
    // null, and deleting null does nothing.
    delete m_pages->takeItem(m_pages->currentRow());
    pageSelected();
    updateLocks();
}

// Asks for a font and then a colour, and cancelling either leaves the text unchanged.
void SignatureBuilder::insertFontTag()
{
    bool ok = false;
    QFont initial;
    if (!m_font.name.isEmpty())
        initial.setFamily(m_font.name);
    const QFont chosen = QFontDialog::getFont(&ok, initial, this, QStringLiteral("font of the selection"));
    if (!ok)
        return;
    const QColor color = QColorDialog::getColor(QColor(TSigGenerator::ToRgb(m_font.color)), this);
    if (!color.isValid())
        return;
    const TSigFont font{chosen.family(), chosen.pointSize(), TSigGenerator::FromRgb(color.rgb()), chosen.bold(),
                        chosen.italic(), chosen.underline(), chosen.strikeOut()};
    QTextCursor cursor = m_pageText->textCursor();
    // The argument is built before the insertion replaces the selection, so the selected text ends
    // up between the tags. Without a selection the two tags are inserted side by side. The change
    // then reaches the page through pageTextEdited().
    cursor.insertText(FontToTag(font) + cursor.selectedText() + QStringLiteral("[/FONT]"));
}

void SignatureBuilder::chooseFont()
{
    bool ok = false;
    QFont initial;
    if (!m_font.name.isEmpty())
        initial.setFamily(m_font.name);
    if (m_font.size > 0)
        initial.setPointSize(m_font.size);
    const QFont chosen = QFontDialog::getFont(&ok, initial, this, QStringLiteral("signature font"));
    if (!ok)
        return;
    // The fields are set one by one so that the colour, which the font dialog does not offer, is
    // kept.
    m_font.name = chosen.family();
    m_font.size = chosen.pointSize();
    m_font.bold = chosen.bold();
    m_font.italic = chosen.italic();
    m_font.underline = chosen.underline();
    m_font.strikeout = chosen.strikeOut();
    m_eveFont->setChecked(false);
    m_fontButton->setText(QStringLiteral("%1, %2 pt").arg(m_font.name).arg(m_font.size));
}

// Shared by the three colour buttons: the pointer names the member to change and the button is the
// swatch to repaint. Colours are kept in the generator's own int form, hence the conversion both
// ways. A cancelled dialog returns an invalid colour and changes nothing.
void SignatureBuilder::chooseColor(int *color, QPushButton *button)
{
    const QColor chosen = QColorDialog::getColor(QColor(TSigGenerator::ToRgb(*color)), this);
    if (!chosen.isValid())
        return;
    *color = TSigGenerator::FromRgb(chosen.rgb());
    paintSwatch(button, *color);
}

void SignatureBuilder::chooseBackground()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("background image"),
                                                      SignatureImages::ScriptFolder(m_file->text()),
                                                      QStringLiteral("images (*.bmp *.jpg *.jpeg *.gif)"));
    if (path.isEmpty())
        return;
    m_background->setText(path);
    // Picking an image also switches its use on, so the choice takes effect without a second
    // click.
    m_useBackground->setChecked(true);
}

// Derives the enabled state of dependent widgets from the current choices. It must run after
// whatever changes the number of ticked pages, as well as after a load.
void SignatureBuilder::updateLocks()
{
    if (m_loading)
        return;
    // Several enabled pages make an animation, which only a GIF holds.
    int enabled = 0;
    for (int i = 0; i < m_pages->count(); ++i)
        enabled += m_pages->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // With two pages ticked the format is set to GIF and locked. Unticking one unlocks the box,
    // but GIF stays selected, as the earlier format is not remembered.
    if (enabled > 1)
        m_imageType->setCurrentIndex(kImageGif);
    m_imageType->setEnabled(enabled <= 1);
    m_fontButton->setEnabled(!m_eveFont->isChecked());
    m_transparentButton->setEnabled(m_transparency->currentIndex() == kTransparencyManual);
}

// Renders the working copy, stored or not, in the background. m_rendering admits one run at a time
// and is cleared in the callback, so the callback has to run on failure too.
void SignatureBuilder::generate()
{
    if (m_rendering || m_selected < 0 || m_selected >= m_characters.size())
        return;
    const TCharacter &c = *m_characters.at(m_selected);
    auto generator = std::make_shared<TSigGenerator>();
    // Setup comes first so that the dialog's folder, script and live choice set below take the
    // place of whatever it puts there.
    m_controller.signatures().Setup(*generator, c);
    generator->folder = SignatureImages::ScriptFolder(m_file->text());
    generator->scriptText = WriteScript(state(), generator->folder).join(QLatin1Char('\n'));
    generator->live = m_live->isChecked();
    generator->keepPicture = true;
    generator->outputPath = m_controller.cfg().ExportDir() + c.FileSafeName();
    QDir().mkpath(m_controller.cfg().ExportDir());
    m_rendering = true;
    m_generate->setEnabled(false);
    m_status->setText(QStringLiteral("generating..."));
    SignatureImages::RunInBackground(generator, this, [this](const TSigGenerator &g) {
        m_rendering = false;
        m_generate->setEnabled(true);
        // The pictures are copied into the dialog, and index and timer are reset, so the new
        // animation starts at its first picture and no tick of the old one interferes.
        m_frames = g.pictures;
        m_frameIndex = 0;
        m_animation.stop();
        // An error is reported first. No error but no pictures means that no page was ticked;
        // otherwise the size shown is that of the first picture.
        if (g.resultCode != 0)
            m_status->setText(QStringLiteral("error %1: %2").arg(g.resultCode).arg(g.errorText));
        else if (m_frames.isEmpty())
            m_status->setText(QStringLiteral("no enabled page"));
        else
            m_status->setText(QStringLiteral("%1 x %2, %3 page(s): %4")
                                  .arg(m_frames.first().bitmap.width())
                                  .arg(m_frames.first().bitmap.height())
                                  .arg(m_frames.size())
                                  .arg(QDir::toNativeSeparators(g.producedPath)));
        m_preview->clear();
        showFrame();
        // Sent after the preview is updated, for failed runs as well as for successful ones.
        Q_EMIT previewReady(g.resultCode, g.errorText);
    });
}

// Shows the current picture and, if there are several, schedules the next. The empty check also
// protects the modulo below from a division by zero.
void SignatureBuilder::showFrame()
{
    if (m_frames.isEmpty())
        return;
    // Wraps around: with 3 pictures the index runs 0, 1, 2, then 3 becomes 0 again.
    m_frameIndex %= int(m_frames.size());
    const TSigGenerator::Frame &frame = m_frames.at(m_frameIndex);
    m_preview->setPixmap(QPixmap::fromImage(frame.bitmap));
    if (m_frames.size() > 1) {
        // The lower limit of 20 ms keeps a picture with delay 0 from making the timer fire without
        // pause. A delay of 500 is used as it is.
        m_animation.start(std::max(frame.delay, 20));
        ++m_frameIndex;
    }
}

// Opens the builder as a modal dialog and returns when it is closed, so the dialog can live on the
// stack. An empty character list gives a message instead.
void OpenSignatureBuilder(Controller &controller, TCharacter *current, QWidget *parent)
{
    if (controller.characterList().isEmpty()) {
        controller.prompter().info(QStringLiteral("unable to start signature builder as no characters are present"));
        return;
    }
    SignatureBuilder builder(controller, current, parent);
    builder.exec();
}
