// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pellor {

// Wine's 8.3 short name of one path component (UTF-8 in, ASCII out): a legal
// 8.3 name stays as it is, any other name is hashed the way Wine hashes it.
std::string wineShortName(std::string_view component);

// Whether a component is a legal 8.3 name as it stands (its own short name):
// at most eight characters, a dot and at most three, none of them beyond
// ASCII or one that DOS forbids; "." and ".." too.
bool isLegalShortName(std::string_view component);

} // namespace pellor
