// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pellor {

// The game directory while none is known, as the windows show it.
inline constexpr const char* NoGameDirectory = "(Armada II directory not found)";

} // namespace pellor
