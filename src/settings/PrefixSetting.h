// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>

// What Pellor remembers between runs, in the user's configuration folder
// (QSettings, organisation and application "Pellor"); shared by both programs.
namespace pellor {

// The Wine prefix the player chose last, if any.
std::optional<std::filesystem::path> rememberedPrefix();
void rememberPrefix(const std::filesystem::path& prefix);

} // namespace pellor
