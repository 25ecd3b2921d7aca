// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"

#include "platform/CaseFold.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace pellor {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

constexpr std::string_view WineExtensions[] = {"*.bat", "*.exe", "*.com"};

// A URL scheme is ASCII, and so is its letter case.
bool isWebAddress(std::string_view target) {
    const std::string t = lower(target);
    if (t.starts_with("mailto:")) {
        return true;
    }
    const std::size_t colon = t.find("://");
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    return std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// By its extension in any letter case, as Windows matches it.
bool runsUnderWine(std::string_view hostPath) {
    const std::string name = std::filesystem::path(hostPath).filename().string();
    return std::any_of(std::begin(WineExtensions), std::end(WineExtensions),
                       [&](std::string_view pattern) { return matchesPattern(pattern, name); });
}

} // namespace

HostShell::HostShell(PathMapper mapper, std::filesystem::path wineBinary)
    : m_mapper(std::move(mapper)), m_wineBinary(std::move(wineBinary)) {
}

void HostShell::usePrefix(const std::filesystem::path& prefix,
                          const std::filesystem::path& wineBinary) {
    m_mapper = PathMapper(prefix);
    m_wineBinary = wineBinary;
}

std::string HostShell::wineProgram() const {
    if (const char* wine = std::getenv("WINE"); wine && *wine) {
        return wine;
    }
    if (!m_wineBinary.empty()) {
        return m_wineBinary.string();
    }
    return "wine";
}

std::vector<std::string> HostShell::commandFor(std::string_view target) const {
    if (target.empty()) {
        return {};
    }
    if (isWebAddress(target)) {
        return {"xdg-open", std::string(target)};
    }
    const auto host = m_mapper.toHost(target);
    if (!host) {
        return {};
    }
    const std::string path = host->string();
    if (runsUnderWine(path)) {
        return {wineProgram(), "start", "/unix", path};
    }
    return {"xdg-open", path};
}

// Wine runs in the prefix Pellor uses, which need not be the one a
// WINEPREFIX of Pellor's own environment names, nor ~/.wine.
std::vector<std::string> HostShell::environmentFor(const std::vector<std::string>& command) const {
    if (command.empty() || command.front() == "xdg-open") {
        return {};
    }
    return {"WINEPREFIX=" + m_mapper.prefix().string()};
}

// What a player can do when the command's program is not there.
std::string_view HostShell::notFoundAdvice(const std::vector<std::string>& command) {
    return command.front() == "xdg-open" ? "install xdg-utils, or put xdg-open on PATH"
                                         : "set WINE to Wine's program, or put wine on PATH";
}

Status HostShell::openWithShell(std::string_view target) {
    return startProgram(target);
}

Status HostShell::startProgram(std::string_view target,
                               const std::vector<std::string>& environment) {
    const std::vector<std::string> argv = commandFor(target);
    if (argv.empty()) {
        return Status::failure("there is no such file: " + std::string(target));
    }
    std::vector<std::string> set = environmentFor(argv);
    set.insert(set.end(), environment.begin(), environment.end());
    return startDetachedChecked(argv, set, notFoundAdvice(argv));
}

bool startDetached(const std::vector<std::string>& argv) {
    return startDetachedChecked(argv).ok();
}

Status startDetachedChecked(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment,
                            std::string_view notFoundAdvice) {
    if (argv.empty()) {
        return Status::failure("no program to start");
    }
    // Everything the children need is built before fork: after it only
    // async-signal-safe calls are made.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const auto nameOf = [](std::string_view entry) {
        return entry.substr(0, entry.find('='));
    };
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view name = nameOf(*e);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& set) { return nameOf(set) == name; })) {
            env.push_back(*e);
        }
    }
    for (const std::string& set : environment) {
        env.push_back(const_cast<char*>(set.c_str()));
    }
    env.push_back(nullptr);

    // The program's own errno comes back through a pipe that a successful
    // exec closes (close-on-exec), so an end of file means it runs.
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        return Status::failure(std::strerror(errno));
    }
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return Status::failure(std::strerror(error));
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execvpe(args[0], args.data(), env.data());
            const int error = errno;
            (void)!write(report[1], &error, sizeof error);
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n = 0;
    do {
        n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Status::failure("the program could not be started");
    }
    if (n == static_cast<ssize_t>(sizeof error)) {
        if (error == ENOENT) {
            std::string reason = "the program '" + argv.front() + "' was not found";
            if (!notFoundAdvice.empty()) {
                reason += " (" + std::string(notFoundAdvice) + ")";
            }
            return Status::failure(reason);
        }
        return Status::failure("the program '" + argv.front() +
                               "' could not be run: " + std::strerror(error));
    }
    return Status::success();
}

} // namespace pellor
