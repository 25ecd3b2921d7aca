// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pellor::cli {

// The prefix the player chose last in the window, read through the settings
// module (see settings/SettingsModule.h); failure holds why it could not be
// read. Nothing is remembered on Windows, which has no Wine prefixes.
struct RememberedRead {
    std::optional<std::filesystem::path> prefix;
    std::string failure;
};
RememberedRead readRememberedPrefix();

} // namespace pellor::cli
