#include "platform/Shell.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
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

bool runsUnderWine(std::string_view hostPath) {
    const std::string t = lower(hostPath);
    return t.ends_with(".bat") || t.ends_with(".exe") || t.ends_with(".com");
}

} // namespace

HostShell::HostShell(PathMapper mapper) : m_mapper(std::move(mapper)) {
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
        const char* wine = std::getenv("WINE");
        return {wine && *wine ? wine : "wine", "start", "/unix", path};
    }
    return {"xdg-open", path};
}

void HostShell::ShellOpen(std::string_view target) {
    const std::vector<std::string> argv = commandFor(target);
    if (!argv.empty()) {
        (void)startDetached(argv);
    }
}

bool startDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    // Everything the children need is built before fork: after it only
    // async-signal-safe calls are made.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(args[0], args.data());
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace pellor
