#include "platform/Registry.h"

namespace pellor {

std::string readRegString(std::string_view, std::string_view, std::string_view,
                          std::string_view defaultText) {
    return std::string(defaultText);
}

std::string GetRegString(const std::filesystem::path&, RegistryRoot, std::string_view,
                         std::string_view, std::string_view defaultText) {
    return std::string(defaultText);
}

} // namespace pellor
