// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "cli/RememberedPrefix.h"
#include "core/GameLocation.h"
#include "core/ModLibrary.h"
#include "platform/CommandLine.h"
#include "platform/PathMapper.h"
#include "platform/PathText.h"
#include "platform/PrefixFolders.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"
#include "platform/WinePrefixes.h"
#include "ui/text/EngineTexts.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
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

// What --game means, on both hosts.
constexpr const char* GameOptionHelp =
    "The game is the folder --game names for this run (before or after the command;\n"
    "a Windows text C:\\... or a host path, holding Armada2.exe), else the one the\n"
    "registry names (INSTALLPATH); the game chosen in pellor's window is not read.\n"
    "After check, whose side --game is the game, write the option --game=DIR.\n";

void printHelp(std::ostream& out) {
    if (HostHasWinePrefixes) {
        out << "Usage: pellor-cli [--prefix DIR] [--game DIR] COMMAND [ARGS]\n"
               "Installs, uninstalls and inspects Star Trek: Armada II mods in a Wine prefix:\n"
               "the one --prefix names (before or after the command), else WINEPREFIX, else\n"
               "the one last chosen in pellor, else the one prefix of the launchers' that "
               "holds\nthe game, else ~/.wine.\n"
            << GameOptionHelp << "\nCommands:\n";
    } else {
        out << "Usage: pellor-cli [--game DIR] COMMAND [ARGS]\n"
               "Installs, uninstalls and inspects Star Trek: Armada II mods: the game the\n"
               "registry names, the mods in the \"mods\" folder beside pellor-cli.exe.\n"
            << GameOptionHelp << "\nCommands:\n";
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

// The game directory --game names, as paths are built on it: a Windows
// text (a drive letter, or "\\" first) as given, a host path (a relative
// one from the working folder) as the Windows text of that folder in the
// prefix's drives. Empty, with the reason, when it is no folder that holds
// the game: the engine writes into whatever folder it is given.
std::string gameOptionDirectory(const FileSystemService& fs, const std::string& value,
                                std::string& problem) {
    std::string text = value;
    if (PathMapper::driveLetter(text) == 0 && text.front() != '\\') {
        std::error_code error;
        std::filesystem::path host = std::filesystem::absolute(host::pathOf(text), error);
        host = (error ? host::pathOf(text) : host).lexically_normal();
        if (!host.has_filename() && host != host.root_path()) {
            host = host.parent_path();
        }
        text = fs.mapper().toWindows(host).value_or(host::textOf(host));
    }
    if (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) {
        text.pop_back();
    }
    text = gameDirectoryText(fs, text);
    if (!fs.isFolder(text)) {
        problem = "no such folder: " + value;
        return {};
    }
    if (!holdsGame(fs, text)) {
        problem = value + " does not hold " + std::string(GameProgramName);
        return {};
    }
    return text;
}

} // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t cp = decodeUtf8(text, pos, InvalidUtf8::Stop);
        char code[8];
        if (cp == NotUtf8) {
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(text[pos]));
            ++pos;
        } else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(cp));
        } else if (cp >= 0x80 && cp <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(cp));
        } else {
            out.append(text.substr(start, pos - start));
            continue;
        }
        out += code;
    }
    return out;
}

int fail(Context& ctx, std::string_view message) {
    ctx.err << "pellor-cli: " << printable(message) << '\n';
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
    // --prefix DIR and --game DIR are the program's, wherever they stand;
    // the rest is the command's. The sides of check take a bare --game for
    // the game, so after that command only --game=DIR is the option.
    std::optional<std::filesystem::path> prefixOption;
    std::optional<std::string> gameOption;
    std::optional<std::string> commandName;
    for (std::size_t i = 0; i < args.size();) {
        const std::string& arg = args[i];
        const bool prefix = arg == "--prefix" || arg.starts_with("--prefix=");
        const bool game = (arg == "--game" && commandName != "check") || arg.starts_with("--game=");
        if (!prefix && !game) {
            if (!commandName) {
                commandName = arg;
            }
            ++i;
            continue;
        }
        const std::string_view name = prefix ? "--prefix" : "--game";
        const bool joined = arg.size() > name.size();
        const std::string value = joined                ? arg.substr(name.size() + 1)
                                  : i + 1 < args.size() ? args[i + 1]
                                                        : std::string();
        if (value.empty()) {
            std::cerr << "usage: pellor-cli " << name << " DIR COMMAND [ARGS]\n";
            return 2;
        }
        if (prefix) {
            prefixOption = host::pathOf(value);
        } else {
            gameOption = value;
        }
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + (joined ? 1 : 2)));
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
            std::cerr << "pellor-cli: cannot read the remembered Wine prefix: "
                      << printable(read->failure) << "; name one with --prefix DIR or WINEPREFIX\n";
            return 1;
        }
        // Discovery reads every launcher's files: only when it is needed.
        if (choice.source == PrefixSource::Default || command.run == prefixesCommand) {
            found = discoverPrefixes(home, discoveredGame);
            choice = choosePrefix(prefixOption, variable, remembered, found, home);
        }
        const auto& prefix = choice.prefix;
        FileSystemService fs{PathMapper(prefix)};
        std::string gameDirectory;
        std::string gameSource;
        if (gameOption) {
            gameSource = gameSourceText(GameSource::Option, {});
            std::string problem;
            gameDirectory = gameOptionDirectory(fs, *gameOption, problem);
            if (!problem.empty()) {
                std::cerr << "pellor-cli: --game: " << problem << '\n';
                return 1;
            }
        } else {
            gameDirectory =
                gameDirectoryText(fs, readRegistryString(prefix, RegistryRoot::LocalMachine,
                                                         GameRegistryKey, GameRegistryValue, ""));
            // Without the registry's game, the folder the prefix's launcher
            // records (Heroic's GOG games have no registry value); the
            // registry's text stays when that holds no game either.
            if (gameDirectory.empty() || !holdsGame(fs, gameDirectory)) {
                if (found.empty()) {
                    found = discoverPrefixes(home, discoveredGame);
                }
                const FoundPrefix* kept = foundPrefixOf(found, prefix);
                if (const auto recorded =
                        kept ? recordedGameDirectory(fs, kept->recordedGame) : std::nullopt) {
                    gameDirectory = *recorded;
                    gameSource = gameSourceText(GameSource::Launcher, kept->launcher);
                }
            }
            if (gameSource.empty() && !gameDirectory.empty()) {
                gameSource = gameSourceText(GameSource::Registry, {});
            }
        }
        Context ctx{fs,
                    std::move(gameDirectory),
                    pellorDirectoryText(DefaultPellorDirectory),
                    std::cout,
                    std::cerr,
                    prefix,
                    std::move(found),
                    std::move(gameSource)};
        args.erase(args.begin());
        return command.run(ctx, args);
    }
    std::cerr << "pellor-cli: unknown command '" << printable(args[0]) << "'\n";
    printHelp(std::cerr);
    return 2;
}
