// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace pellor {

// Wine's 8.3 short name of one path component (UTF-8 in, ASCII out): a legal
// 8.3 name stays as it is, any other name is hashed the way Wine hashes it.
std::string wineShortName(std::string_view component);

} // namespace pellor
