// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundPlayer.h"

#include <memory>

namespace pellor {

// The sound player of this system's desktop program: Qt Multimedia on Linux,
// PlaySoundW on Windows, whose Qt has no multimedia module. The build picks
// the source that makes it.
std::unique_ptr<SoundPlayer> makeProgramSoundPlayer();

} // namespace pellor
