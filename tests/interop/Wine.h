// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The real Wine of the interop tests: the prefix the run made (WINEPREFIX),
// Wine's own tools, and the probe that asks Wine what a Windows program sees.
namespace pellor::interop {

// The run's prefix.
std::filesystem::path prefix();

// Runs `wine ARGS...` in the prefix and returns its standard output; a
// program that fails fails the test that asked.
std::string wine(const std::vector<std::string>& args);

// The probe's answer, one line an element ("\r" and the last newline
// dropped).
std::vector<std::string> probe(const std::vector<std::string>& args);
// The first line of the probe's answer.
std::string probeLine(const std::vector<std::string>& args);

// Has wineserver write the registry to system.reg now (it does so now and
// then, and when it ends). It ends the server: only for tests that run alone.
void flushRegistry();

// A folder of the test's own on drive C: (C:\interop\<name>), empty, removed
// again when the object goes.
class Folder {
public:
    explicit Folder(const std::string& name);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& host() const { return m_host; }
    const std::string& windows() const { return m_windows; }

private:
    std::filesystem::path m_host;
    std::string m_windows;
};

} // namespace pellor::interop
