// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace pellor {

// Plays a wave file and returns only when the sound has ended; the program
// does not respond meanwhile. When the file cannot be played (damaged, not a
// wave file, no sound device) the system's default sound stands in. Nothing
// is reported.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void playWave(const std::filesystem::path& hostFile) = 0;
};

} // namespace pellor
