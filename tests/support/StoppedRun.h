// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/RunProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <thread>
#include <vector>

namespace pellor::test {

// Whether the process is stopped (SIGSTOP), as /proc says.
inline bool isStopped(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// A run of `program` with the kill shim preloaded that stops itself just
// before its file step number `stopAt` (the shim's PELLOR_STOP_AT), in the
// middle of its work with its locks held, until it is continued; the
// destructor continues it and waits for its end.
class StoppedRun {
public:
    StoppedRun(const std::string& program, const std::string& shim,
               const std::vector<std::string>& args, std::map<std::string, std::string> env,
               const std::filesystem::path& say, long stopAt = 1) {
        // Another run's word must not be taken for this one's.
        std::error_code ignored;
        std::filesystem::remove(say, ignored);
        env["LD_PRELOAD"] = shim;
        env["PELLOR_STOP_AT"] = std::to_string(stopAt);
        env["PELLOR_STOP_SAY"] = say.string();
        m_thread =
            std::thread([this, program, args, env] { m_result = runProcess(program, args, env); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            std::ifstream in(say);
            std::string line;
            if (std::getline(in, line) && in.good() && !line.empty()) {
                m_pid = std::stoi(line);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        while (m_pid > 0 && !isStopped(m_pid) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~StoppedRun() { (void)finish(); }
    StoppedRun(const StoppedRun&) = delete;
    StoppedRun& operator=(const StoppedRun&) = delete;

    bool stopped() const { return m_pid > 0 && isStopped(m_pid); }
    // Sends the stopped run a signal, which it meets once it is continued.
    void signal(int number) const {
        if (m_pid > 0) {
            kill(m_pid, number);
        }
    }
    // Continues the run and returns what it did.
    const ProcessResult& finish() {
        if (m_thread.joinable()) {
            if (m_pid > 0) {
                kill(m_pid, SIGCONT);
            }
            m_thread.join();
        }
        return m_result;
    }

private:
    std::thread m_thread;
    ProcessResult m_result;
    pid_t m_pid = 0;
};

} // namespace pellor::test
