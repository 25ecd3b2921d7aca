#include "platform/PathMapper.h"

namespace pellor {

PathMapper::PathMapper(std::filesystem::path prefix) : m_prefix(std::move(prefix)) {}

std::filesystem::path PathMapper::defaultPrefix() { return {}; }

std::optional<std::filesystem::path> PathMapper::toHost(std::string_view) const { return {}; }

std::optional<std::string> PathMapper::toWindows(const std::filesystem::path&) const { return {}; }

} // namespace pellor
