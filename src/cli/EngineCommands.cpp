// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "cli/Modules.h"
#include "core/ArchiveImport.h"
#include "core/InstallOrder.h"
#include "core/ModEngine.h"
#include "core/ModLibrary.h"
#include "core/Overlaps.h"
#include "core/WriteLock.h"
#include "platform/PathText.h"
#include "ui/text/EngineTexts.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace pellor::cli {
namespace {

// SIGINT or SIGTERM while a command writes asks its operation to stop where
// the game is whole (an install is undone, an uninstall keeps its Backup);
// a second one ends the process at once, which the crash safety covers.
volatile std::sig_atomic_t g_stopSignal = 0;

// Runs as a signal handler, so it does only what is allowed there: it stores the number and resets
// that signal to its default action. The running operation learns of it by polling
// TerminalProgress::stopRequested().
void askToStop(int signal) {
    g_stopSignal = signal;
    std::signal(signal, SIG_DFL);
}

// The exit status of a command stopped by a signal: 128 and its number.
int stoppedStatus(Context& ctx, std::string_view message) {
    (void)fail(ctx, message);
    // SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143. A stop with no recorded signal
    // counts as SIGINT. The status fail() returns is dropped on purpose, since 1 would mean an
    // ordinary failure.
    return 128 + (g_stopSignal ? static_cast<int>(g_stopSignal) : SIGINT);
}

// For the run of one writing command.
class StopSignals {
public:
    // Keeps the handlers that were in place, so the destructor can put them back. The commands
    // create this after they hold the write lock; until then a signal has its former effect.
    StopSignals() {
        m_int = std::signal(SIGINT, askToStop);
        m_term = std::signal(SIGTERM, askToStop);
    }
    ~StopSignals() {
        // SIG_ERR means the handler could not be set, and it is no handler to pass back, so the
        // default action takes its place.
        std::signal(SIGINT, m_int == SIG_ERR ? SIG_DFL : m_int);
        std::signal(SIGTERM, m_term == SIG_ERR ? SIG_DFL : m_term);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void (*m_int)(int) = SIG_DFL;
    void (*m_term)(int) = SIG_DFL;
};

// The bar drawn on standard error while an operation runs on a terminal.
class TerminalProgress final : public EngineProgress {
public:
    // Both conditions are needed: --quiet turns the bar off, and an error stream redirected to a
    // file or a pipe must not receive the control codes.
    explicit TerminalProgress(bool enabled) : m_enabled(enabled && ::isatty(STDERR_FILENO)) {}
    ~TerminalProgress() override {
        if (m_drawn) {
            // Goes back to the start of the line and erases it to the end. Skipped when nothing
            // was drawn, so a silent run writes no control codes.
            std::fputs("\r\033[K", stderr);
        }
    }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void phase(EnginePhase phase) override {
        m_caption = phaseCaption(phase);
        // Forced, because the caption changes while the percentage may stay the same, and
        // draw(false) would then skip it.
        draw(true);
    }
    // Nothing clears g_stopSignal, so a stop asked for during one engine call is still seen by the
    // next call in the same run.
    bool stopRequested() const override { return g_stopSignal != 0; }
    void value(double percent) override {
        // Cut down to whole percents, so the many small steps of a copy cost at most one redraw
        // per percent: 41.2 and 41.9 are both 41.
        const int v = static_cast<int>(percent);
        if (v != m_value) {
            m_value = v;
            draw(false);
        }
    }

private:
    void draw(bool always) {
        if (!m_enabled || (!always && m_value == m_last)) {
            return;
        }
        constexpr int Width = 30;
        // At 41 percent this is 41 * 30 / 100 = 12, so 12 marks and 18 blanks are drawn. The sum
        // expects a percentage from 0 to 100.
        const int filled = m_value * Width / 100;
        // The precision cuts the string of 30 marks to the filled part, and the width pads an
        // empty string for the rest. The caption is padded to 16 places so that a shorter one
        // covers the end of a longer one before it.
        std::fprintf(stderr, "\r[%.*s%*s] %3d%% %-16s", filled, "##############################",
                     Width - filled, "", m_value, std::string(m_caption).c_str());
        std::fflush(stderr);
        m_last = m_value;
        m_drawn = true;
    }

