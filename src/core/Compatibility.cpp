#include "core/Compatibility.h"

#include "core/FileSystemService.h"
#include "core/GameFolders.h"

#include <unordered_set>

namespace pellor {

Status listSideFiles(const FileSystemService& fs, std::string_view base, bool skipOwnFiles,
                     std::vector<std::string>& files) {
    files.clear();
    const std::string root(base);
    for (std::string_view entry : GameFolders()) {
        const std::string folder = root + "\\" + std::string(entry);
        for (std::string& name : fs.listNames(folder + "*", ListMode::FilesOnly)) {
            if (skipOwnFiles && (name == "ModInfo.txt" || name == "ModPic.bmp")) {
                continue;
            }
            files.push_back(std::string(entry) + name);
        }
    }
    return Status::success();
}

std::vector<std::string>
findConflicts(const std::vector<std::string>& first, const std::vector<std::string>& second,
              const std::function<void(std::size_t, std::size_t)>& progress) {
    const std::unordered_set<std::string_view> others(second.begin(), second.end());
    std::vector<std::string> conflicts;
    for (std::size_t k = 0; k < first.size(); ++k) {
        if (others.contains(first[k])) {
            conflicts.push_back(first[k]);
        }
        if (progress) {
            progress(k + 1, first.size());
        }
    }
    return conflicts;
}

} // namespace pellor
