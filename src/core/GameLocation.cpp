// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameLocation.h"

#include "core/FileSystemService.h"
#include "core/ModLibrary.h"
#include "platform/HostFiles.h"
#include "platform/PathMapper.h"
#include "platform/Registry.h"

#include <string>

namespace pellor {

bool holdsGame(const FileSystemService& fs, std::string_view directory) {
    if (directory.empty() || !fs.isFolder(directory)) {
        return false;
    }
    std::string program(directory);
    if (program.back() != '\\' && program.back() != '/') {
        program += '\\';
    }
    program += GameProgramName;
    return fs.isFile(program);
}

std::optional<std::string> recordedGameDirectory(const FileSystemService& fs,
                                                 const std::filesystem::path& recorded) {
    if (recorded.empty() || !recorded.is_absolute()) {
        return std::nullopt;
    }
    const auto text = fs.mapper().toWindows(recorded);
    if (!text || !holdsGame(fs, *text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<GameFolder> locateGame(const std::filesystem::path& prefix,
                                     const std::filesystem::path& recorded) {
    const std::string installPath = readRegistryString(prefix, RegistryRoot::LocalMachine,
                                                       GameRegistryKey, GameRegistryValue, "");
    const FileSystemService fs{PathMapper(prefix)};
    const std::string launcherPath = recordedGameDirectory(fs, recorded).value_or(std::string());
    const std::pair<std::string_view, GameSource> candidates[] = {
        {installPath, GameSource::Registry},
        {launcherPath, GameSource::Launcher},
        {DefaultGameDirectory, GameSource::DefaultFolder},
        {GogGameDirectories[0], GameSource::DefaultFolder},
        {GogGameDirectories[1], GameSource::DefaultFolder},
    };
    for (const auto& [text, source] : candidates) {
        if (text.empty() || fs.folderTest(text).empty() || !holdsGame(fs, text)) {
            continue;
        }
        if (const auto host = fs.mapper().toHost(text)) {
            return GameFolder{*host, source};
        }
    }
    return std::nullopt;
}

FoundGame discoveredGame(const std::filesystem::path& prefix,
                         const std::filesystem::path& recorded) {
    const auto game = locateGame(prefix, recorded);
    if (!game) {
        return {};
    }
    return {game->folder, static_cast<int>(game->source)};
}

GameSource gameSourceOf(const FoundPrefix& found) {
    switch (found.gameSource) {
    case static_cast<int>(GameSource::Launcher):
        return GameSource::Launcher;
    case static_cast<int>(GameSource::DefaultFolder):
        return GameSource::DefaultFolder;
    default:
        return GameSource::Registry;
    }
}

std::filesystem::path gameFolderIn(const std::filesystem::path& prefix,
                                   const std::filesystem::path& recorded) {
    const auto game = locateGame(prefix, recorded);
    return game ? game->folder : std::filesystem::path();
}

std::string gameDirectoryText(const FileSystemService& fs, std::string text) {
    const std::size_t last = text.find_last_not_of(". ");
    if (last == std::string::npos || last + 1 == text.size() || text[last] == '\\' ||
        text[last] == ':') {
        return text;
    }
    const std::size_t cut = text.find_last_of('\\');
    const std::string_view name =
        std::string_view(text).substr(cut == std::string::npos ? 0 : cut + 1);
    if (fs.folderTest(text) == name) {
        return text;
    }
    text.erase(last + 1);
    return text;
}

} // namespace pellor
