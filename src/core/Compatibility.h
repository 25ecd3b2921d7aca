#pragma once

#include "platform/Status.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

class FileSystemService;

// The side of a comparison that stands for the game directory.
inline constexpr std::string_view GameSide = "(Armada II Directory)";
inline constexpr std::string_view ModsAreCompatible = "(Mods are compatable)";

// Relative paths ("odf\ships\fdestroy.odf") of the files directly in the
// known folders of a base folder, in table order, then listing order. The
// second side of a check leaves out ModInfo.txt and ModPic.bmp, which are
// Pellor's own and never reach the game. A missing base gives no names; a
// folder that exists but cannot be read is a failure.
Status listSideFiles(const FileSystemService& fs, std::string_view base, bool skipOwnFiles,
                     std::vector<std::string>& files);

// The entries of the first list that the second holds too, compared exactly,
// in the first list's order. Costs one hash look-up per entry of the first
// side; progress(k, n) is called after the k-th of its n entries.
std::vector<std::string>
findConflicts(const std::vector<std::string>& first, const std::vector<std::string>& second,
              const std::function<void(std::size_t, std::size_t)>& progress = {});

} // namespace pellor
