// SPDX-License-Identifier: GPL-3.0-or-later
// The registry as the 32-bit game sees it: values written with Wine's own
// reg tool, read back through the Win32 API and by Pellor from system.reg.
#include "platform/Registry.h"

#include "Wine.h"

#include <gtest/gtest.h>

namespace pellor {
namespace {

using interop::probeLine;
using interop::wine;

TEST(RegistrySerial, ValuesWrittenByWineReadAsTheGameReadsThem) {
    const struct {
        const char* key;
        const char* data;
        const char* view; // where reg writes it
    } cases[] = {
        {"Software\\PellorInterop\\Plain", "C:\\Games\\Star Trek Armada II", "/reg:32"},
        {"Software\\PellorInterop\\Letters", "C:\\Spiele\\Süß \"Ärger\" ½", "/reg:32"},
        {"Software\\PellorInterop\\Spaces", "  C:\\Games\\A2  ", "/reg:32"},
        // In both views: the game's is the 32-bit one.
        {"Software\\PellorInterop\\Both", "C:\\Sixty-four", "/reg:64"},
        {"Software\\PellorInterop\\Both", "C:\\Thirty-two", "/reg:32"},
    };
    for (const auto& c : cases) {
        wine({"reg", "add", std::string("HKLM\\") + c.key, "/v", "INSTALLPATH", "/t", "REG_SZ",
              "/d", c.data, "/f", c.view});
    }
    wine({"reg", "add", "HKLM\\Software\\PellorInterop\\Only64", "/v", "INSTALLPATH", "/t",
          "REG_SZ", "/d", "C:\\Elsewhere", "/f", "/reg:64"});
    interop::flushRegistry();
    auto pellor = [](const std::string& key, const std::string& value) {
        return readRegistryString(interop::prefix(), RegistryRoot::LocalMachine, key, value,
                                  "missing");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(pellor(c.key, "INSTALLPATH"), probeLine({"reg32", c.key, "INSTALLPATH"}));
    }
    EXPECT_EQ(probeLine({"reg32", "Software\\PellorInterop\\Both", "INSTALLPATH"}),
              "C:\\Thirty-two");
    // Key and value names ignore letter case, as the game's lookups do.
    EXPECT_EQ(pellor("SOFTWARE\\pellorinterop\\PLAIN", "installpath"),
              probeLine({"reg32", "SOFTWARE\\pellorinterop\\PLAIN", "installpath"}));
    // A value a 64-bit tool wrote is not the game's; Pellor still takes it
    // when the game's view has none, so a folder named that way is found.
    EXPECT_EQ(probeLine({"reg32", "Software\\PellorInterop\\Only64", "INSTALLPATH"}), "missing");
    EXPECT_EQ(pellor("Software\\PellorInterop\\Only64", "INSTALLPATH"), "C:\\Elsewhere");
}

} // namespace
} // namespace pellor
