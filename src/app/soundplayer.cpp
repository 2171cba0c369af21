/*
 * Starts one local sound file through a player and output that are created at the first playable
 * request and reused afterwards; a new request cuts off the sound still running.
 */
#include "soundplayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent) {}

// The header only forward-declares both media classes, and unique_ptr needs their full types to
// delete them.
SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::Play(const QString &path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return false;
    if (QMediaDevices::defaultAudioOutput().isNull())
        return true; // nothing to play it on; the rule still counts as carried out
    if (!m_player) {
        m_output = std::make_unique<QAudioOutput>();
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
    }
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    m_player->play();
    return true;
}
