#include "core/Numbers.h"

namespace pellor {} // namespace pellor
