// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLine.h"

namespace pellor::host {

std::vector<std::string> programArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void useUtf8Console() {
}

} // namespace pellor::host
