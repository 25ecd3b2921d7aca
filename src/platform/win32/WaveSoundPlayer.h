// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundPlayer.h"

namespace pellor {

// Wave files through PlaySoundW, waited for; a file that cannot be played
// gives the system's default sound instead, as the interface asks.
class WaveSoundPlayer : public SoundPlayer {
public:
    void playWave(const std::filesystem::path& hostFile) override;
};

} // namespace pellor
