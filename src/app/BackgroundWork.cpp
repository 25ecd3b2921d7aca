// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BackgroundWork.h"

#include <QThread>

#include <cmath>
#include <optional>

namespace pellor {

// The job's progress, on the job's thread: every phase at once, the
// percentage when it changed and a frame has passed since the last one sent.
class BackgroundWork::Reporter final : public EngineProgress {
public:
    explicit Reporter(BackgroundWork& work) : m_work(work) {}
    void phase(EnginePhase phase) override { emit m_work.phaseChanged(phase); }
    void value(double percent) override {
        const int whole = static_cast<int>(std::floor(percent));
        const auto now = std::chrono::steady_clock::now();
        if (whole == m_sent || (m_sentAt && now - *m_sentAt < m_work.m_frame && whole < 100)) {
            return;
        }
        m_sent = whole;
        m_sentAt = now;
        emit m_work.progressed(whole);
    }
    bool stopRequested() const override { return m_work.m_stop; }

private:
    BackgroundWork& m_work;
    int m_sent = -1;
    std::optional<std::chrono::steady_clock::time_point> m_sentAt;
};

BackgroundWork::BackgroundWork(std::chrono::milliseconds frame, QObject* parent)
    : QObject(parent), m_frame(frame) {
    qRegisterMetaType<pellor::EnginePhase>("pellor::EnginePhase");
}

BackgroundWork::~BackgroundWork() {
    if (m_thread) {
        m_stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundWork::start(Job job) {
    if (m_thread) {
        return false;
    }
    m_stop = false;
    m_thread = QThread::create([this, job = std::move(job)] {
        Reporter reporter(*this);
        job(reporter);
    });
    // Queued: the thread has ended when this runs, on this object's thread.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        emit finished();
    });
    m_thread->start();
    return true;
}

} // namespace pellor
