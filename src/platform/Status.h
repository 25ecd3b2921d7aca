// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

namespace pellor {

// What an operation that can fail reports: success, or a failure with a reason
// a person can read ("Permission denied: C:\...\fdestroy.odf").
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status success() { return Status(); }
    static Status failure(std::string reason) { return Status(std::move(reason), false); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const std::string& reason() const { return m_reason; }

private:
    Status(std::string reason, bool ok) : m_reason(std::move(reason)), m_ok(ok) {}

    std::string m_reason;
    bool m_ok = true;
};

} // namespace pellor
