// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundPlayer.h"

#include <functional>

namespace pellor {

// Wave files through Qt Multimedia's QSoundEffect. The call waits in a local
// event loop that takes no user input, so the windows do not respond until
// the sound has ended. Without a sound device, or for a file QSoundEffect
// cannot read, the beep stands in (QApplication::beep unless one is given).
class SoundEffectPlayer : public SoundPlayer {
public:
    explicit SoundEffectPlayer(std::function<void()> beep = {});
    void playWave(const std::filesystem::path& hostFile) override;

private:
    std::function<void()> m_beep;
};

} // namespace pellor
