// SPDX-License-Identifier: GPL-3.0-or-later
#include "Wine.h"

#include "support/RunProcess.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace pellor::interop {

namespace fs = std::filesystem;

namespace {

// Starts the prefix's server, kept alive a minute past its last client, and
// Wine's own services with it. The first client of a server starts those
// services, and they keep that client's output open for as long as they
// live; started here, with no output, they hold no test's pipes.
void startServer() {
    const test::ProcessResult r = test::runProcess(
        "/bin/sh", {"-c", "{ wineserver -p60; wine cmd /c exit; } </dev/null >/dev/null 2>&1"},
        {{"WINEDEBUG", "-all"}, {"DISPLAY", ""}});
    (void)r;
}

class Server : public ::testing::Environment {
public:
    void SetUp() override { startServer(); }
};

const ::testing::Environment* const server = ::testing::AddGlobalTestEnvironment(new Server);

} // namespace

fs::path prefix() {
    const char* p = std::getenv("WINEPREFIX");
    return p != nullptr ? fs::path(p) : fs::path();
}

std::string wine(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"wine"};
    all.insert(all.end(), args.begin(), args.end());
    // Under a full machine a wine start now and then ends at once with
    // status 1 and not a word, before the program ran (seen once in a few
    // hundred starts). That is Wine not starting, not an answer: it is tried
    // again, and said so. Any program that ran and failed prints something.
    test::ProcessResult r;
    for (int attempt = 0; attempt < 3; ++attempt) {
        r = test::runProcess("/usr/bin/env", all, {{"WINEDEBUG", "-all"}, {"DISPLAY", ""}});
        if (r.exitCode != 1 || !r.out.empty() || !r.err.empty()) {
            break;
        }
        std::cerr << "wine " << args.front() << ": ended at once without a word; again\n";
    }
    EXPECT_EQ(r.exitCode, 0) << "wine " << args.front() << ": " << r.err;
    return r.out;
}

std::vector<std::string> probe(const std::vector<std::string>& args) {
    std::vector<std::string> all = {PELLOR_PROBE};
    all.insert(all.end(), args.begin(), args.end());
    const std::string out = wine(all);
    std::vector<std::string> lines;
    std::string line;
    for (char c : out) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string probeLine(const std::vector<std::string>& args) {
    const std::vector<std::string> lines = probe(args);
    return lines.empty() ? std::string() : lines.front();
}

void flushRegistry() {
    // Ending the server makes it save the registry first; the next wine call
    // starts a new one. Other tests' wine processes would end with it, so the
    // tests that call this run alone (their suite's name ends in "Serial").
    const test::ProcessResult k = test::runProcess("/usr/bin/env", {"wineserver", "-k"});
    const test::ProcessResult w = test::runProcess("/usr/bin/env", {"wineserver", "-w"});
    EXPECT_EQ(w.exitCode, 0) << w.err;
    (void)k;
    startServer();
}

Folder::Folder(const std::string& name)
    : m_host(prefix() / "drive_c" / "interop" / name), m_windows("C:\\interop\\" + name) {
    std::error_code ec;
    fs::remove_all(m_host, ec);
    fs::create_directories(m_host);
}

Folder::~Folder() {
    std::error_code ec;
    // Wine's attrib may have made files read-only; removal needs write on the
    // folders only, which the tests leave alone.
    fs::remove_all(m_host, ec);
}

} // namespace pellor::interop
