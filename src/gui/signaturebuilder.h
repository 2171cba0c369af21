#pragma once

#include "signature/sigscript.h"
#include "signature/siggenerator.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class Controller;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TCharacter;

// "Signature Builder": edits the displayed characters' signature scripts page by page, with the
// script's options, and previews the picture (rendered on a worker thread). OK stores the state into
// the selected character; the character's file is written when the character is saved.
class SignatureBuilder final : public QDialog {
    Q_OBJECT
public:
    SignatureBuilder(Controller &controller, TCharacter *current, QWidget *parent = nullptr);

    // The state of the controls as a script.
    TSettings state() const;
    void setState(const TSettings &settings);
    QString fileName() const;
    // "Generate": renders the preview; previewReady follows.
    void generate();
    const QList<TSigGenerator::Frame> &previewFrames() const { return m_frames; }

Q_SIGNALS:
    void previewReady(int resultCode, const QString &errorText);

protected:
    void done(int result) override;

private:
    void loadCharacter(int index);
    void storeCharacter();
    void loadScript();
    void saveScriptAs();
    void pageSelected();
    void pageTextEdited();
    void addPage();
    void removePage();
    void insertFontTag();
    void chooseFont();
    void chooseColor(int *color, QPushButton *button);
    void chooseBackground();
    void updateLocks();
    void showFrame();
    static void paintSwatch(QPushButton *button, int color);

    Controller &m_controller;
    QList<TCharacter *> m_characters;
    int m_selected = -1;
    TSigFont m_font;
    int m_backgroundColor = 0;
    int m_transparentColor = kSigKeyColor;
    bool m_loading = false;

    QComboBox *m_characterBox = nullptr;
    QLineEdit *m_file = nullptr;
    QListWidget *m_pages = nullptr;
    QPlainTextEdit *m_pageText = nullptr;
    QCheckBox *m_eveFont = nullptr;
    QPushButton *m_fontButton = nullptr;
    QPushButton *m_fontColor = nullptr;
    QPushButton *m_bgColor = nullptr;
    QCheckBox *m_transparentFont = nullptr;
    QCheckBox *m_useBackground = nullptr;
    QLineEdit *m_background = nullptr;
    QCheckBox *m_clips = nullptr;
    QComboBox *m_align = nullptr;
    QSpinBox *m_xPos = nullptr;
    QSpinBox *m_yPos = nullptr;
    QSpinBox *m_minWidth = nullptr;
    QSpinBox *m_minHeight = nullptr;
    QSpinBox *m_interval = nullptr;
    QComboBox *m_antiAlias = nullptr;
    QComboBox *m_imageType = nullptr;
    QComboBox *m_dither = nullptr;
    QComboBox *m_reduction = nullptr;
    QComboBox *m_compression = nullptr;
    QComboBox *m_transparency = nullptr;
    QPushButton *m_transparentButton = nullptr;
    QCheckBox *m_live = nullptr;
    QLabel *m_liveWarning = nullptr;
    QPushButton *m_generate = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_status = nullptr;

    QList<TSigGenerator::Frame> m_frames;
    int m_frameIndex = 0;
    QTimer m_animation;
    bool m_rendering = false;
};

// The "Signature Builder" command of the main window.
void OpenSignatureBuilder(Controller &controller, TCharacter *current, QWidget *parent);
