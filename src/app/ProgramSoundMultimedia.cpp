// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramSound.h"
#include "app/SoundEffectPlayer.h"

namespace pellor {

std::unique_ptr<SoundPlayer> makeProgramSoundPlayer() {
    return std::make_unique<SoundEffectPlayer>();
}

} // namespace pellor