    bool m_enabled;
    bool m_drawn = false;
    int m_value = 0;
    // No percentage is -1, so the first draw is never taken for a repeat.
    int m_last = -1;
    // Only a view: the text phaseCaption gives must stay alive as long as the bar may be drawn.
    std::string_view m_caption;
};

struct Parsed {
    std::string name;
    bool quiet = false;
    bool force = false;
};

// One name and the flags the command allows; nothing else.
std::optional<Parsed> parse(const std::vector<std::string>& args, bool allowForce) {
    Parsed p;
    bool named = false;
    // Flags may stand before or after the name. A word with a single dash, such as -x, counts as a
    // name; a second name, an unknown flag, or --force where it is not allowed gives no result,
    // which the callers turn into a usage error.
    for (const std::string& a : args) {
        if (a == "--quiet") {
            p.quiet = true;
        } else if (a == "--force" && allowForce) {
            p.force = true;
        } else if (!a.starts_with("--") && !named) {
            p.name = a;
            named = true;
        } else {
            return std::nullopt;
        }
    }
    // An empty argument sets named but leaves the name empty, so both are tested.
    if (!named || p.name.empty()) {
        return std::nullopt;
    }
    return p;
}

int usage(Context& ctx, std::string_view text) {
    return usageError(ctx, text);
}

// The checks every command that touches the game makes first; empty when fine.
std::string checkGameAndMod(Context& ctx, const std::string& mod) {
    // The directory is tested before the mod, so the message names the first thing to put right.
    // The tests run before the callers take the write lock, and a refusal here changes nothing.
    if (ctx.gameDirectory.empty()) {
        return "no game directory: the registry holds no INSTALLPATH for the game";
    }
    if (!ctx.fs.isFolder(ctx.gameDirectory)) {
        return "the game directory does not exist: " + ctx.gameDirectory;
    }
    // The name must be a single folder name. A separator or one of the dot names would lead to a
    // folder other than one directly under mods.
    if (mod == "." || mod == ".." || mod.find_first_of("\\/") != std::string::npos ||
        !ctx.fs.isFolder(modFolder(ctx.pellorDirectory, mod))) {
        return "no such mod: " + mod;
    }
    // Undone only in the game it went into.
    if (const auto elsewhere =
            installedElsewhere(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, mod)) {
        // A value refuses the command even when its text is empty; then there is no directory to
        // suggest, and the --game hint is left out.
        return otherGameRefusal(mod, *elsewhere) + " (" + ctx.gameDirectory + ")" +
               (elsewhere->empty() ? std::string()
                                   : "; run it again with --game \"" + *elsewhere + "\"");
    }
    return {};
}

// "install X: 12 files copied, 6 saved, 0 restored, 0 deleted, 0 steps failed".
// An install that replaced files of installed mods adds how many, and whose.
int finish(Context& ctx, std::string_view verb, const std::string& mod, const EngineReport& r,
           const Overlap& replaced = {}) {
    std::string line = std::string(verb) + " " + mod + ": " + std::to_string(r.copied) +
                       " files copied, " + std::to_string(r.saved) + " saved, " +
                       std::to_string(r.restored) + " restored, " + std::to_string(r.deleted) +
                       " deleted, " + std::to_string(r.failures.size()) + " steps failed";
    // With three files from mods A and B this adds ", 3 replaced files of installed mods (A, B)".
    // Callers that pass no overlap get the default with no files, and nothing is added.
    if (replaced.files > 0) {
        std::string names;
        for (const std::string& m : replaced.mods) {
            names += (names.empty() ? "" : ", ") + m;
        }
        line += ", " + std::to_string(replaced.files) + " replaced files of installed mods (" +
                names + ")";
    }
    // Tested before ok(), so a stopped run ends with the signal's status whatever else the report
    // holds.
    if (r.stopped) {
        line += verb == "install"
                    ? "; stopped by a signal: the install was undone"
                    : "; stopped by a signal: " + mod + " is still installed; run the " +
                          std::string(verb) + " again to finish it";
        return stoppedStatus(ctx, line);
    }
    if (r.ok()) {
        ctx.out << printable(line) << '\n';
        return 0;
    }
    // With five failures the first three are listed and the text ends in "; ...)"; with two, both
    // are listed and a plain bracket closes it. The line is not passed through printable here
    // because fail() does that itself.
    constexpr std::size_t Shown = 3;
    line += " (";
    for (std::size_t i = 0; i < r.failures.size() && i < Shown; ++i) {
        line += (i ? "; " : "") + r.failures[i].text();
    }
    line += r.failures.size() > Shown ? "; ...)" : ")";
    return fail(ctx, line);
}

} // namespace

// Takes out an earlier installation of the same mod if there is one, then installs, and merges
// both reports so that finish() gives one line and one status for the two steps.
int installCommand(Context& ctx, const std::vector<std::string>& args) {
    const auto p = parse(args, false);
    if (!p) {
        return usage(ctx, "install MOD [--quiet]");
    }
    if (std::string problem = checkGameAndMod(ctx, p->name); !problem.empty()) {
        return fail(ctx, problem);
    }
    // Installed, it would be listed nowhere, not even by status or uninstall --all.
    if (ctx.fs.folderTest(modFolder(ctx.pellorDirectory, p->name)).empty()) {
        return fail(ctx, "cannot install " + p->name +
                             ": its folder is hidden, so Pellor would never list it as "
                             "installed; rename it or clear its hidden attribute first");
    }
    // A local object, so the lock lasts until the command returns and covers the overlap query as
    // well as both engine calls.
    const WriteLock lock(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, WriteActivity::Install,
                         p->name);
    if (!lock.held()) {
        return fail(ctx, writeLockRefusal(lock));
    }
    const StopSignals stopSignals;
    ModEngine engine(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory);
    // Asked before the install changes what the game holds.
    const Overlap replaced =
        replacedByInstall(ctx.fs, ctx.pellorDirectory, ctx.gameDirectory, p->name);
    TerminalProgress bar(!p->quiet);
    EngineReport r;
    if (engine.hasBackup(p->name)) {
        // Installed already: take the earlier installation out first, so the
        // saved copies are the game's own files.
        r.merge(engine.uninstall(p->name, ModEngine::CountListed, &bar));
    }
    r.merge(engine.install(p->name, ModEngine::CountListed, &bar));
    // Told apart from the result line and before it, so the player learns of the renamed Backup
    // even when the install then fails or is stopped.
    if (!r.setAside.empty()) {
        ctx.out << "install " << printable(p->name)
                << ": its Backup was not made by Pellor; renamed to \"" << printable(r.setAside)
                << "\" and not used\n";
    }
    return finish(ctx, "install", p->name, r, replaced);
}

// Every installed mod, newest first, so that each uninstall finds the game as
// its own install left it; the first failure stops the run with the rest kept.
int uninstallAll(Context& ctx, const std::vector<std::string>& args) {
    bool quiet = false;
    // Has its own parsing because a mod name has no place beside --all: "uninstall --all X" is
    // wrong usage, not an uninstall of X.
    for (const std::string& a : args) {
        if (a == "--quiet") {
            quiet = true;
        } else if (a != "--all") {
            return usage(ctx, "uninstall --all [--quiet]");
        }
    }
    if (ctx.gameDirectory.empty()) {
        return fail(ctx, "no game directory: the registry holds no INSTALLPATH for the game");
    }
    if (!ctx.fs.isFolder(ctx.gameDirectory)) {
        return fail(ctx, "the game directory does not exist: " + ctx.gameDirectory);
    }
    const WriteLock lock(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, WriteActivity::Uninstall,
                         "all mods");
    if (!lock.held()) {
        return fail(ctx, writeLockRefusal(lock));
    }
    const StopSignals stopSignals;
    // Read under the lock, so another Pellor command that takes the same lock cannot change the
    // list between reading it and working through it.
    const std::vector<InstalledMod> mods =
        installedInOrder(ctx.fs, ctx.pellorDirectory, ctx.gameDirectory);
    // Nothing to do counts as success, so scripts can run this on a game without mods.
    if (mods.empty()) {
        ctx.out << "uninstall --all: no mod is installed\n";
        return 0;
    }
    ModEngine engine(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory);
    // If A was installed and then B replaced one of its files, B's Backup holds A's copy. Taking B
    // out first puts A's file back, and taking A out then restores the game's own; the other way
    // round, A's file would come back last.
    for (auto m = mods.rbegin(); m != mods.rend(); ++m) {
        TerminalProgress bar(!quiet);
        const EngineReport r = engine.uninstall(m->name, ModEngine::CountListed, &bar);
        // Not only failures give a status other than 0: a stop by a signal does too, and ends the
        // loop before the next mod is touched.
        if (const int status = finish(ctx, "uninstall", m->name, r); status != 0) {
            return status;
        }
    }
    return 0;
}

int uninstallCommand(Context& ctx, const std::vector<std::string>& args) {
    // Looked for anywhere among the arguments, before parse() could reject it as an unknown flag.
    if (std::find(args.begin(), args.end(), "--all") != args.end()) {
        return uninstallAll(ctx, args);
    }
    const auto p = parse(args, true);
    if (!p) {
        return usage(ctx, "uninstall MOD [--force] [--quiet] | --all [--quiet]");
    }
    if (std::string problem = checkGameAndMod(ctx, p->name); !problem.empty()) {
        return fail(ctx, problem);
    }
    const WriteLock lock(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, WriteActivity::Uninstall,
                         p->name);
    if (!lock.held()) {
        return fail(ctx, writeLockRefusal(lock));
    }
    const StopSignals stopSignals;
    ModEngine engine(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory);
    // Without a Backup there is nothing to restore, so an uninstall could only delete. That needs
    // --force; otherwise the command ends with status 1 and says how many files would go.
    if (!p->force && !engine.hasBackup(p->name)) {
        // Done although the command is about to refuse, and before the Backup's kind and the files
        // are looked at for the message.
        engine.removeLeftovers(p->name);
        const bool foreign = engine.backupKind(p->name) == BackupKind::Foreign;
        const std::size_t doomed = engine.countForcedDeletions(p->name);
        return fail(ctx, p->name + " is not installed" +
                             (foreign ? " (its Backup was not made by Pellor)" : "") +
                             "; --force deletes the " + std::to_string(doomed) + " game " +
                             (doomed == 1 ? "file" : "files") +
                             " that hold its own bytes without putting anything back");
    }
    TerminalProgress bar(!p->quiet);
    return finish(ctx, "uninstall", p->name,
                  engine.uninstall(p->name, ModEngine::CountListed, &bar));
}

int removeCommand(Context& ctx, const std::vector<std::string>& args) {
    const auto p = parse(args, false);
    if (!p) {
        return usage(ctx, "remove MOD [--quiet]");
    }
    if (std::string problem = checkGameAndMod(ctx, p->name); !problem.empty()) {
        return fail(ctx, problem);
    }
    const WriteLock lock(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, WriteActivity::Remove,
                         p->name);
    if (!lock.held()) {
        return fail(ctx, writeLockRefusal(lock));
    }
    const StopSignals stopSignals;
    ModEngine engine(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory);
    TerminalProgress bar(!p->quiet);
    EngineReport r = engine.removeMod(p->name, &bar);
    // The engine may report no failed step while the folder still stands. The added entry makes
    // ok() false, so finish() reports a failure instead of a clean removal.
    if (r.ok() && !ctx.fs.folderTest(modFolder(ctx.pellorDirectory, p->name)).empty()) {
        r.failures.push_back({"There were some files/folders that couldn't be removed.", {}, {}});
    }
    return finish(ctx, "remove", p->name, r);
}

// Does without checkGameAndMod, which would refuse a mod whose folder does not exist yet. The game
// directory may therefore be empty here.
int newCommand(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty()) {
        return usage(ctx, "new NAME");
    }
    const WriteLock lock(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, WriteActivity::NewFolder,
                         args[0]);
    if (!lock.held()) {
        return fail(ctx, writeLockRefusal(lock));
    }
    prepareModsFolder(ctx.fs, ctx.pellorDirectory);
    ModEngine engine(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory);
    // No default case, so a compiler can warn when a new result is not handled. InvalidName leaves
    // the switch for the message below it.
    switch (engine.makeModFolder(args[0])) {
    case NewFolderResult::Made:
        ctx.out << "new mod folder: " << printable(modFolder(ctx.pellorDirectory, args[0])) << '\n';
        return 0;
    case NewFolderResult::AlreadyExists:
        return fail(ctx, "Folder already exists.");
    case NewFolderResult::HiddenName:
        return fail(ctx, HiddenNameRefusal);
    case NewFolderResult::InvalidName:
        break;
    }
    return fail(ctx, "Invalid name.");
}

