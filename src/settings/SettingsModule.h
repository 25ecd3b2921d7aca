// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The console program reads the remembered prefix through a module of its
// own (libpellor-settings.so), loaded only when the choice of the prefix
// comes to it: it starts without Qt. The module's one entry gives the
// prefix's text, kept by the module until the next call: empty when none is
// remembered, null when it could not be read.
namespace pellor {

inline constexpr const char* RememberedPrefixEntryName = "pellor_remembered_prefix";
using RememberedPrefixEntry = const char* (*)();

} // namespace pellor
