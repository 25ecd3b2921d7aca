// SPDX-License-Identifier: GPL-3.0-or-later
// The launch: the batch file Pellor writes into the game folder, started as
// Pellor starts it (wine start /unix), starts the game's program in the game
// folder, also where the folder's short name is unusual or collides.
#include "Wine.h"
#include "core/FileSystemService.h"
#include "core/LaunchBatch.h"
#include "support/RunProcess.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace pellor {
namespace {

namespace fs = std::filesystem;

std::string readLog(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path hostOf(const interop::Folder& folder, std::string relative) {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return folder.host() / relative;
}

// A game folder with the stand-in as its program.
void makeGame(const fs::path& host) {
    fs::create_directories(host);
    fs::copy_file(PELLOR_STANDIN, host / "Armada2.exe", fs::copy_options::overwrite_existing);
}

// Runs the batch file and returns what the stand-in wrote, the folder it
// ran in and its own path, each on a line.
std::string run(const interop::Folder& folder, const std::vector<std::string>& command) {
    const fs::path log = folder.host() / "launched.txt";
    fs::remove(log);
    setenv("PELLOR_LAUNCH_LOG", folder.windows().c_str(), 1);
    const test::ProcessResult r =
        test::runProcess("/bin/sh", command, {{"WINEDEBUG", "-all"}, {"DISPLAY", ""}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return fs::exists(log) ? readLog(log) : std::string();
}

TEST(Launch, TheBatchFileStartsTheGameInItsFolder) {
    struct Case {
        const char* folder;
        const char* game;    // below the folder
        const char* sibling; // a folder beside the game, with a stand-in too
    };
    const Case cases[] = {
        {"LaunchPlain", "Program Files\\Activision\\Star Trek Armada II", nullptr},
        {"LaunchDot", "Games\\St.Trek Armada 2.0", nullptr},
        {"LaunchDotFolder", ".local\\share\\games\\Star Trek Armada II", nullptr},
        // Both are STAR~42I; the game is the one the short name does not
        // lead to (which one that is depends on the file system's order).
        {"LaunchTwin", "Twin\\Star Trek Armada II", "Twin\\Star Trek Armada 2 copy 45866"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const interop::Folder folder(c.folder);
        std::string game = c.game;
        makeGame(hostOf(folder, game));
        const std::string twin = folder.windows() + "\\Twin\\STAR~42I";
        if (c.sibling) {
            makeGame(hostOf(folder, c.sibling));
            if (PathMapper(interop::prefix()).toHost(twin) == hostOf(folder, game)) {
                game = c.sibling;
            }
        }
        const std::string gameText = folder.windows() + "\\" + game;
        FileSystemService files{PathMapper(interop::prefix())};
        const std::string batch = gameText + "\\Pellor Launch A2.bat";
        ASSERT_TRUE(files.writeFileAtomic(batch, launchBatchText(files, gameText)));
        if (c.sibling) {
            // Wine's short name leads to the sibling, which has no batch file.
            EXPECT_EQ(interop::probeLine({"exists", twin + "\\Pellor Launch A2.bat"}), "no");
            EXPECT_EQ(interop::probeLine({"exists", twin + "\\Armada2.exe"}), "yes");
        }
        // The stand-in ran in the game folder (Wine's cmd keeps the short
        // components CD was given) and is the game folder's program.
        const fs::path gameHost = hostOf(folder, game);
        auto check = [&](const std::string& log) {
            const std::size_t end = log.find('\n');
            ASSERT_NE(end, std::string::npos) << "nothing started";
            EXPECT_EQ(files.mapper().toHost(log.substr(0, end)), gameHost) << log;
            EXPECT_EQ(log.substr(end + 1), gameText + "\\Armada2.exe\n");
        };

        // As Pellor starts it: Wine starts a batch file in its own folder.
        const auto host = files.mapper().toHost(batch);
        ASSERT_TRUE(host);
        check(run(folder, {"-c", "exec wine start /wait /unix \"$0\"", host->string()}));
        // From elsewhere on drive C: the batch file's own CD leads there.
        check(run(folder, {"-c", "cd \"$0\" && exec wine cmd /c \"$1\"",
                           (interop::prefix() / "drive_c").string(), batch}));
    }
}

} // namespace
} // namespace pellor
