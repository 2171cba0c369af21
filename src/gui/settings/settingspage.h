#pragma once

#include "storage/cfg.h"

#include <QList>
#include <QWidget>

#include <utility>
#include <variant>

class QFormLayout;

// One row of a settings page: its caption, how it is edited and the TCFG field behind it. The helpers
// pair each kind with the only field type it can edit.
struct TSettingBinding {
    enum class Kind { Check, InverseCheck, Number, Text, Secret, Choice, Folder };
    using Field = std::variant<bool *, int *, QString *, TUpdateMode *, TBubbleDateFormat *>;

    QString caption;
    Kind kind;
    Field field;
    int minimum = 0;
    int maximum = 0;
    QList<std::pair<QString, int>> choices = {}; // text, field value
    QString name = {};                           // the editor's object name when the caption is not unique

    TSettingBinding named(const QString &objectName) const {
        TSettingBinding b = *this;
        b.name = objectName;
        return b;
    }

    static TSettingBinding check(const QString &caption, bool &field) {
        return {caption, Kind::Check, &field};
    }
    static TSettingBinding inverseCheck(const QString &caption, bool &field) {
        return {caption, Kind::InverseCheck, &field};
    }
    static TSettingBinding number(const QString &caption, int &field, int minimum, int maximum) {
        return {caption, Kind::Number, &field, minimum, maximum};
    }
    static TSettingBinding text(const QString &caption, QString &field) {
        return {caption, Kind::Text, &field};
    }
    // The field holds the enciphered form; the page shows and takes clear text.
    static TSettingBinding secret(const QString &caption, QString &field) {
        return {caption, Kind::Secret, &field};
    }
    // The field holds a stored folder form; the page shows it expanded.
    static TSettingBinding folder(const QString &caption, QString &field) {
        return {caption, Kind::Folder, &field};
    }
    template <class Value>
    static TSettingBinding choice(const QString &caption, Value &field,
                                  const QList<std::pair<QString, Value>> &items) {
        TSettingBinding b{caption, Kind::Choice, &field};
        for (const auto &[text, value] : items)
            b.choices.append({text, int(value)});
        return b;
    }
};

// A page of the settings dialog. The editors are the working copy: nothing reaches TCFG before apply().
// Each editor's object name is its caption, or the name given to its row.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(const QString &title, TCFG &cfg, QWidget *parent = nullptr);
    ~SettingsPage() override;

    QString title() const { return m_title; }
    // Writes the edited values into TCFG; called on OK only.
    virtual void apply();

protected:
    void addRows(const QList<TSettingBinding> &rows);
    QFormLayout *form() const { return m_form; }
    TCFG &cfg() const { return m_cfg; }

private:
    struct Row {
        TSettingBinding binding;
        QWidget *editor;
        QString shown; // Secret and Folder: the text first shown, so an untouched value is kept as stored
    };
    QWidget *addEditor(const TSettingBinding &binding, QString &shown);
    void applyRow(const Row &row);

    QString m_title;
    TCFG &m_cfg;
    QFormLayout *m_form;
    QList<Row> m_rows;
};
