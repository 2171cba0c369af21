/*
 * Turns a list of setting bindings into form rows and writes the edited values back. A binding
 * holds a pointer to the setting, its kind and its caption; addRows() builds a matching editor and
 * remembers it in m_rows with the text first shown. Nothing reaches the settings until apply()
 * walks those rows. addEditor() and applyRow() must agree on the widget for each kind, because
 * applyRow() casts without checking.
 */
#include "settingspage.h"

#include "secretedit.h"
#include "storage/secure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <type_traits>

namespace {
using Kind = TSettingBinding::Kind;

int choiceValue(const TSettingBinding::Field &field) {
    return std::visit(
        [](auto *f) {
            // Decided at compile time, as int(*f) would not compile for a QString. The 0 merely
            // completes the visitor; a choice is meant to be bound to a number or an enum.
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(f)>, QString>)
                return 0;
            else
                return int(*f);
        },
        field);
}

// A line edit with a "..." button that opens the folder chooser at the folder shown.
QWidget *newFolderEditor(const QString &caption, const QString &folder, QWidget *parent, QLineEdit *&edit) {
    auto *box = new QWidget(parent);
    edit = new QLineEdit(folder, box);
    auto *browse = new QToolButton(box);
    browse->setText(QStringLiteral("..."));
    // The capture copies the pointer, although `edit` refers to a variable of the caller that is
    // gone by the time of a click. With the edit as context, the connection ends when the edit
    // does.
    QObject::connect(browse, &QToolButton::clicked, edit, [edit, caption] {
        const QString chosen = QFileDialog::getExistingDirectory(edit, caption, edit->text());
        // Cancelling the chooser returns an empty string, which leaves the path alone.
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(browse);
    return box;
}
} // namespace

SettingsPage::SettingsPage(const QString &title, TCFG &cfg, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_cfg(cfg)
    , m_form(new QFormLayout(this)) {}

SettingsPage::~SettingsPage() = default;

void SettingsPage::addRows(const QList<TSettingBinding> &rows) {
    for (const TSettingBinding &binding : rows) {
        QString shown;
        QWidget *editor = addEditor(binding, shown);
        // A binding without a name is found by its caption, so rewording the caption changes the
        // object name.
        editor->setObjectName(binding.name.isEmpty() ? binding.caption : binding.name);
        m_rows.append({binding, editor, shown});
    }
}

// Returns the widget that applyRow() reads, which for a folder is the line edit inside the row's
// box. `shown` is filled just for secrets and folders, where applyRow() has to detect a change.
QWidget *SettingsPage::addEditor(const TSettingBinding &b, QString &shown) {
    switch (b.kind) {
    case Kind::Check:
    case Kind::InverseCheck: {
        auto *box = new QCheckBox(b.caption, this);
        // The != flips the value for InverseCheck: a stored true gives true != true, unticked; for
        // Check it gives true != false, ticked.
        box->setChecked(*std::get<bool *>(b.field) != (b.kind == Kind::InverseCheck));
        m_form->addRow(box);
        return box;
    }
    case Kind::Number: {
        auto *spin = new QSpinBox(this);
        // The range must come before the value: a spin box starts with a maximum of 99, which
        // would cut a port of 8080 down to 99.
        spin->setRange(b.minimum, b.maximum);
        spin->setValue(*std::get<int *>(b.field));
        m_form->addRow(b.caption, spin);
        return spin;
    }
    case Kind::Text: {
        auto *edit = new QLineEdit(*std::get<QString *>(b.field), this);
        m_form->addRow(b.caption, edit);
        return edit;
    }
    case Kind::Secret: {
        auto *edit = new SecretEdit(this);
        shown = TSecure().Decipher(*std::get<QString *>(b.field));
        edit->setText(shown);
        m_form->addRow(b.caption, edit);
        return edit;
    }
    case Kind::Choice: {
        auto *combo = new QComboBox(this);
        for (const auto &[text, value] : b.choices)
            combo->addItem(text, value);
        // findData() gives -1 for a value that is not among the choices; max() then selects the
        // first entry.
        combo->setCurrentIndex(std::max(0, combo->findData(choiceValue(b.field))));
        m_form->addRow(b.caption, combo);
        return combo;
    }
    case Kind::Folder: {
        QLineEdit *edit = nullptr;
        // Kept as the exact text displayed, so applyRow() can tell an edited path from an
        // untouched one.
        shown = QDir::toNativeSeparators(m_cfg.ExpandPath(*std::get<QString *>(b.field)));
        m_form->addRow(b.caption, newFolderEditor(b.caption, shown, this, edit));
        return edit;
    }
    }
    return nullptr;
}

void SettingsPage::apply() {
    for (const Row &row : std::as_const(m_rows))
        applyRow(row);
}

void SettingsPage::applyRow(const Row &row) {
    const TSettingBinding &b = row.binding;
    switch (b.kind) {
    // The same != undoes the flip made for display: a ticked InverseCheck stores true != true,
    // which is false.
    case Kind::Check:
    case Kind::InverseCheck:
        *std::get<bool *>(b.field) =
            static_cast<QCheckBox *>(row.editor)->isChecked() != (b.kind == Kind::InverseCheck);
        break;
    case Kind::Number:
        *std::get<int *>(b.field) = static_cast<QSpinBox *>(row.editor)->value();
        break;
    case Kind::Text:
        *std::get<QString *>(b.field) = static_cast<QLineEdit *>(row.editor)->text().trimmed();
        break;
    case Kind::Secret:
        // Untouched stays as stored: a value that was never this cipher's output must survive.
        if (const QString typed = static_cast<SecretEdit *>(row.editor)->text(); typed != row.shown)
            *std::get<QString *>(b.field) = TSecure().Encipher(typed);
        break;
    case Kind::Choice: {
        const int value = static_cast<QComboBox *>(row.editor)->currentData().toInt();
        std::visit(
            [value](auto *field) {
                using T = std::remove_pointer_t<decltype(field)>;
                // The cast turns the item's number back into the field's own type, which may be an
                // enum.
                if constexpr (!std::is_same_v<T, QString>)
                    *field = static_cast<T>(value);
            },
            b.field);
        break;
    }
    case Kind::Folder:
        // An untouched path is skipped so that its stored form is not replaced by the expanded
        // one. An emptied edit is skipped too, and the old folder stays.
        if (const QString typed = static_cast<QLineEdit *>(row.editor)->text().trimmed();
            typed != row.shown && !typed.isEmpty()) {
            // A reference into the settings, so the folder created below is the one the stored
            // form expands to.
            QString &stored = *std::get<QString *>(b.field);
            stored = m_cfg.StorePath(typed);
            // The program expects its folders to exist, as it makes them at start-up.
            QDir().mkpath(m_cfg.ExpandPath(stored));
        }
        break;
    }
}
