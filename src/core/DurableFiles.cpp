// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DurableFiles.h"

#include "core/ParallelWork.h"
#include "platform/PathText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace pellor::durable {

std::string errorText(int error, const fs::path& path) {
    return std::string(std::strerror(error)) + ": " + host::textOf(path);
}

std::string sourceError(int error, const fs::path& path) {
    if (error == ELOOP) {
        return "A link, not followed: " + host::textOf(path);
    }
    if (error == EINVAL) {
        return "Not a file: " + host::textOf(path);
    }
    return errorText(error, path);
}

namespace {

// What a copy's permission bits become: write permission wherever read
// permission is, and always readable and writable by the owner.
unsigned normalMode(mode_t mode) {
    mode &= 0777;
    if (mode & S_IRUSR) {
        mode |= S_IWUSR;
    }
    if (mode & S_IRGRP) {
        mode |= S_IWGRP;
    }
    if (mode & S_IROTH) {
        mode |= S_IWOTH;
    }
    return mode | S_IRUSR | S_IWUSR;
}

// The bytes and the modification time of the source; 0 or the errno value.
int fillCopy(const Source& in, int out) {
    // From the start: a second attempt reads the source again.
    if (const int error = host::seek(in.fd(), 0); error != 0) {
        return error;
    }
    if (const int error = host::copyContents(in.fd(), out); error != 0) {
        return error;
    }
    if (const int error = host::copyTimes(in, out); error != 0) {
        return error;
    }
    // On its way to disk while the next files are copied; the flush that
    // covers it then has little left to wait for.
    host::startWriteBack(out);
    return 0;
}

Status fromError(int error, const fs::path& path) {
    return error == 0 ? Status::success() : Status::failure(errorText(error, path));
}

} // namespace

std::optional<std::string> copyToTemp(const Source& source, const host::Folder& folder,
                                      std::string* reason) {
    std::string temp;
    host::FileHandle out;
    int error = host::createTempFile(folder, normalMode(source.info().st_mode), temp, out);
    if (error == 0) {
        error = fillCopy(source, out.get());
        if (const int closeError = out.close(); error == 0) {
            error = closeError;
        }
        if (error != 0) {
            (void)host::removeFile(folder, temp);
        }
    }
    if (error != 0) {
        if (reason) {
            *reason = errorText(error, folder.path());
        }
        return std::nullopt;
    }
    return temp;
}

Status copyNew(const Source& source, const host::Folder& folder, const std::string& name) {
    const fs::path target = folder.path() / host::pathOf(name);
    const auto throughTemp = [&]() {
        std::string reason;
        auto temp = copyToTemp(source, folder, &reason);
        if (!temp) {
            return Status::failure(reason);
        }
        return commit(folder, *temp, folder, name);
    };
    host::FileHandle out;
    if (const int error = host::openUnnamed(folder, normalMode(source.info().st_mode), out);
        error != 0) {
        return error == EOPNOTSUPP ? throughTemp()
                                   : Status::failure(errorText(error, folder.path()));
    }
    int error = fillCopy(source, out.get());
    if (error == 0) {
        // Linked in only when complete; the name must still be free.
        error = host::linkUnnamed(out, folder, name);
    }
    if (error == ENOENT) {
        return throughTemp(); // no /proc to link from
    }
    if (const int closeError = out.close(); closeError != 0 && error == 0) {
        error = closeError; // the file has its name, but its bytes may be lost
        (void)host::removeFile(folder, name);
    }
    return fromError(error, target);
}

Status commit(const host::Folder& fromDir, const std::string& from, const host::Folder& toDir,
              const std::string& to) {
    return fromError(host::renameOrDrop(fromDir, from, toDir, to), toDir.path() / host::pathOf(to));
}

void FlushList::addFile(const host::Folder& folder, std::string name) {
    m_files.emplace_back(&folder, std::move(name));
}

void FlushList::addModFile(const host::Folder& folder, std::string name) {
    m_modFiles.emplace_back(&folder, std::move(name));
}

void FlushList::addFolder(const host::Folder& folder) {
    if (m_folders.empty() || m_folders.back() != &folder) {
        m_folders.push_back(&folder);
    }
}

void FlushList::clear() {
    m_files.clear();
    m_modFiles.clear();
    m_folders.clear();
}

Status FlushList::flush(unsigned workers, Order order) const {
    std::vector<const host::Folder*> folders = m_folders;
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    const std::size_t files = m_files.size() + m_modFiles.size();
    const auto file = [&](std::size_t i) -> const std::pair<const host::Folder*, std::string>& {
        return i < m_files.size() ? m_files[i] : m_modFiles[i - m_files.size()];
    };
    std::vector<int> errors(files + folders.size());
    const auto flushOne = [&](std::size_t i) {
        if (i >= files) {
            errors[i] = host::syncFolder(*folders[i - files]);
            return;
        }
        const auto& [folder, name] = file(i);
        errors[i] = i < m_files.size() ? host::syncFileData(*folder, name)
                                       : host::waitWriteBack(*folder, name);
    };
    if (order == Order::Together) {
        runTasks(errors.size(), workers, flushOne);
    } else {
        runTasks(files, workers, flushOne);
        runTasks(folders.size(), workers, [&](std::size_t i) { flushOne(files + i); });
    }
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (errors[i] != 0) {
            return Status::failure(errorText(errors[i], i < files ? file(i).first->path() /
                                                                        host::pathOf(file(i).second)
                                                                  : folders[i - files]->path()));
        }
    }
    return Status::success();
}

Status syncFolder(const host::Folder& folder) {
    return fromError(host::syncFolder(folder), folder.path());
}

Status writeFile(const fs::path& file, std::string_view bytes) {
    int error = 0;
    const host::Folder folder = host::Folder::open(file.parent_path(), true, &error);
    if (!folder) {
        return Status::failure(errorText(error, file));
    }
    return writeFile(folder, host::textOf(file.filename()), bytes);
}

Status writeFile(const host::Folder& folder, const std::string& name, std::string_view bytes) {
    const fs::path file = folder.path() / host::pathOf(name);
    if (const int error = host::writeFileAtomic(folder, name, bytes, 0644, true); error != 0) {
        return Status::failure(errorText(error, file));
    }
    return durable::syncFolder(folder);
}

Status removeTree(const host::Folder& parent, const std::string& name) {
    fs::path failed;
    const int error = host::removeTree(parent, name, true, &failed);
    if (error != 0 && error != ENOENT) {
        return Status::failure(
            errorText(error, failed.empty() ? parent.path() / host::pathOf(name) : failed));
    }
    return Status::success();
}

Status removeFile(const host::Folder& folder, const std::string& name) {
    const fs::path file = folder.path() / host::pathOf(name);
    errno = 0;
    const std::optional<host::FileInfo> info = host::fileInfo(folder, name, false);
    if (!info) {
        return Status::failure(errorText(errno != 0 ? errno : ENOENT, file));
    }
    if (info->isFolder) {
        return Status::failure("Is a folder: " + host::textOf(file));
    }
    if (info->isFile && host::isReadOnly(info->mode)) {
        return Status::failure("Read-only file: " + host::textOf(file));
    }
    return fromError(host::removeFile(folder, name), file);
}

} // namespace pellor::durable
