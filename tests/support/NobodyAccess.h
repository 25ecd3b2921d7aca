// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <sys/fsuid.h>
#include <unistd.h>

namespace pellor::test {

// Root reads every folder whatever its permission bits, so a test that
// needs a folder the program cannot read makes this thread access files as
// the unprivileged user "nobody" for a while. Only root can do so; tests
// skip otherwise. The prefix must be open to others (openToOthers).
class NobodyAccess {
public:
    static constexpr uid_t Nobody = 65534;

    static bool available() { return geteuid() == 0; }
    // The temporary prefix is made 0700; nobody must be able to walk into it.
    static void openToOthers(const std::filesystem::path& prefix) {
        std::filesystem::permissions(
            prefix,
            std::filesystem::perms::others_read | std::filesystem::perms::others_exec |
                std::filesystem::perms::group_read | std::filesystem::perms::group_exec,
            std::filesystem::perm_options::add);
    }

    NobodyAccess() {
        setfsgid(Nobody);
        setfsuid(Nobody);
    }
    ~NobodyAccess() {
        setfsuid(0);
        setfsgid(0);
    }
    NobodyAccess(const NobodyAccess&) = delete;
    NobodyAccess& operator=(const NobodyAccess&) = delete;
};

} // namespace pellor::test
