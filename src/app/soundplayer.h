#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

// Plays one sound file at a time, without waiting for it. A missing file, a file that cannot be
// decoded or a machine without an audio device is passed over silently.
class SoundPlayer final : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // False when the file does not exist (nothing is started then).
    bool Play(const QString &path);

private:
    // Made on first use: most runs never play a sound.
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
};
