#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TAccounts;
class TCFG;
class TChartImages;
class TCharacter;
class TScriptProvider;

// The bodies of the export contents for one character (or, for the character-data document, for
// several) and their wrapping into the export page templates. Contents and formats are the numbers
// of exportcontent.h. Reads the model only; main thread.
class TExportRenderer {
public:
    static constexpr const char *kNotice = "free for personal use, see the web page for details";
    static constexpr const char *kWebPage = "https://skillwright.northgale.example/";
    static constexpr const char *kNoSheet = "character XML file not found";

    TExportRenderer(const TAccounts *accounts, const TScriptProvider &scripts, const TCFG &cfg);

    // Draws a character's signature to the path plus the extension its script chooses; the written
    // file, empty when none. Images are the render layer's, which core cannot call itself.
    using SignatureMaker = std::function<QString(const TCharacter &, const QString &pathWithoutExtension)>;
    void setSignatureMaker(SignatureMaker maker) { m_signatureMaker = std::move(maker); }

    // The body of a report content (0 to 4, 6, 12), every line ending in CR LF; empty for other
    // contents and for a name that matches no character.
    QString renderText(int content, int format, const QString &characterName) const;
    // The path of a new image file for an image content. Empty: no image can be drawn yet.
    QString renderImage(int content, const QString &characterName) const;
    // The character-data document of the names that match a character, in list order.
    QString renderCharacterData(const QStringList &characterNames) const;
    QStringList header(int content, int format, const TCharacter &character) const;
    QStringList footer(int format) const;

    // A text body made into the page its format asks for: the "ExportXML" and "ExportHTML" templates.
    QString wrap(int content, int format, const QString &body) const;
    // The bytes a delivery writes for a wrapped text: XML and HTML in ISO-8859-1 as the pages
    // declare, the stored character sheet as it was read, plain text in UTF-8.
    static QByteArray fileBytes(int content, int format, const QString &text);

    TCharacter *findCharacter(const QString &name) const;
    // Without it the chart contents give no image.
    void setChartImages(const TChartImages *charts) { m_charts = charts; }

    // The training-time report's interval of a skill needing `seconds`; a negative time stays in
    // the previous interval.
    static QString TrainingInterval(qint64 seconds, const QString &previous);

private:
    QStringList sheetBody(int format, const TCharacter &c) const;
    QStringList queueBody(int format, const TCharacter &c) const;
    QStringList categoryBody(int format, const TCharacter &c) const;
    QStringList trainingTimeBody(int content, int format, const TCharacter &c) const;
    QStringList levelCountBody(int format, const TCharacter &c) const;
    QString styleText() const;
    QString renderSignature(const QString &characterName) const;
    QString chartImage(int content, const TCharacter &c) const;

    const TAccounts *m_accounts;
    const TScriptProvider &m_scripts;
    const TCFG &m_cfg;
    SignatureMaker m_signatureMaker;
    const TChartImages *m_charts = nullptr;
};
