// SPDX-License-Identifier: GPL-3.0-or-later
// Install, uninstall, removal, new mod folders and adds from archives: the
// questions before the engine's disk work, the work on the worker, and what
// the player is told after it.
#include "app/ModOperations.h"

#include "app/BackgroundWork.h"
#include "core/ArchiveImport.h"
#include "core/EngineReport.h"
#include "core/FileSystemService.h"
#include "core/InstallOrder.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "core/Overlaps.h"
#include "platform/Libarchive.h"
#include "session/Session.h"
#include "ui/Plural.h"
#include "ui/Prompter.h"
#include "ui/Questions.h"
#include "ui/Strings.h"
#include "ui/text/EngineTexts.h"

#include <QFileInfo>

#include <utility>

namespace pellor {

namespace {

const QString SelectAMod = QStringLiteral("Please select a mod.");
const QString SelectAModTitle = QStringLiteral("Select a mod");
const QString InstallFirst =
    QStringLiteral("You must place a mod into the mods\\(mod's name) folder before you can "
                   "install. The Readme.txt file explains how.");
const QString InstallFirstTitle = QStringLiteral("Install mod first");
const QString FolderGone =
    QStringLiteral("The folder you have selected no longer exists. Please check to see if it has "
                   "been renamed or moved.");
const QString FolderGoneTitle = QStringLiteral("Folder not found.");

// Reasons shown in the failure box; the rest are counted.
constexpr std::size_t ShownReasons = 5;

// Why a new mod folder's name was refused, as a new folder and an archive's
// mod both say it; empty when it was not.
QString nameRefusalText(NewFolderResult result) {
    // The switch has no default label, so a compiler that warns about unhandled enumerators can
    // point here when NewFolderResult gains a value. Made leaves the switch and reaches the empty
    // return, which callers read as "not refused". For an archive whose mod folder already exists,
    // addFromArchives builds its own text from the result's failure instead of using the one here.
    switch (result) {
    case NewFolderResult::AlreadyExists:
        return QStringLiteral("Folder already exists.");
    case NewFolderResult::InvalidName:
        return QStringLiteral("Invalid name.");
    case NewFolderResult::HiddenName:
        return qs(HiddenNameRefusal);
    case NewFolderResult::Made:
        break;
    }
    return {};
}

// What a box after an add from archives says of one mod: what was left out,
// kept outside its root, renamed or not in a folder the game reads. A
// stripped wrapper folder is no news; empty when there is nothing else.
QString archiveNotes(ArchiveImport result) {
    // The result is taken by value, so clearing this list changes only the local copy and the
    // caller's record stays whole. It has to be cleared before importNotes is asked.
    result.stripped.clear();
    QString text;
    for (const std::string& note : importNotes(result)) {
        // Each note starts its own line, and the mod's name goes in front only when there is at
        // least one. Two notes "a" and "b" for a mod X give "X:", then "a", then "b" on three
        // lines.
        text += u'\n' + qs(note);
    }
    return text.isEmpty() ? text : qs(result.modName) + u':' + text;
}

} // namespace

// The disk work's own view of the game, made on the worker: a file-system
// service of its own (the window's keeps serving the window meanwhile) over
// the session's prefix and directories as they were when the work began.
class WorkPlace {
public:
    WorkPlace(const std::filesystem::path& prefix, std::string gameDirectory,
              std::string pellorDirectory)
        : fs(PathMapper(prefix)), m_gameDirectory(std::move(gameDirectory)),
          m_pellorDirectory(std::move(pellorDirectory)) {}

    // Makes a fresh engine on each call, over this place's own file-system service and
    // directories. A job that handles several mods, as uninstallAll does, can ask once and keep
    // the engine for its whole loop.
    ModEngine engine() { return ModEngine(fs, m_gameDirectory, m_pellorDirectory); }
    const std::string& pellorDirectory() const { return m_pellorDirectory; }

