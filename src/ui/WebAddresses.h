// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace pellor {

// The three fan sites of the Launch menu, fixed when Pellor is built.
const char* armadaUniverseAddress();
const char* armadaFleetCommandAddress();
const char* modCentralAddress();

// The maintainer's e-mail address, for bug reports and suggestions.
const char* maintainerAddress();

} // namespace pellor
