// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "core/Ledger.h"
#include "core/ModEngine.h"
#include "core/ModInfo.h"
#include "core/ModLibrary.h"
#include "core/Numbers.h"
#include "core/OdfFields.h"
#include "core/Overlaps.h"
#include "ui/text/ModInfoTexts.h"
#include "ui/text/OdfTexts.h"

#include <ostream>

namespace pellor::cli {

namespace {

// The stored name of the mod folder that a name given on the command line
// denotes (letter case does not matter, as on Windows), or empty.
std::string findMod(Context& ctx, const std::string& name) {
    // The name becomes one component of a path, so it may hold no separator or wildcard, and "."
    // and ".." would denote the mods folder itself or the one above it. "Alpha\\Sub" therefore
    // gives an empty result, which infoCommand reports as an unknown mod.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("\\/*?") != std::string::npos) {
        return {};
    }
    const std::string path = modFolder(ctx.pellorDirectory, name);
    if (!ctx.fs.isFolder(path)) {
        return {};
    }
    // The caller gets the spelling kept on disk, so "alpha" typed for a folder stored as "Alpha"
    // goes on as "Alpha" into the later lookups and messages.
    return ctx.fs.folderTest(path);
}

// "installed into C:\\...", for a mod installed into another game directory
// (empty when an earlier version did not record which).
std::string installedIntoText(const std::string& elsewhere) {
    return "installed into " +
           (elsewhere.empty() ? std::string("another game directory") : printable(elsewhere));
}

} // namespace

// Prints one line of three tab-separated columns: the Windows text, the host path and where the
// directory was found. Each goes through printable, which turns a tab inside a value into \x09, so
// a script can split the line on tabs.
int gameDirCommand(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, "game-dir");
    }
    // With --game, main has either filled this directory or ended the run, so it is empty just
    // when neither the registry nor a launcher's record gave one.
    if (ctx.gameDirectory.empty()) {
        return fail(ctx, "the registry names no game directory (INSTALLPATH under "
                         "HKEY_LOCAL_MACHINE\\" +
                             std::string(GameRegistryKey) + ")");
    }
    // A path can map to the host and still name nothing there, so the folder is tested as well.
    // The mapping is checked first because the output below dereferences it.
    const auto host = ctx.fs.mapper().toHost(ctx.gameDirectory);
    if (!host || ctx.fs.folderTest(ctx.gameDirectory).empty()) {
        return fail(ctx, "the game directory " + ctx.gameDirectory + " does not exist");
    }
    ctx.out << printable(ctx.gameDirectory) << '\t' << printable(host->string()) << '\t'
            << printable(ctx.gameSource) << '\n';
    return 0;
}

// "Alpha: 3 files on top, 2 covered": oldest install first; a covered file

// is one a later install replaced, whose game file is that mod's.
int statusCommand(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, "status");
    }
    if (ctx.gameDirectory.empty()) {
        return fail(ctx, "no game directory: the registry holds no INSTALLPATH for the game");
    }
    // This covers the mods that have files in the current game directory; those installed into
    // another one come from the second loop.
    const std::vector<ModStanding> mods =
        installedStanding(ctx.fs, ctx.pellorDirectory, ctx.gameDirectory);
    // The command goes on after this line, since mods installed into another game directory are
    // still reported below.
    if (mods.empty()) {
        ctx.out << "no mod is installed\n";
    }
    for (const ModStanding& m : mods) {
        ctx.out << printable(m.name) << ": " << m.onTop << (m.onTop == 1 ? " file" : " files")
                << " on top, " << m.covered << " covered\n";
    }
    // One read of the ledger serves the whole loop: each check gets a pointer to it, so the ledger
    // must outlive the loop.
    const Ledger ledger = Ledger::read(ctx.fs.mapper(), ctx.pellorDirectory);
    for (const std::string& mod : listMods(ctx.fs, ctx.pellorDirectory)) {
        if (const auto elsewhere =
                installedElsewhere(ctx.fs, ctx.gameDirectory, ctx.pellorDirectory, mod, &ledger)) {
            ctx.out << printable(mod) << ": " << installedIntoText(*elsewhere) << '\n';
        }
    }
    return 0;
}

int listCommand(Context& ctx, const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(ctx, "list");
    }
    // listMods puts the reasons for folders it leaves out in here. They go to the error stream
    // after the list, so standard output holds nothing but mod lines.
    std::vector<std::string> notListed;
    const Ledger ledger = Ledger::read(ctx.fs.mapper(), ctx.pellorDirectory);
    for (const std::string& mod : listMods(ctx.fs, ctx.pellorDirectory, &notListed)) {
        ctx.out << printable(mod);
        // The current game is asked first, so a mod installed here is marked "installed" without
        // the other check. A mod that passes neither test prints as its bare name, with no tab.
        if (isInstalled(ctx.fs, ctx.pellorDirectory, ctx.gameDirectory, mod, &ledger)) {
            ctx.out << "\tinstalled";
        } else if (const auto elsewhere = installedElsewhere(ctx.fs, ctx.gameDirectory,
                                                             ctx.pellorDirectory, mod, &ledger)) {
            ctx.out << '\t' << installedIntoText(*elsewhere);
        }
        ctx.out << '\n';
    }
    for (const std::string& reason : notListed) {
        ctx.err << "pellor-cli: " << printable(reason) << '\n';
    }
    return 0;
}

int infoCommand(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError(ctx, "info MOD");
    }
    // From here on the stored name is used, while the failure message quotes the name as it was
    // typed.
    const std::string mod = findMod(ctx, args[0]);
    if (mod.empty()) {
        return fail(ctx, "no mod named '" + args[0] + "' in " + modsFolder(ctx.pellorDirectory));
    }
    const std::string folder = modFolder(ctx.pellorDirectory, mod);
    const auto bytes = ctx.fs.folderSize(folder);
    const ModInfoTexts texts = modInfoTexts(readModInfo(ctx.fs, ctx.pellorDirectory, mod));
    // The mod's own texts pass through printable, so a line break inside a description prints as
    // \x0A and each label keeps to one line. A size that could not be found prints as "(unknown)"
    // and does not fail the command.
    ctx.out << "Number of files in current mod: " << countKnownFiles(ctx.fs, folder) << '\n'
            << "Size of current mod: "
            << (bytes ? sizeText(*bytes, localeDecimalSeparator()) : std::string("(unknown)"))
            << '\n'
            << "Author: " << printable(texts.Author) << '\n'
            << "Description: " << printable(texts.Description) << '\n'
            << "Version: " << printable(texts.Version) << '\n'
            << "Other Heading: " << printable(texts.OtherHeading) << '\n'
            << "Other: " << printable(texts.Other) << '\n';
    return 0;
}

int odfCommand(Context& ctx, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return usageError(ctx, "odf FILE");
    }
    std::string reason;
    // The content read here is dropped: this read is made to learn whether the file can be read
    // within OdfMaxBytes, and if not, why. When isFile already says no, the reason stays empty and
    // the message ends after the file name.
    if (!ctx.fs.isFile(args[0]) || !ctx.fs.readFile(args[0], OdfMaxBytes, &reason)) {
        return fail(ctx, "cannot read " + args[0] + (reason.empty() ? "" : ": " + reason));
    }
    for (const std::string& text : odfFieldTexts(readOdfFields(ctx.fs, args[0]))) {
        ctx.out << printable(text) << '\n';
    }
    return 0;
}

} // namespace pellor::cli
