#include "core/ModInfo.h"

namespace pellor {} // namespace pellor
