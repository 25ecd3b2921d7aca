#include "platform/ShortName.h"

namespace pellor {

std::string wineShortName(std::string_view component) { return std::string(component); }

} // namespace pellor
