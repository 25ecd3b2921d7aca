// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows shell: what is opened, and a target that cannot be opened
// reported with its name.
#include "WindowsSupport.h"
#include "platform/Shell.h"

#include <gtest/gtest.h>

namespace pellor {
namespace {

TEST(ShellWin32, OpensPathsAndWebAddressesAsTheyAre) {
    const HostShell shell{PathMapper({})};
    struct Case {
        std::string target;
        std::vector<std::string> command;
    };
    const Case cases[] = {
        {"C:/Games/Armada II/Armada2.bat", {"open", "C:\\Games\\Armada II\\Armada2.bat"}},
        {"https://example.org/mods/", {"open", "https://example.org/mods/"}},
        {"relative\\file.txt", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell.commandFor(c.target), c.command) << c.target;
    }
    EXPECT_EQ(shell.wineProgram(), "");
}

TEST(ShellWin32, ATargetThatCannotBeStartedSaysWhy) {
    test::TempFolder tmp;
    HostShell shell{PathMapper({})};
    const std::string missing = tmp.text() + "\\Armada2.bat";
    const Status started = shell.startProgram(missing);
    EXPECT_FALSE(started);
    EXPECT_NE(started.reason().find(missing), std::string::npos) << started.reason();
    EXPECT_FALSE(shell.startProgram("relative.bat"));

    const Status detached = startDetachedChecked({"pellor-no-such-program.exe"}, {"PELLOR_TEST=1"});
    EXPECT_FALSE(detached);
    EXPECT_NE(detached.reason().find("pellor-no-such-program.exe"), std::string::npos);
    EXPECT_FALSE(startDetached({}));
}

} // namespace
} // namespace pellor
