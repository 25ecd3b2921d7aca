#include "windows/WindowContext.h"

namespace pellor {

WindowContext::~WindowContext() = default;

} // namespace pellor
