// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/WaveSoundPlayer.h"

#include "platform/win32/Win32Files.h"

#include <windows.h>
// After <windows.h>, whose types it uses.
#include <mmsystem.h>

namespace pellor {

void WaveSoundPlayer::playWave(const std::filesystem::path& hostFile) {
    // Without SND_NODEFAULT a file that cannot be played sounds the default.
    (void)PlaySoundW(win32::longPath(hostFile).c_str(), nullptr, SND_FILENAME | SND_SYNC);
}

} // namespace pellor
