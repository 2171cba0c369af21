#pragma once

#include "notifications.h"
#include "settingspage.h"

class QListWidget;
class TAccounts;

// "notification": the rules by their description, each with its active box; Add, Edit, Delete. The page
// edits copies; OK puts its list, in its order, in place of the rules.
class NotificationPage final : public SettingsPage {
    Q_OBJECT
public:
    NotificationPage(TCFG &cfg, NotificationService *service, const TAccounts *accounts,
                     QWidget *parent = nullptr);

    void apply() override;

    QListWidget *list() const { return m_list; }
    // The rule editor as Add and Edit open it; returns whether it was confirmed. Tests replace it.
    std::function<bool(TMyAction &rule)> editRule;
    // The question before Delete.
    std::function<bool(const QString &question)> confirm;
    // Why a rule cannot be edited.
    std::function<void(const QString &text)> tell;
    const NotificationService::Rules &workingRules() const { return m_rules; }

    void addRule();
    void editRow(int row);
    void deleteRow(int row);

private:
    void addItem(const TMyAction &rule);

    NotificationService *m_service;
    QStringList m_characters;
    NotificationService::Rules m_rules;
    QListWidget *m_list;
};
