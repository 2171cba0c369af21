#pragma once

#include <QByteArray>
#include <QString>

// The cipher of the program's ".bfs" data files and of the passwords kept in plain files: RC4 keyed with
// the SHA-1 digest of a passphrase, output as one Base64 line. The cipher is keyed afresh inside every
// call, so every value starts at the beginning of the keystream, and its state is wiped before the call
// returns. One instance must not be used by two threads at once; each owner keeps its own.
class TSecure {
public:
    // The passphrase every data file and stored password of this installation uses. It starts as the
    // shipped default; the settings loader replaces it from settings.dat, section `security`, key
    // `dataFilePassphrase`, before any enciphered file is read. Safe to call from any thread.
    static QString DefaultPassphrase();
    static void SetDefaultPassphrase(const QString &passphrase);

    explicit TSecure(QString passphrase = DefaultPassphrase());

    // Text is enciphered as its UTF-8 bytes. The empty text gives the empty text both ways.
    QString Encipher(const QString &plain) const;
    // Never fails: text that is not this cipher's output (other passphrase, noise, line breaks inside
    // the Base64) deciphers to meaningless text, which the owners' content checks reject.
    QString Decipher(const QString &enciphered) const;

    // Plain text of a ".bfs" file; throws EFileError naming the file when it cannot be read.
    QString ReadFile(const QString &path) const;
    // Writes the file whole or not at all (an empty text gives an empty file); throws EFileError
    // naming the file when the system refuses.
    void WriteFile(const QString &plain, const QString &path) const;
    // The bytes WriteFile writes for `plain`.
    QByteArray FileBytes(const QString &plain) const;

    // Standard RC4 (no keystream bytes dropped) of `data` under `key`; empty key gives `data` unchanged.
    static QByteArray Rc4(const QByteArray &key, const QByteArray &data);
    // The ".bfs" reading of Base64: groups of four characters, a trailing short group ignored; a group
    // whose third character is "=" gives one byte, whose fourth is "=" two, any other three. A character
    // outside the alphabet (line breaks, "=" before the third place, anything else) counts as the
    // digit 0 and still takes its place in the group, so a line break shifts the grouping of everything
    // after it instead of being skipped.
    static QByteArray DecodeBase64Groups(const QString &text);

private:
    QByteArray key() const;

    QString m_passphrase;
};
