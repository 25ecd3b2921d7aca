// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FailureLog.h"

#include "platform/PathMapper.h"
#include "platform/PathText.h"

#include <filesystem>

namespace pellor {

void FailureLog::add(std::string step, std::string path, std::string reason) {
    m_report.failures.push_back(
        {std::move(step), std::move(path), windowsReason(std::move(reason))});
}

void FailureLog::add(std::string step, std::string reason) {
    add(std::move(step), std::string(), std::move(reason));
}

void FailureLog::addWithoutReason(std::string step, std::string path) {
    m_report.failures.push_back({std::move(step), std::move(path), std::nullopt});
}

void FailureLog::addAll(const std::vector<std::string>& reasons) {
    for (const std::string& reason : reasons) {
        add(std::string(), reason);
    }
}

std::string FailureLog::windowsReason(std::string reason) const {
    const auto at = reason.rfind(": /");
    if (at == std::string::npos && !reason.starts_with('/')) {
        return reason;
    }
    const std::size_t start = at != std::string::npos ? at + 2 : 0;
    if (const auto text = m_mapper.toWindows(host::pathOf(reason.substr(start)))) {
        reason = reason.substr(0, start) + *text;
    }
    return reason;
}

} // namespace pellor
