// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/OdfFields.h"

#include <array>
#include <string>

// The mod analyzer's statistics lines, which pellor-cli odf prints too.
namespace pellor {

using OdfFieldTexts = std::array<std::string, OdfFieldCount>;

// "unitName = \"Akira\"" for each field in the order of odfFields(); a field
// without a value is "race = (File does not contain 'race')".
OdfFieldTexts odfFieldTexts(const OdfFieldValues& values);

} // namespace pellor
