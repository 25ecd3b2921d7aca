// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/RunProcess.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pellor::test {

// Writes a zip of the given entries (name to bytes) with Python's zipfile,
// as a fan site's download would hold them. Empty, or python3's complaint.
inline std::string writeZip(const std::filesystem::path& zip,
                            const std::map<std::string, std::string>& entries) {
    std::vector<std::string> args{
        "-c",
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(2, len(sys.argv), 2):\n"
        "        z.writestr(sys.argv[i], sys.argv[i + 1])\n",
        zip.string()};
    for (const auto& [name, bytes] : entries) {
        args.push_back(name);
        args.push_back(bytes);
    }
    const ProcessResult r = runProcess("/usr/bin/python3", args);
    return r.exitCode == 0 ? std::string() : "python3: " + r.err;
}

} // namespace pellor::test
