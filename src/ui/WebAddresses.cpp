// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WebAddresses.h"

namespace pellor {

const char* armadaUniverseAddress() {
    return PELLOR_URL_ARMADA_UNIVERSE;
}
const char* armadaFleetCommandAddress() {
    return PELLOR_URL_ARMADA_FLEET_COMMAND;
}
const char* modCentralAddress() {
    return PELLOR_URL_MODCENTRAL;
}
const char* maintainerAddress() {
    return PELLOR_MAINTAINER_EMAIL;
}

} // namespace pellor
