// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/EngineProgress.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>

class QThread;

namespace pellor {

// Runs one long piece of disk work at a time on a thread of its own, so that
// the window keeps painting and answering meanwhile. The work reports through
// an EngineProgress; its phases and its percentage reach this object's
// thread as queued signals, the percentage at most once a frame. A stop asked
// for is what the work's stopRequested() answers between its batches.
class BackgroundWork : public QObject {
    Q_OBJECT

public:
    using Job = std::function<void(EngineProgress& progress)>;

    explicit BackgroundWork(std::chrono::milliseconds frame = std::chrono::milliseconds(16),
                            QObject* parent = nullptr);
    // Waits for work still running: it is asked to stop first.
    ~BackgroundWork() override;

    // Starts the job; false while another runs.
    bool start(Job job);
    bool running() const { return m_thread != nullptr; }
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

signals:
    void phaseChanged(pellor::EnginePhase phase);
    void progressed(int percent);
    // The job has returned; what it left for this thread may be read now.
    void finished();

private:
    class Reporter;

    std::chrono::milliseconds m_frame;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};

} // namespace pellor
