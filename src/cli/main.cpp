// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "cli/RememberedPrefix.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "platform/CommandLine.h"
#include "platform/PathMapper.h"
#include "platform/PathText.h"
#include "platform/Registry.h"
#include "platform/WinePrefixes.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellor::cli {
namespace {

// Add a command here and in Cli.h; --help lists them in this order.
constexpr std::array Commands{
    Command{"game-dir", "game-dir", "print the game directory and its host path", gameDirCommand},
    Command{"list", "list", "list the mods, marking the installed ones", listCommand},
    Command{"status", "status", "installed mods, oldest first: files on top, files covered",
            statusCommand},
    Command{"info", "info MOD", "print a mod's file count, size and ModInfo.txt texts",
            infoCommand},
    Command{"odf", "odf FILE", "print the ten unit statistics of an ODF file", odfCommand},
    Command{"install", "install MOD [--quiet]", "install a mod (an installed one afresh)",
            installCommand},
    Command{"uninstall", "uninstall MOD [--force] [--quiet]",
            "uninstall a mod; --force for one that is not installed", uninstallCommand},
    Command{"uninstall", "uninstall --all [--quiet]",
            "uninstall every mod, newest first: the game as it was", uninstallCommand},
    Command{"remove", "remove MOD [--quiet]", "delete a mod folder, uninstalling it first",
            removeCommand},
    Command{"new", "new NAME", "make a new, empty mod folder", newCommand},
    Command{"add", "add ARCHIVE [--name NAME] [--quiet]",
            "make a new mod folder from a downloaded archive", addCommand},
    Command{"check", "check A B",
            "list the files both mods (a mod or --game) put in the same place", checkCommand},
    Command{"prefixes", "prefixes",
            "list the Wine prefixes the launchers keep, marking the one in use", prefixesCommand},
};

void printHelp(std::ostream& out) {
    if (HostHasWinePrefixes) {
        out << "Usage: pellor-cli [--prefix DIR] COMMAND [ARGS]\n"
               "Installs, uninstalls and inspects Star Trek: Armada II mods in a Wine prefix:\n"
               "the one --prefix names (before or after the command), else WINEPREFIX, else\n"
               "the one last chosen in pellor, else the one prefix of the launchers' that "
               "holds\nthe game, else ~/.wine.\n\nCommands:\n";
    } else {
        out << "Usage: pellor-cli COMMAND [ARGS]\n"
               "Installs, uninstalls and inspects Star Trek: Armada II mods: the game the\n"
               "registry names, the mods in the \"mods\" folder beside pellor-cli.exe.\n\n"
               "Commands:\n";
    }
    for (const Command& c : Commands) {
        if (!HostHasWinePrefixes && c.run == prefixesCommand) {
            continue;
        }
        std::string usage(c.usage);
        // A usage wider than the column still keeps two spaces before its summary.
        usage.resize(std::max<std::size_t>(usage.size() + 2, 24), ' ');
        out << "  " << usage << c.summary << '\n';
    }
}

} // namespace

int fail(Context& ctx, std::string_view message) {
    ctx.err << "pellor-cli: " << message << '\n';
    return 1;
}

int usageError(Context& ctx, std::string_view usage) {
    ctx.err << "usage: pellor-cli " << usage << '\n';
    return 2;
}

} // namespace pellor::cli

int main(int argc, char** argv) {
    using namespace pellor;
    using namespace pellor::cli;
    // Numbers are shown with the user's decimal separator.
    std::setlocale(LC_ALL, "");
    host::useUtf8Console();
    std::vector<std::string> args = host::programArguments(argc, argv);
    // --prefix DIR is the program's, wherever it stands; the rest is the
    // command's.
    std::optional<std::filesystem::path> prefixOption;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--prefix" || args[i].rfind("--prefix=", 0) == 0) {
            const bool joined = args[i] != "--prefix";
            if (!joined && i + 1 == args.size()) {
                std::cerr << "usage: pellor-cli --prefix DIR COMMAND [ARGS]\n";
                return 2;
            }
            const std::string value = joined ? args[i].substr(9) : args[i + 1];
            if (value.empty()) {
                std::cerr << "usage: pellor-cli --prefix DIR COMMAND [ARGS]\n";
                return 2;
            }
            prefixOption = host::pathOf(value);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + (joined ? 1 : 2)));
            continue;
        }
        ++i;
    }
    if (prefixOption && !HostHasWinePrefixes) {
        std::cerr << "pellor-cli: --prefix: " << NoPrefixesHere << '\n';
        return 2;
    }
    if (args.empty()) {
        printHelp(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp(std::cout);
        return 0;
    }
    for (const Command& command : Commands) {
        if (args[0] != command.name) {
            continue;
        }
        const std::filesystem::path home = homeFolder();
        const char* variable = std::getenv("WINEPREFIX");
        // Read once, and only when the choice comes to it (which loads Qt).
        std::optional<RememberedRead> read;
        const auto remembered = [&read] {
            if (!read) {
                read = readRememberedPrefix();
            }
            return read->prefix;
        };
        std::vector<FoundPrefix> found;
        PrefixChoice choice = choosePrefix(prefixOption, variable, remembered, found, home);
        if (read && !read->failure.empty()) {
            std::cerr << "pellor-cli: cannot read the remembered Wine prefix: " << read->failure
                      << "; name one with --prefix DIR or WINEPREFIX\n";
            return 1;
        }
        // Discovery reads every launcher's files: only when it is needed.
        if (choice.source == PrefixSource::Default || command.run == prefixesCommand) {
            found = discoverPrefixes(home, gameFolderIn);
            choice = choosePrefix(prefixOption, variable, remembered, found, home);
        }
        const auto& prefix = choice.prefix;
        FileSystemService fs{PathMapper(prefix)};
        Context ctx{
            fs,
            gameDirectoryText(fs, readRegistryString(prefix, RegistryRoot::LocalMachine,
                                                     GameRegistryKey, GameRegistryValue, "")),
            pellorDirectoryText(DefaultPellorDirectory),
            std::cout,
            std::cerr,
            prefix,
            std::move(found)};
        args.erase(args.begin());
        return command.run(ctx, args);
    }
    std::cerr << "pellor-cli: unknown command '" << args[0] << "'\n";
    printHelp(std::cerr);
    return 2;
}