    // Public because a job may need the service itself and not just an engine: addFromArchives
    // hands it straight to addModFromArchive.
    FileSystemService fs;

private:
    std::string m_gameDirectory;
    std::string m_pellorDirectory;
};

ModOperations::ModOperations(Session& session, OperationView& view,
                             std::function<void()> workStarts, std::chrono::milliseconds frame,
                             QObject* parent)
    : QObject(parent), m_session(session), m_view(view),
      m_work(std::make_unique<BackgroundWork>(frame)), m_workStarts(std::move(workStarts)) {
    // Naming this object as the context ties the three connections to its lifetime, and has Qt run
    // the lambdas on this object's thread even when a signal is emitted from another one. That is
    // what lets them touch the view and the session.
    connect(m_work.get(), &BackgroundWork::phaseChanged, this,
            [this](EnginePhase phase) { m_view.showPhase(m_current, phase); });
    connect(m_work.get(), &BackgroundWork::progressed, this,
            [this](int percent) { m_view.showProgress(percent); });
    connect(m_work.get(), &BackgroundWork::finished, this, [this] {
        // The lock goes before anything is told: no box holds another
        // Pellor up.
        m_session.setWorking(false);
        // Together with the switch of the working state above, this has to come before m_done
        // runs: the callback opens boxes that wait for the player, and it may rescan the library.
        // This member holds the lock for the whole of the work, from runOnWorker until here.
        m_lock.reset();
        m_view.showIdle(m_current);
        // The callback is moved out before it is called, so m_done is already empty while it runs
        // and the callback cannot be run a second time. The reports it captured are let go at the
        // end of this block, with the local that holds it.
        if (const auto done = std::exchange(m_done, {})) {
            done();
            // What the rescans after the work switched off and on again
            // comes back as the player left it.
            m_view.showIdle(m_current);
        }
        // Listeners hear of the end last, after the player has closed any boxes the callback
        // showed and the view is idle.
        emit finished(m_current);
    });
}

// Defaulted here and not in a header, since destroying the unique_ptr to BackgroundWork needs that
// type to be complete, and this is where its header is included.
ModOperations::~ModOperations() = default;

// Built from the session's present directories at each call, so an engine made after the game
// directory changed uses the new one. It works through the window's own file-system service and
// serves the questions, the checks and the making of a folder; the long work gets its engine from
// WorkPlace.
ModEngine ModOperations::windowEngine() const {
    return ModEngine(m_session.fileSystem(), m_session.gameDirectoryText(),
                     m_session.pellorDirectory());
}

bool ModOperations::running() const {
    return m_work->running();
}

// True from the request to stop until the work has really ended. A stop request left from work
// that is over does not count, because running() is part of the answer.
bool ModOperations::cancelling() const {
    return m_work->running() && m_work->stopRequested();
}

// Only asks. The job stops where it next looks at the request, so the work may go on for a while
// after this returns, and the lock, the working state and the player's message are still dealt
// with by the finished handler.
void ModOperations::cancel() {
    if (m_work->running()) {
        m_work->requestStop();
    }
}

// Gives a lower-case fragment to be set into a longer sentence. Nothing here resets m_current when
// the work ends, so the text then still describes the last work started; ask running() first if it
// must be about the present.
QString ModOperations::describeCurrent() const {
    switch (m_current) {
    case Operation::Install:
        return QStringLiteral("installing ") + m_currentMod;
    case Operation::Uninstall:
        return QStringLiteral("uninstalling ") + m_currentMod;
    case Operation::UninstallAll:
        return QStringLiteral("uninstalling all mods");
    case Operation::Remove:
        return QStringLiteral("removing ") + m_currentMod;
    case Operation::AddArchives:
        return QStringLiteral("adding ") + m_currentMod;
    }
    return {};
}

// The way out for an operation that ends before any work was started: refused, declined by the
// player, or without a lock. It takes the operation as an argument because m_current is set only
// in runOnWorker and would still name an earlier one. Work that did start ends through the
// finished handler instead, so each path should use just one of the two.
void ModOperations::end(Operation operation) {
    m_view.showIdle(operation);
    emit finished(operation);
}

// Starts the disk work and returns without waiting for it. The job runs on the worker and must
// keep away from the view, the session and the widgets; it leaves its results in objects shared
// with done, which runs later on the window's side. Callers check beforehand that nothing is
// running, and set m_currentMod first, because describeCurrent reads it.
void ModOperations::runOnWorker(Operation operation, std::shared_ptr<WriteLock> lock,
                                std::function<void(WorkPlace&, EngineProgress&)> job,
                                std::function<void()> done) {
    m_current = operation;
    m_lock = std::move(lock);
    m_done = std::move(done);
    m_view.showWorking(operation);
    m_session.setWorking(true);
    // The prefix and both directories are read from the session now, on the calling side, and
    // copied into the closure. The worker therefore never reads the session, and a later change
    // there cannot move work that is under way.
    m_work->start([starts = m_workStarts, job = std::move(job), prefix = m_session.prefix(),
                   game = m_session.gameDirectoryText(),
                   pellor = m_session.pellorDirectory()](EngineProgress& progress) {
        // The hook is optional, and calling an empty std::function throws. When set, it runs on
        // the worker before any disk work and before the WorkPlace is made.
        if (starts) {
            starts();
        }
        WorkPlace place(prefix, game, pellor);
        job(place, progress);
    });
}

// Shows one box for a whole run, however many steps failed. With 7 failures it lists the first 5
// reasons and adds "(and 2 more)"; with exactly 5 it lists them all and adds nothing. Callers come
// here only when the report is not ok, so the count is not expected to be zero.
void ModOperations::showFailures(const EngineReport& report, const QString& operation) {
    const std::size_t n = report.failures.size();
    QString text = countedNoun(n, "step", "steps") + QStringLiteral(" of the ") + operation +
                   QStringLiteral(" failed:\n");
    for (std::size_t i = 0; i < n && i < ShownReasons; ++i) {
        text += u'\n' + qs(report.failures[i].text());
    }
    if (n > ShownReasons) {
        text += QStringLiteral("\n(and %1 more)").arg(n - ShownReasons);
    }
    m_session.prompter().message(text, {}, PromptIcon::Warning, PromptButtons::Ok);
}

void ModOperations::tellStopped(const QString& text) {
    m_session.prompter().message(text, {}, PromptIcon::Information, PromptButtons::Ok);
}

// Returns true when the operation must not go on, in which case the player has already been told
// why. The caller still has to call end().
bool ModOperations::refuseWithoutMod(const QString& mod) {
    if (!mod.isEmpty()) {
        return false;
    }
    // With no mod at all, the player learns where mods come from.
    const bool none = m_session.mods().isEmpty();
    m_session.prompter().message(none ? InstallFirst : SelectAMod,
                                 none ? InstallFirstTitle : SelectAModTitle, PromptIcon::Warning,
                                 PromptButtons::Ok);
    return true;
}

// A mod installed into another game directory is undone only there: the
// player is told which, and how to get there, and nothing changes.
bool ModOperations::refuseForOtherGame(const QString& mod) {
    const ModEngine engine = windowEngine();
    // There are three answers to tell apart: no value means the mod is not installed elsewhere, a
    // value with text names the other game directory, and a value with empty text means it is
    // installed elsewhere but the directory is not known. The last one must not be treated like
    // the first, or the operation would go on against the wrong game.
    const auto elsewhere = engine.installedElsewhere(ss(mod));
    if (!elsewhere) {
        return false;
    }
    const QString where = elsewhere->empty()
                              ? QStringLiteral("another game directory, by an earlier version of "
                                               "Pellor")
                              : QStringLiteral("the game directory ") + qs(*elsewhere);
    m_session.prompter().message(
        QStringLiteral("The ") + mod + QStringLiteral(" mod is installed into ") + where +
            QStringLiteral(", not into the one in use (") + qs(m_session.gameDirectoryText()) +
            QStringLiteral("). To change it, first choose that game directory with Change A2 "
                           "Directory in the Manager menu."),
        {}, PromptIcon::Warning, PromptButtons::Ok);
    return true;
}

// The common start of install and uninstall. No value means the caller just returns, since
// whatever had to be said or ended has been done here.
std::optional<QString> ModOperations::modToActOn(Operation operation) {
    if (running()) {
        // Returns without end(): that would show the view as idle and emit finished while other
        // work is still going on.
        return std::nullopt;
    }
    const QString mod = m_session.selectedMod();
    // The order matters: the second check looks the mod up by name, so it must only be reached
    // when there is a name. Both show their own box.
    if (refuseWithoutMod(mod) || refuseForOtherGame(mod)) {
        end(operation);
        return std::nullopt;
    }
    return mod;
}

// Asks up to two questions, takes the lock, rescans to see that the mod is still there, and only
// then starts the worker. Each early return goes through end(), except the first, where modToActOn
// has already dealt with it.
void ModOperations::install() {
    constexpr Operation op = Operation::Install;
    const std::optional<QString> chosen = modToActOn(op);
    if (!chosen) {
        return;
    }
    const QString& t = *chosen;
    Prompter& prompter = m_session.prompter();
    const std::string mod = ss(t);
    FileSystemService& fs = m_session.fileSystem();
    const ModEngine engine = windowEngine();
    QString question = QStringLiteral("You have selected the ") + t +
                       QStringLiteral(" mod. Do you want to install it?") +
                       installOverlapSentence(replacedByInstall(
                           fs, m_session.pellorDirectory(), m_session.gameDirectoryText(), mod));
    // This only adds a warning to the question. The name shown is the one the engine proposes at
    // this moment; nothing is renamed until the work runs.
    if (engine.backupKind(mod) == BackupKind::Foreign) {
        question +=
            QStringLiteral("\n\nIts Backup folder was not made by Pellor: it will be renamed \"") +
            qs(engine.setAsideName(mod)) + QStringLiteral("\" and not used.");
    }
    if (prompter.message(question, QStringLiteral("Install ") + t + QStringLiteral(" mod?"),
                         PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        end(op);
        return;
    }
    m_view.showAsking(op);
    // Read once and handed to the worker by value. It decides whether the second question is
    // asked, whether the job uninstalls first, and which text follows a stop.
    const bool reinstall = engine.hasBackup(mod);
    if (reinstall && prompter.message(QStringLiteral("It appears that the ") + t +
                                          QStringLiteral(" mod is already installed. Continue?"),
                                      QStringLiteral("Continue installation?"), PromptIcon::Warning,
                                      PromptButtons::YesNo) != PromptAnswer::Yes) {
        end(op);
        return;
    }
    auto lock = m_session.lockForWriting(WriteActivity::Install, t);
    // No lock means no writing, so the operation ends here. From this point on the lock is a local
    // of this function: each return before runOnWorker gives up its hold, and runOnWorker moves it
    // into m_lock for the length of the work.
    if (!lock) {
        end(op);
        return;
    }
    // The folder may have gone since the list was built.
    m_view.rescan(RescanOptions::quiet());
    // The rescan keeps the selection only if the mod is still listed, so a changed or empty
    // selection shows that the chosen folder is gone. Going on would run the engine on a mod that
    // is no longer there.
    if (m_session.selectedMod() != t) {
        prompter.message(FolderGone, FolderGoneTitle, PromptIcon::Warning, PromptButtons::Ok);
        end(op);
        return;
    }
    m_currentMod = t;
    // Read after the rescan, so it fits the list as it is now, and read here because the job must
    // not ask the view. The uninstall and the install of a reinstall both measure their progress
    // against this same number.
    const std::int64_t denominator = m_view.shownModFileCount();
    auto report = std::make_shared<EngineReport>();
    auto earlierOut = std::make_shared<bool>(false); // a reinstall's uninstall has run
    runOnWorker(
        op, std::move(lock),
        [mod, denominator, reinstall, report, earlierOut](WorkPlace& place,
                                                          EngineProgress& progress) {
            ModEngine work = place.engine();
            // An earlier installation goes first, so that the saved copies
            // are the game's own files.
            if (reinstall) {
                // If taking out the earlier installation fails or is stopped, the new install must
                // not start, as it would save files of the half-removed mod as if they were the
                // game's. earlierOut then stays false, which is how the callback tells the two
                // kinds of stopped reinstall apart.
                report->merge(work.uninstall(mod, denominator, &progress));
                if (report->stopped || !report->ok()) {
                    return;
                }
                *earlierOut = true;
            }
            report->merge(work.install(mod, denominator, &progress));
        },
        [this, report, earlierOut, t, reinstall] {
            m_view.rescan({});
            // A beep says it went well; otherwise the player learns what did
            // not. A cancelled install was undone: the game is as it was,
            // but for a reinstall that had taken the earlier one out first.
            if (!report->ok()) {
                // Failures are looked at before the stop, so a run that had both is told as a
                // failure. A stopped first install matches no branch, since earlierOut and
                // reinstall are both false: the player sees no box and hears no beep.
                showFailures(*report, QStringLiteral("install"));
            } else if (!report->stopped) {
                m_session.prompter().beep();
            } else if (*earlierOut) {
                tellStopped(QStringLiteral("The install of the ") + t +
                            QStringLiteral(" mod was stopped. Its earlier installation had been "
                                           "taken out first: it is not installed now."));
            } else if (reinstall) {
                tellStopped(QStringLiteral("The install of the ") + t +
                            QStringLiteral(" mod was stopped while its earlier installation was "
                                           "taken out. It stays installed: uninstall it, or "
                                           "install it again, to finish."));
            }
        });
}

// Follows the same path as install, but the second question comes when the mod has no backup, and
// the job is a single engine call, so its report is assigned and not merged.
void ModOperations::uninstall() {
    constexpr Operation op = Operation::Uninstall;
    const std::optional<QString> chosen = modToActOn(op);
    if (!chosen) {
        return;
    }
    const QString& t = *chosen;
    Prompter& prompter = m_session.prompter();
    const std::string mod = ss(t);
    FileSystemService& fs = m_session.fileSystem();
    const ModEngine engine = windowEngine();
    // Looks for installed mods that came later and cover files of this one, so that the player is
    // warned in the question itself. The sentence is simply appended to it.
    const QString covered = uninstallOverlapSentence(
        coveredByLater(fs, m_session.pellorDirectory(), m_session.gameDirectoryText(), mod));
    if (prompter.message(QStringLiteral("Are you sure you want to uninstall the ") + t +
                             QStringLiteral(" mod?") + covered,
                         QStringLiteral("Uninstall ") + t + QStringLiteral(" mod?"),
                         PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        end(op);
        return;
    }
    // Nothing can be given back: No is the default.
    if (!engine.hasBackup(mod) &&
        prompter.message(
            QStringLiteral("This mod does not appear to be installed. If there is no backup "
                           "for a file, it will be deleted and not replaced. ") +
                forcedDeletionSentence(engine.countForcedDeletions(mod)) +
                QStringLiteral(" Continue anyway?"),
            QStringLiteral("Mod not installed"), PromptIcon::Warning,
            PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
        end(op);
        return;
    }
    m_view.rescan(RescanOptions::quiet());
    // As in install, a selection that no longer matches after the rescan means the folder has
    // gone, and nothing has been written yet.
    if (m_session.selectedMod() != t) {
        prompter.message(FolderGone, FolderGoneTitle, PromptIcon::Warning, PromptButtons::Ok);
        end(op);
        return;
    }
    auto lock = m_session.lockForWriting(WriteActivity::Uninstall, t);
    if (!lock) {
        end(op);
        return;
    }
    m_view.showAsking(op);
    m_currentMod = t;
    const std::int64_t denominator = m_view.shownModFileCount();
    auto report = std::make_shared<EngineReport>();
    runOnWorker(
        op, std::move(lock),
        [mod, denominator, report](WorkPlace& place, EngineProgress& progress) {
            *report = place.engine().uninstall(mod, denominator, &progress);
        },
        [this, report, t] {
            m_view.rescan(RescanOptions::quiet());
            m_view.showGameFileCount();
            if (!report->ok()) {
                showFailures(*report, QStringLiteral("uninstall"));
            } else if (report->stopped) {
                tellStopped(QStringLiteral("The uninstall of the ") + t +
                            QStringLiteral(" mod was stopped. It stays installed: uninstall it "
                                           "again to finish."));
            }
        });
}

// Newest first, so that each uninstall finds the game as its own install
// left it and the last one gives back the game as it was before the first.
void ModOperations::uninstallAll() {
    if (running()) {
        return;
    }
    constexpr Operation op = Operation::UninstallAll;
    Prompter& prompter = m_session.prompter();
    // The list is taken before the question, because its size is part of the text, and a copy goes
    // to the worker. Only mods installed into the game directory in use are asked for, so
    // refuseForOtherGame is not needed here.
    const std::vector<InstalledMod> mods = installedInOrder(
        m_session.fileSystem(), m_session.pellorDirectory(), m_session.gameDirectoryText());
    if (mods.empty()) {
        prompter.message(QStringLiteral("No mod is installed."), {}, PromptIcon::None,
                         PromptButtons::Ok);
        end(op);
        return;
    }
    const QString question =
        mods.size() == 1
            ? QStringLiteral("Are you sure you want to uninstall the installed mod?")
            : QStringLiteral("Are you sure you want to uninstall all %1 installed mods?")
                  .arg(mods.size());
    if (prompter.message(question, QStringLiteral("Uninstall all mods?"), PromptIcon::Question,
                         PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
        end(op);
        return;
    }
    auto lock = m_session.lockForWriting(WriteActivity::Uninstall, QStringLiteral("all mods"));
    if (!lock) {
        end(op);
        return;
    }
    m_view.showAsking(op);
    // No single mod is being worked on, and describeCurrent uses no name for this operation.
    // Clearing it keeps the name of an earlier operation from lingering.
    m_currentMod.clear();
    auto report = std::make_shared<EngineReport>();
    // Counts the mods still installed, for the message after a stop. It starts at the full number
    // and goes down only for a mod that came out completely.
    auto left = std::make_shared<std::size_t>(mods.size());
    runOnWorker(
        op, std::move(lock),
        [mods, report, left](WorkPlace& place, EngineProgress& progress) {
            ModEngine engine = place.engine();
            // Walks the list from its end. With A, B and C installed in that order, C goes first;
            // if B then fails, the loop condition ends the walk and A is left alone, because
            // taking A out from under a B that is still partly there would break the order the
            // uninstalls rely on.
            for (auto m = mods.rbegin(); m != mods.rend() && report->ok(); ++m) {
                // Catches a stop asked for between two mods, when no engine call is there to
                // notice it. A stop during a mod comes back in that mod's own report below.
                if (progress.stopRequested()) {
                    report->stopped = true;
                    break;
                }
                // The shown file count used by the single uninstall belongs to the selected mod,
                // so it would not fit the mods of this list. CountListed is passed in its place.
                const EngineReport one =
                    engine.uninstall(m->name, ModEngine::CountListed, &progress);
                report->merge(one);
                report->stopped = report->stopped || one.stopped;
                // A mod stopped halfway still counts as installed, so the loop is left before the
                // counter goes down. With three mods, one taken out and the second stopped, the
                // counter stays at 2.
                if (one.stopped) {
                    break;
                }
                if (one.ok()) {
                    --*left;
                }
            }
        },
        [this, report, left] {
            m_view.rescan(RescanOptions::quiet());
            m_view.showGameFileCount();
            if (!report->ok()) {
                showFailures(*report, QStringLiteral("uninstall"));
            } else if (report->stopped) {
                tellStopped(QStringLiteral("Uninstalling all mods was stopped: ") +
                            countedNoun(*left, "mod stays", "mods stay") +
                            QStringLiteral(" installed."));
            }
        });
}

// Removes the selected mod's folder through the engine. Unlike install and uninstall it does not
// use modToActOn: with nothing selected it ends without a box.
void ModOperations::remove() {
    if (running()) {
        return;
    }
    constexpr Operation op = Operation::Remove;
    Prompter& prompter = m_session.prompter();
    const QString t = m_session.selectedMod();
    if (t.isEmpty() || refuseForOtherGame(t)) {
        end(op);
        return;
    }
    const std::string mod = ss(t);
    const ModEngine engine = windowEngine();
    QString question = QStringLiteral("Are you sure you want to remove the ") + t +
                       QStringLiteral(" mod from your hard drive?");
    // Only the wording of the question depends on this. The job makes the same removeMod call
    // either way, so an uninstall that is needed is part of that call.
    if (engine.hasBackup(mod)) {
        question += QStringLiteral(" It is installed: it will be uninstalled first.");
    }
    if (prompter.message(question, QStringLiteral("Remove ") + t + QStringLiteral(" mod?"),
                         PromptIcon::Question,
                         PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
        end(op);
        return;
    }
    auto lock = m_session.lockForWriting(WriteActivity::Remove, t);
    if (!lock) {
        end(op);
        return;
    }
    m_view.showAsking(op);
    m_currentMod = t;
    auto report = std::make_shared<EngineReport>();
    runOnWorker(
        op, std::move(lock),
        [mod, report](WorkPlace& place, EngineProgress& progress) {
            *report = place.engine().removeMod(mod, &progress);
        },
        [this, report, t] {
            m_view.rescan({});
            // The removed mod's selection went with its line.
            m_view.showSelectedMod();
            if (!report->ok()) {
                showFailures(*report, QStringLiteral("removal"));
            } else if (report->stopped) {
                tellStopped(QStringLiteral("The removal of the ") + t +
                            QStringLiteral(" mod was stopped while it was uninstalled. It stays "
                                           "installed, and its folder is kept."));
            }
            // The selection is read again after the rescan. It is empty when the folder went, and
            // then nothing more is said; if it is still there, part of the folder may have
            // survived and the checks below decide whether to mention it.
            const QString left = m_session.selectedMod();
            const std::string leftFolder = modFolder(m_session.pellorDirectory(), ss(left));
            // A mod still installed keeps its folder on purpose: its Backup
            // holds game files, which deleting it by hand would lose.
            if (!left.isEmpty() && qs(m_session.fileSystem().folderTest(leftFolder)) == left &&
                !windowEngine().hasBackup(ss(left))) {
                m_session.prompter().message(
                    QStringLiteral("There were some files/folders that couldn't be removed. "
                                   "Please remove them manually."),
                    QStringLiteral("Remove files"), PromptIcon::Warning, PromptButtons::Ok);
                // Opens the folder that is left once the box is closed, so the player can delete
                // the rest there.
                m_session.openWithShell(leftFolder);
            }
        });
}

// Runs entirely on the window's side without the worker, since making a folder is short. So there
// is no working state, no callback and no finished signal, and the early returns need no end().
void ModOperations::makeNewFolder() {
    Prompter& prompter = m_session.prompter();
    const QString name = prompter.input(QStringLiteral("Please enter the name of the folder."),
                                        QStringLiteral("Make new folder"));
    // Asked after the name was entered and not before, so work that began while the prompt was
    // open is caught as well. An empty name is taken as a change of mind and gets no message.
    if (name.isEmpty() || running()) {
        return;
    }
    // Must stay a named local: it keeps the lock until the function returns, which covers making
    // the folder and the rescan after it.
    const auto lock = m_session.lockForWriting(WriteActivity::NewFolder, name);
    if (!lock) {
        return;
    }
    ModEngine engine = windowEngine();
    if (const QString refused = nameRefusalText(engine.makeModFolder(ss(name)));
        !refused.isEmpty()) {
        prompter.message(refused, {}, PromptIcon::None, PromptButtons::Ok);
        return;
    }
    m_view.rescan(RescanOptions::listOnly());
    // Selecting works only after the rescan, which is what puts the new folder into the list.
    m_session.selectMod(name);
}

void ModOperations::addFromArchive() {
    if (running()) {
        return;
    }
    const QString archive = m_view.chooseArchive();
    if (archive.isEmpty()) {
        end(Operation::AddArchives);
        return;
    }
    addFromArchives({archive});
}

// Adds several archives as one operation: one lock, one job, one callback. Each archive succeeds
// or fails by itself, so a bad one does not keep the others from being added.
void ModOperations::addFromArchives(const QStringList& archives) {
    constexpr Operation op = Operation::AddArchives;
    // Archives dropped on the list while the work runs.
    if (m_session.refuseWhileWorking()) {
        return;
    }
    if (archives.isEmpty()) {
        end(op);
        return;
    }
    // One lock covers the whole batch. It and the description of the current work name only the
    // first archive, even while later ones are being added.
    auto lock =
        m_session.lockForWriting(WriteActivity::NewFolder, QFileInfo(archives.front()).fileName());
    if (!lock) {
        end(op);
        return;
    }
    m_view.showAsking(op);
    m_currentMod = QFileInfo(archives.front()).fileName();
    std::vector<std::filesystem::path> paths;
    for (const QString& archive : archives) {
        paths.push_back(hostPath(archive));
    }
    auto results = std::make_shared<std::vector<ArchiveImport>>();
    auto stopped = std::make_shared<bool>(false);
    runOnWorker(
        op, std::move(lock),
        [paths, results, stopped](WorkPlace& place, EngineProgress& progress) {
            for (const std::filesystem::path& archive : paths) {
                if (progress.stopRequested()) {
                    *stopped = true;
                    return;
                }
                // The result is stored before the stop is looked at, so a stopped archive has an
                // entry too. With three archives and a stop during the second, there are two
                // results: the first is reported as usual, the second is skipped by the callback,
                // and the third is never opened.
                results->push_back(addModFromArchive(place.fs, host::openWithLibarchive,
                                                     place.pellorDirectory(), archive, {},
                                                     &progress));
                if (results->back().stopped) {
                    *stopped = true;
                    return;
                }
            }
        },
        [this, results] {
            // Each failure's box, and then one for what the added mods leave
            // to tell, come once the lock is released: no box holds another
            // Pellor up.
            std::vector<std::pair<QString, PromptIcon>> failures;
            QStringList notes;
            QString added;
            for (const ArchiveImport& result : *results) {
                if (result.stopped) {
                    continue; // the player's own stop: nothing was made
                }
                // The refused name is looked at before the general ok flag, because it selects a
                // more helpful text. Inside this switch, continue goes on to the next archive,
                // while the break for Made only leaves the switch and lets the checks below run.
                switch (result.nameRefused) {
                case NewFolderResult::InvalidName:
                case NewFolderResult::HiddenName:
                    failures.emplace_back(nameRefusalText(result.nameRefused), PromptIcon::None);
                    continue;
                case NewFolderResult::AlreadyExists:
                    failures.emplace_back(qs(result.failure) +
                                              QStringLiteral(". Rename or remove the folder of "
                                                             "that mod, then add the archive "
                                                             "again."),
                                          PromptIcon::Warning);
                    continue;
                case NewFolderResult::Made:
                    break;
                }
                if (!result.ok) {
                    failures.emplace_back(qs(result.failure), PromptIcon::Warning);
                    continue;
                }
                // Overwritten by each success, so the last mod added is the one that gets
                // selected. If the first and third of three archives succeed and the second is
                // refused, the third one's mod is selected and one failure box is shown.
                added = qs(result.modName);
                if (const QString told = archiveNotes(result); !told.isEmpty()) {
                    notes << told;
                }
            }
            // If nothing was added, the list has not changed and both the rescan and the selection
            // are skipped. Otherwise they come before the boxes, so the new mods are already in
            // the list while the player reads.
            if (!added.isEmpty()) {
                m_view.rescan(RescanOptions::listOnly());
                m_session.selectMod(added);
            }
            for (const auto& [text, icon] : failures) {
                m_session.prompter().message(text, {}, icon, PromptButtons::Ok);
            }
            // The notes of all added mods share one box, with a blank line between mods, while
            // every failure above got a box of its own.
            if (!notes.isEmpty()) {
                m_session.prompter().message(notes.join(QStringLiteral("\n\n")), {},
                                             PromptIcon::Information, PromptButtons::Ok);
            }
        });
}

} // namespace pellor
