// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowContext.h"

namespace pellor {

WindowContext::~WindowContext() = default;

} // namespace pellor
