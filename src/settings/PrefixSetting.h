// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What Pellor remembers between runs, in the user's configuration folder
// (QSettings, organisation and application "Pellor"); shared by both programs.
namespace pellor {

// The Wine prefix the player chose last, if any.
std::optional<std::filesystem::path> rememberedPrefix();
void rememberPrefix(const std::filesystem::path& prefix);

// The game directory the player chose last in the window for this prefix
// (a Windows text, or a host path as the dialog took it), if any; each
// prefix keeps its own. Only the window reads it: pellor-cli takes the
// registry's game unless --game names one.
std::optional<std::string> rememberedGameDirectory(const std::filesystem::path& prefix);
void rememberGameDirectory(const std::filesystem::path& prefix, const std::string& directory);

} // namespace pellor