int addCommand(Context& ctx, const std::vector<std::string>& args) {
    constexpr std::string_view Usage = "add ARCHIVE [--name NAME] [--quiet]";
    std::string archive;
    std::string name;
    bool named = false;
    bool quiet = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--quiet") {
            // As the last argument, or given a second time, --name falls through to the usage
            // error.
            quiet = true;
        } else if (args[i] == "--name" && i + 1 < args.size() && !named) {
            // Takes the next argument whatever it looks like: "--name --quiet" asks for a mod
            // called --quiet and does not silence the bar.
            name = args[++i];
            named = true;
        } else if (!args[i].starts_with("--") && archive.empty() && !args[i].empty()) {
            archive = args[i];
        } else {
            return usage(ctx, Usage);
        }
    }
    // An empty name is refused only when it was given; without --name it stays empty and is passed
    // on that way.
    if (archive.empty() || (named && name.empty())) {
        return usage(ctx, Usage);
    }
    // The lock carries the wanted name or, without one, the archive's file name: /tmp/Ships.zip
    // gives Ships.zip.
    const WriteLock lock(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, WriteActivity::NewFolder,
                         named ? name : host::textOf(host::pathOf(archive).filename()));
    if (!lock.held()) {
        return fail(ctx, writeLockRefusal(lock));
    }
    const StopSignals stopSignals;
    // Must come after the lock: the clean-up that follows could otherwise sweep away the folder of
    // an add still running in another process.
    prepareModsFolder(ctx.fs, ctx.pellorDirectory);
    // What an add killed earlier left behind goes before the next one starts.
    removeArchiveLeftovers(ctx.fs, ctx.pellorDirectory);
    ArchiveImport result;
    {
        // The inner block ends the bar's life here, so its line is erased before any message below
        // is written.
        TerminalProgress bar(!quiet);
        result = addModFromArchive(ctx.fs, archiveOpener(), ctx.pellorDirectory,
                                   host::pathOf(archive), name, &bar);
    }
    // A refused name is answered first, because a taken name has a remedy to offer. Made means the
    // name was no obstacle, and the outcome is then judged by stopped and ok.
    switch (result.nameRefused) {
    case NewFolderResult::AlreadyExists:
        return fail(ctx, result.failure +
                             "; to add it under another name: pellor-cli add ARCHIVE --name NAME");
    case NewFolderResult::InvalidName:
        return fail(ctx, "Invalid name.");
    case NewFolderResult::HiddenName:
        return fail(ctx, HiddenNameRefusal);
    case NewFolderResult::Made:
        break;
    }
    // Comes before the test of ok, so that a stop gives the signal's status and not the plain 1 of
    // a failure.
    if (result.stopped) {
        return stoppedStatus(ctx, result.failure + "; stopped by a signal: no mod was added");
    }
    if (!result.ok) {
        return fail(ctx, result.failure);
    }
    ctx.out << "add: " << printable(result.modName) << '\n';
    for (const std::string& note : importNotes(result)) {
        ctx.out << printable(note) << '\n';
    }
    return 0;
}

} // namespace pellor::cli
