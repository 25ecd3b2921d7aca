// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// The DLLs in the game's folder that Wine also has built in (a Direct3D 8
// to 9 wrapper as d3d8.dll, a widescreen patch loaded as winmm.dll): Wine
// takes its own unless told otherwise, and the mod or patch silently does
// nothing. Their base names in lower case, in listing order.
std::vector<std::string> nativeGameDlls(const FileSystemService& fs,
                                        std::string_view gameDirectory);

// WINEDLLOVERRIDES for starting the game: the player's own value, then the
// launcher's for the game (for the DLLs the player's does not name), then
// those DLLs native first, then built in ("d3d8,winmm=n,b"), for the DLLs
// neither names. Empty when there is nothing to say.
std::string gameDllOverrides(const std::vector<std::string>& dlls, std::string_view playersOwn,
                             std::string_view launchers = {});

} // namespace pellor
