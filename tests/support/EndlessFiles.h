#pragma once

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pellor::test {

// Entries that look like files but never end, or claim to be enormous: what
// a reader must neither wait on nor read whole.
enum class EndlessKind { Fifo, LinkToDevZero, Sparse };

inline const char* endlessName(EndlessKind kind) {
    switch (kind) {
    case EndlessKind::Fifo:
        return "FIFO";
    case EndlessKind::LinkToDevZero:
        return "link to /dev/zero";
    case EndlessKind::Sparse:
        return "sparse file";
    }
    return "?";
}

inline const std::vector<EndlessKind>& endlessKinds() {
    static const std::vector<EndlessKind> kinds = {EndlessKind::Fifo, EndlessKind::LinkToDevZero,
                                                   EndlessKind::Sparse};
    return kinds;
}

// Makes the entry at p, replacing what is there; a sparse file takes no
// space on disk, whatever size it claims.
inline void makeEndless(const std::filesystem::path& p, EndlessKind kind,
                        std::uint64_t sparseSize = std::uint64_t{20} << 30) {
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::remove(p);
    switch (kind) {
    case EndlessKind::Fifo:
        ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p;
        break;
    case EndlessKind::LinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", p);
        break;
    case EndlessKind::Sparse: {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << p;
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(sparseSize)), 0) << p;
        ::close(fd);
        break;
    }
    }
}

} // namespace pellor::test
