// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramSound.h"
#include "platform/win32/WaveSoundPlayer.h"

namespace pellor {

std::unique_ptr<SoundPlayer> makeProgramSoundPlayer() {
    return std::make_unique<WaveSoundPlayer>();
}

} // namespace pellor
