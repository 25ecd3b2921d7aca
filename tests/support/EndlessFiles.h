// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pellor::test {

// Entries that look like files but never end, or claim to be enormous: what
// a reader must neither wait on nor read whole. Their names serve as file
// and folder names too.
enum class EndlessKind { Fifo, LinkToDevZero, Sparse };

inline const char* endlessName(EndlessKind kind) {
    switch (kind) {
    case EndlessKind::Fifo:
        return "FIFO";
    case EndlessKind::LinkToDevZero:
        return "Link to zero";
    case EndlessKind::Sparse:
        return "Sparse";
    }
    return "?";
}

inline const std::vector<EndlessKind>& endlessKinds() {
    static const std::vector<EndlessKind> kinds = {EndlessKind::Fifo, EndlessKind::LinkToDevZero,
                                                   EndlessKind::Sparse};
    return kinds;
}

// Makes the entry at p, replacing what is there; a sparse file takes no
// space on disk, whatever size it claims (by default 1 TB: more than any
// machine could hold in memory). Throws when the host refuses.
inline void makeEndless(const std::filesystem::path& p, EndlessKind kind,
                        std::uint64_t sparseSize = std::uint64_t{1} << 40) {
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::remove(p);
    switch (kind) {
    case EndlessKind::Fifo:
        if (::mkfifo(p.c_str(), 0644) != 0) {
            throw std::system_error(errno, std::generic_category(), p.string());
        }
        break;
    case EndlessKind::LinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", p);
        break;
    case EndlessKind::Sparse: {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(sparseSize)) != 0) {
            const int err = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            throw std::system_error(err, std::generic_category(), p.string());
        }
        ::close(fd);
        break;
    }
    }
}

} // namespace pellor::test
