// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/PathMapper.h"
#include "platform/Status.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellor {

// The shell's "open" action. The target is a Windows path text, a host path
// or a web address. It fails, with the reason, when nothing could be started
// for the target (no xdg-open on PATH); what the program started then does
// with it is not waited for.
class Shell {
public:
    virtual ~Shell() = default;
    virtual Status openWithShell(std::string_view target) = 0;
    // Opens a program file (the game's batch file) and says whether it could
    // be started, and why not; each "NAME=value" of `environment` is set for
    // it. By default it opens it.
    virtual Status startProgram(std::string_view target,
                                const std::vector<std::string>& /*environment*/ = {}) {
        return openWithShell(target);
    }
    // The prefix targets are found in and programs run in from now on, and
    // the Wine program its launcher records (empty when it records none).
    virtual void usePrefix(const std::filesystem::path& /*prefix*/,
                           const std::filesystem::path& /*wineBinary*/) {}
};

// Opens targets on this desktop: a .bat, .exe or .com file is started with
// "<wine> start /unix <host path>" in the mapper's prefix (WINEPREFIX set to
// it, the rest of the environment passed on), anything else goes to
// xdg-open. Neither is waited for.
class HostShell : public Shell {
public:
    explicit HostShell(PathMapper mapper, std::filesystem::path wineBinary = {});
    // Both fail when the command cannot be run at all (no xdg-open or wine
    // on PATH, WINE naming nothing runnable), with the reason.
    Status openWithShell(std::string_view target) override;
    Status startProgram(std::string_view target,
                        const std::vector<std::string>& environment = {}) override;

    // The command line openWithShell would start, for the target (empty when
    // nothing would be started).
    std::vector<std::string> commandFor(std::string_view target) const;
    // The Wine program: $WINE when it is set; else the one the prefix's
    // launcher records; else "wine", looked up on PATH.
    std::string wineProgram() const;

    void usePrefix(const std::filesystem::path& prefix,
                   const std::filesystem::path& wineBinary) override;

private:
    // What the command for the target needs in its environment beside the
    // process's own ("NAME=value"; none for xdg-open).
    std::vector<std::string> environmentFor(const std::vector<std::string>& command) const;
    static std::string_view notFoundAdvice(const std::vector<std::string>& command);

    PathMapper m_mapper;
    std::filesystem::path m_wineBinary;
};

// Starts a program found on PATH with these arguments and does not wait for
// it; it is reparented away so that no zombie is left. False when it could not
// even be forked (a missing program fails silently in the child).
bool startDetached(const std::vector<std::string>& argv);
// The same, but waits until the program is running and fails, with the
// reason, when it could not be run. Each "NAME=value" of `environment`
// replaces that variable of the process's environment, or is added.
// `notFoundAdvice` follows the reason when the program is not found.
Status startDetachedChecked(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment = {},
                            std::string_view notFoundAdvice = {});

} // namespace pellor
