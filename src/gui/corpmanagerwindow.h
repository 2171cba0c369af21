#pragma once

#include <QDialog>
#include <QList>

class Controller;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class SecretEdit;
class TCharacter;
struct TCorpLink;

// "CorpManager": edits one character's corporation link. Closing the window writes every field back
// into the link, the password and the shared key enciphered again.
class CorpManagerWindow final : public QDialog {
    Q_OBJECT
public:
    CorpManagerWindow(Controller &controller, TCharacter &character, QWidget *parent = nullptr);

    // The fields as a link (password and key enciphered).
    TCorpLink editedLink() const;
    void writeBack();

    void testLink();
    void viewExample();
    // "clone settings" from the named character's link.
    void cloneFrom(const QString &characterName);

    QCheckBox *enabledBox() const { return m_enabled; }
    QListWidget *sendList() const { return m_send; }
    QListWidget *retrieveList() const { return m_retrieve; }

protected:
    void done(int result) override;

private:
    void showLink(const TCorpLink &link);

    Controller &m_controller;
    TCharacter &m_character;
    QCheckBox *m_enabled;
    QLineEdit *m_server;
    QLineEdit *m_folder;
    QSpinBox *m_port;
    QLineEdit *m_user;
    SecretEdit *m_password;
    QSpinBox *m_interval;
    QCheckBox *m_useProxy;
    QListWidget *m_send;
    QListWidget *m_retrieve;
    SecretEdit *m_key;
    QLineEdit *m_email;
};
