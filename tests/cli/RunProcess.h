#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pellor::test {

// How a child process ended, and what it wrote.
struct ProcessResult {
    int exitCode = -1; // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

// Runs a program with extra environment variables ("NAME=value") and waits for it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {});

} // namespace pellor::test
