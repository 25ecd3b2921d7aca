// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ModInfo.h"

#include <optional>
#include <string>

// What the details panel shows of a mod's ModInfo.txt, and pellor-cli info
// prints.
namespace pellor {

// The five display texts of a mod (UTF-8).
struct ModInfoTexts {
    std::string Author;
    std::string Description;
    std::string Version;
    std::string Other;
    std::string OtherHeading;
    bool operator==(const ModInfoTexts&) const = default;
};

// Each value as it stands, or what stands for a field without a line or with
// a blank one ("(File does not contain author)"); without a file (none),
// the not-present texts.
ModInfoTexts modInfoTexts(const std::optional<ModInfoFile>& file);
ModInfoTexts modInfoNotPresent();

} // namespace pellor
