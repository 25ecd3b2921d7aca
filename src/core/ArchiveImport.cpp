// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ArchiveImport.h"

namespace pellor {

ArchiveImport addModFromArchive(const FileSystemService&, std::string_view,
                                const std::filesystem::path& archive, std::string_view,
                                EngineProgress*) {
    ArchiveImport result;
    result.failure = archive.filename().string() + ": adding from an archive is not available yet";
    return result;
}

std::vector<std::string> importNotes(const ArchiveImport&) {
    return {};
}

void removeArchiveLeftovers(const FileSystemService&, std::string_view) {
}

} // namespace pellor
