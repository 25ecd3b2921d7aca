// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Operation.h"
#include "app/RescanOptions.h"
#include "core/EngineProgress.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellor {

class BackgroundWork;
class ModEngine;
class WorkPlace;
class Session;
class WriteLock;
struct EngineReport;

// What the operations need of the window they run in.
class OperationView {
public:
    virtual ~OperationView() = default;

    // The player asked: the button's caption says what runs ("Installing"),
    // the pointer waits.
    virtual void showAsking(Operation operation) = 0;
    // The work runs on the worker: every command that writes goes off, the
    // bar and its Cancel show.
    virtual void showWorking(Operation operation) = 0;
    virtual void showPhase(Operation operation, EnginePhase phase) = 0;
    virtual void showProgress(int percent) = 0;
    // Asking or working has ended: the window is as before it began.
    virtual void showIdle(Operation operation) = 0;

    virtual void rescan(RescanOptions options) = 0;
    virtual void showSelectedMod() = 0;
    virtual void showGameFileCount() = 0;
    // Known files of the mod the panel shows: what the bar goes up to.
    virtual std::int64_t shownModFileCount() const = 0;
    // The archive "Add mod from archive" adds; empty when the player cancels.
    virtual QString chooseArchive() = 0;
};

// Install, uninstall, uninstall all, removal and adding from archives: each
// asks what the player must answer, takes the write lock, runs its disk work
// on a worker and tells what came of it. One runs at a time; Cancel stops
// it between batches, with the game whole: a cancelled install is undone, a
// cancelled uninstall keeps the mod installed until it is run again, a
// cancelled add leaves no folder.
class ModOperations : public QObject {
    Q_OBJECT

public:
    // workStarts, when given, runs on the worker before each job's disk work.
    ModOperations(Session& session, OperationView& view, std::function<void()> workStarts = {},
                  std::chrono::milliseconds frame = std::chrono::milliseconds(16),
                  QObject* parent = nullptr);
    ~ModOperations() override;

    void install();
    void uninstall();
    void uninstallAll();
    void remove();
    void makeNewFolder();
    // Asks for an archive and adds it as a new mod folder.
    void addFromArchive();
    // Adds each archive as a new mod folder; the last one added is selected.
    void addFromArchives(const QStringList& archives);

    bool running() const;
    // What runs, while one does.
    Operation current() const { return m_current; }
    // What runs, in the player's words ("installing Alpha").
    QString describeCurrent() const;
    void cancel();
    bool cancelling() const;

signals:
    // A request has ended, whether its work ran or a question or a refusal
    // ended it first.
    void finished(pellor::Operation operation);

private:
    // Ends the request: the window idle again, then finished.
    void end(Operation operation);
    // Starts the job on the worker; `done` runs on this thread after it.
    void runOnWorker(Operation operation, std::shared_ptr<WriteLock> lock,
                     std::function<void(WorkPlace&, EngineProgress&)> job,
                     std::function<void()> done);
    // The engine over the window's own file-system service, for questions.
    ModEngine windowEngine() const;
    // The selected mod an install or uninstall acts on. None while work
    // runs, and none, told and the request ended, without a mod or for one
    // installed into another game.
    std::optional<QString> modToActOn(Operation operation);
    bool refuseWithoutMod(const QString& mod);
    bool refuseForOtherGame(const QString& mod);
    void showFailures(const EngineReport& report, const QString& operation);
    void tellStopped(const QString& text);

    Session& m_session;
    OperationView& m_view;
    std::unique_ptr<BackgroundWork> m_work;
    Operation m_current = Operation::Install;
    QString m_currentMod;
    std::shared_ptr<WriteLock> m_lock; // held while the work runs
    std::function<void()> m_done;
    std::function<void()> m_workStarts;
};

} // namespace pellor
