// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pellor {

// The operations that write, as the window shows them.
enum class Operation { Install, Uninstall, UninstallAll, Remove, AddArchives };

} // namespace pellor
