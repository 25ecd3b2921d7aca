#pragma once

namespace pellor {

// The three fan sites of the Launch menu, fixed when Pellor is built.
const char* armadaUniverseAddress();
const char* armadaFleetCommandAddress();
const char* modCentralAddress();

} // namespace pellor
