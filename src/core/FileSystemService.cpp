#include "core/FileSystemService.h"

namespace pellor {

FileSystemService::FileSystemService(PathMapper mapper) : m_mapper(std::move(mapper)) {
}

} // namespace pellor
