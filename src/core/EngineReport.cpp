// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EngineReport.h"

namespace pellor {

std::string EngineFailure::text() const {
    std::string out = step;
    if (!path.empty()) {
        out += (out.empty() ? "" : " ") + path;
    }
    if (reason) {
        out += (out.empty() ? "" : ": ") + *reason;
    }
    return out;
}

std::vector<std::string> EngineReport::failureTexts() const {
    std::vector<std::string> texts;
    texts.reserve(failures.size());
    for (const EngineFailure& failure : failures) {
        texts.push_back(failure.text());
    }
    return texts;
}

void EngineReport::merge(const EngineReport& other) {
    copied += other.copied;
    saved += other.saved;
    restored += other.restored;
    deleted += other.deleted;
    if (!other.setAside.empty()) {
        setAside = other.setAside;
    }
    stopped = stopped || other.stopped;
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
}

} // namespace pellor
