// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SoundEffectPlayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace pellor {

namespace {

// A sound that never reports its end (a stalled device) must not hold the
// program for ever.
constexpr std::chrono::milliseconds LoadLimit{5000};
constexpr std::chrono::milliseconds PlayLimit{10 * 60 * 1000};

} // namespace

SoundEffectPlayer::SoundEffectPlayer(std::function<void()> beep) : m_beep(std::move(beep)) {
    if (!m_beep) {
        m_beep = [] {
            QApplication::beep();
        };
    }
}

void SoundEffectPlayer::playWave(const std::filesystem::path& hostFile) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_beep();
        return;
    }
    QSoundEffect effect(device);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A quit before exec() would be forgotten: every wait checks its end first.
    const auto waitUntil = [&](const auto& ended, std::chrono::milliseconds most) {
        if (!ended()) {
            limit.start(most);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            limit.stop();
        }
    };
    const auto loaded = [&] {
        return effect.status() != QSoundEffect::Loading;
    };
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (loaded()) {
            loop.quit();
        }
    });
    effect.setSource(QUrl::fromLocalFile(QString::fromStdString(hostFile.string())));
    waitUntil(loaded, LoadLimit);
    if (effect.status() != QSoundEffect::Ready) {
        m_beep();
        return;
    }

    bool started = false;
    bool ended = false;
    QObject::disconnect(&effect, nullptr, &loop, nullptr);
    QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
        if (effect.isPlaying()) {
            started = true;
        } else if (started) {
            ended = true;
        }
        loop.quit();
    });
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
        if (effect.status() == QSoundEffect::Error) {
            ended = true;
            loop.quit();
        }
    });
    effect.play();
    waitUntil([&] { return started || ended; }, LoadLimit);
    if (started) {
        waitUntil([&] { return ended; }, PlayLimit);
    }
    if (!started || effect.status() == QSoundEffect::Error) {
        m_beep();
    }
}

} // namespace pellor
