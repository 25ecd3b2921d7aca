// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pellor::test {

// A FIFO that another program keeps feeding, until the feeder goes: a
// reader that opens it gets the bytes and then the end, and once it has
// closed it the next reader gets them again. A reader never waits for ever
// (at worst it is given an empty stream), so code that would wait on a
// FIFO fails a test instead of hanging it.
class FifoFeeder {
public:
    FifoFeeder(std::filesystem::path path, std::string bytes)
        : m_path(std::move(path)), m_bytes(std::move(bytes)) {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        if (m_made) {
            m_thread = std::thread([this] { feed(); });
        }
    }
    ~FifoFeeder() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    bool made() const { return m_made; }

private:
    void feed() {
        // A reader that closes early makes a write fail (EPIPE), not end the test.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!m_stop) {
            // Without a reader the open fails at once (ENXIO).
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            for (std::size_t done = 0; done < m_bytes.size();) {
                const ssize_t n = ::write(fd, m_bytes.data() + done, m_bytes.size() - done);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
            // The bytes once to each reader: wait until this one has gone.
            while (!m_stop) {
                const int again = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (again < 0) {
                    break;
                }
                ::close(again);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    std::filesystem::path m_path;
    std::string m_bytes;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace pellor::test
