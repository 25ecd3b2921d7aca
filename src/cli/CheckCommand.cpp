// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "core/Compatibility.h"
#include "core/ModLibrary.h"
#include "ui/text/CheckTexts.h"

#include <ostream>

namespace pellor::cli {

namespace {

constexpr std::string_view CheckUsage = "check A B";

// A side as the window's lists name it: "--game" (or the list's own text)
// is the game directory, anything else a mod of that name in any letter
// case, given by its stored name. Empty when there is no such mod.
std::string findSide(Context& ctx, const std::string& arg) {
    if (arg == "--game" || arg == GameSide) {
        return std::string(GameSide);
    }
    if (arg == "." || arg == ".." || arg.find_first_of("\\/*?") != std::string::npos) {
        return {};
    }
    const std::string path = modFolder(ctx.pellorDirectory, arg);
    return ctx.fs.isFolder(path) ? ctx.fs.folderTest(path) : std::string();
}

int selectionError(Context& ctx, SelectionProblem problem) {
    ctx.err << "pellor-cli: " << printable(selectionProblemText(problem)) << '\n';
    return 2;
}

} // namespace

int checkCommand(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return usageError(ctx, CheckUsage);
    }
    if (const auto problem = checkSelection(args[0], args[1])) {
        return selectionError(ctx, *problem);
    }
    std::string sides[2];
    for (std::size_t i = 0; i < 2; ++i) {
        sides[i] = findSide(ctx, args[i]);
        if (sides[i].empty()) {
            return fail(ctx,
                        "no mod named '" + args[i] + "' in " + modsFolder(ctx.pellorDirectory));
        }
        if (sides[i] == GameSide &&
            (ctx.gameDirectory.empty() || ctx.fs.folderTest(ctx.gameDirectory).empty())) {
            return fail(ctx, "no game directory to compare with (INSTALLPATH under "
                             "HKEY_LOCAL_MACHINE\\" +
                                 std::string(GameRegistryKey) + ")");
        }
    }
    // The same mod named in two spellings.
    if (const auto problem = checkSelection(sides[0], sides[1])) {
        return selectionError(ctx, *problem);
    }

    const auto base = [&](const std::string& side) {
        return sideBase(side == GameSide, side, ctx.gameDirectory, ctx.pellorDirectory);
    };
    std::vector<std::string> conflicts;
    const Status status = checkCompatibility(ctx.fs, base(sides[0]), base(sides[1]), conflicts);
    if (!status) {
        return fail(ctx, checkFailureMessage(status.reason()));
    }
    if (conflicts.empty()) {
        ctx.out << ModsAreCompatible << '\n';
    }
    for (const std::string& path : conflicts) {
        ctx.out << printable(path) << '\n';
    }
    return 0;
}

} // namespace pellor::cli
