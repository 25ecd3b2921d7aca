#include "core/OdfFields.h"

namespace pellor {} // namespace pellor
