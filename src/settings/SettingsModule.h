// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// The console program reads the remembered prefix through a module of its
// own (libpellor-settings.so), loaded only when neither --prefix nor
// WINEPREFIX names a prefix: it starts without Qt. The module's one entry
// writes the prefix's text and a NUL into buffer when they fit, and returns
// the room they need: 0 when none is remembered, RememberedPrefixFailed when
// it could not be read.
namespace pellor {

inline constexpr const char* RememberedPrefixEntryName = "pellor_remembered_prefix";
inline constexpr std::size_t RememberedPrefixFailed = static_cast<std::size_t>(-1);
using RememberedPrefixEntry = std::size_t (*)(char* buffer, std::size_t size);

} // namespace pellor
