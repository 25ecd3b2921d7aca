// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/FileSystemService.h"
#include "platform/WinePrefixes.h"

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace pellor::cli {

// What every command gets: the prefix's file system, the two directories as
// Windows texts, and the streams to write to.
struct Context {
    FileSystemService& fs;
    std::string gameDirectory;   // --game's folder, else the registry's INSTALLPATH; may be empty
    std::string pellorDirectory; // C:\Program Files\Activision\Pellor
    std::ostream& out;
    std::ostream& err;
    std::filesystem::path prefix; // the Wine prefix in use
    // The prefixes discovery found: for the prefixes command, and whenever
    // choosing the prefix needed them; empty otherwise.
    std::vector<FoundPrefix> found = {};
    // Where gameDirectory was found, in words ("--game", "registry", "Heroic"); empty with it.
    std::string gameSource = {};
};

// A command's outcome: its exit status (0 success, 1 failure, 2 wrong usage).
using CommandFn = int (*)(Context&, const std::vector<std::string>& args);

struct Command {
    std::string_view name;
    std::string_view usage;   // "info MOD"
    std::string_view summary; // one line for --help
    CommandFn run;
};

// What --prefix and the prefixes command meet on a host without Wine prefixes.
inline constexpr std::string_view NoPrefixesHere =
    "there are no Wine prefixes on Windows: Pellor reads the system's own registry and "
    "folders, and its mods are in the \"mods\" folder beside pellor-cli.exe";

// A text that came from outside (a name in an archive or a mod folder, a
// path, a registry value, a launcher's file) as pellor-cli prints it: each
// control character as \xNN (\u0080 to \u009F for the C1 ones) and each
// byte that is no UTF-8 as \xNN, so that none reaches the terminal as a
// command of its own (clearing the screen, setting its title) and a tab or
// a line break inside a name cannot pass for a separator.
std::string printable(std::string_view text);

// Reports a failure in the one form pellor-cli uses and returns exit status 1;
// the message is printed as printable gives it.
int fail(Context& ctx, std::string_view message);
// Reports wrong usage of a command and returns exit status 2.
int usageError(Context& ctx, std::string_view usage);

// Commands, each group in its own file.
int gameDirCommand(Context&, const std::vector<std::string>&);
int listCommand(Context&, const std::vector<std::string>&);
int statusCommand(Context&, const std::vector<std::string>&);
int infoCommand(Context&, const std::vector<std::string>&);
int odfCommand(Context&, const std::vector<std::string>&);
int installCommand(Context&, const std::vector<std::string>&);
int uninstallCommand(Context&, const std::vector<std::string>&);
int removeCommand(Context&, const std::vector<std::string>&);
int newCommand(Context&, const std::vector<std::string>&);
int addCommand(Context&, const std::vector<std::string>&);
int checkCommand(Context&, const std::vector<std::string>&);
int prefixesCommand(Context&, const std::vector<std::string>&);

} // namespace pellor::cli
