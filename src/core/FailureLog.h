// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/EngineReport.h"

#include <string>
#include <vector>

namespace pellor {

class PathMapper;

// Where the steps of one operation record what failed. A reason from the
// host layer ends with the host path of the file it concerns; the player
// knows that file by its Windows path (C:\...\fdestroy.odf), so that is
// what the report keeps.
class FailureLog {
public:
    FailureLog(const PathMapper& mapper, EngineReport& report)
        : m_mapper(mapper), m_report(report) {}

    void add(std::string step, std::string path, std::string reason);
    void add(std::string step, std::string reason);
    // A step that needs no reason: "Cannot find C:\...\Backup".
    void addWithoutReason(std::string step, std::string path);
    // Reasons the listing gave for names it passed over.
    void addAll(const std::vector<std::string>& reasons);
    bool any() const { return !m_report.failures.empty(); }

private:
    std::string windowsReason(std::string reason) const;

    const PathMapper& m_mapper;
    EngineReport& m_report;
};

// Failures met on a worker thread, where the log may not be touched: kept in
// the order they happened there, and recorded by the thread that owns the
// log, part after part in the order a walk on one thread would take.
class DeferredFailures {
public:
    void add(std::string step, std::string path, std::string reason) {
        m_failures.push_back({std::move(step), std::move(path), std::move(reason)});
    }
    bool any() const { return !m_failures.empty(); }
    void moveInto(FailureLog& log) {
        for (Failure& f : m_failures) {
            log.add(std::move(f.step), std::move(f.path), std::move(f.reason));
        }
        m_failures.clear();
    }

private:
    struct Failure {
        std::string step;
        std::string path;
        std::string reason;
    };
    std::vector<Failure> m_failures;
};

} // namespace pellor
