#include "core/GameFolders.h"

namespace pellor {} // namespace pellor
