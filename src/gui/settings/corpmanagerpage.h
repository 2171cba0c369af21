#pragma once

#include "settingspage.h"

class Controller;
class QListWidget;

// "Corp Manager": the characters with a box for their link's `enabled`; "edit" (or a double click)
// opens the CorpManager window of the character.
class CorpManagerPage final : public SettingsPage {
    Q_OBJECT
public:
    CorpManagerPage(TCFG &cfg, Controller &controller, QWidget *parent = nullptr);

    void apply() override;
    void editRow(int row);
    QListWidget *list() const { return m_list; }

private:
    Controller &m_controller;
    QListWidget *m_list;
};
