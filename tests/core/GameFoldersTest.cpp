// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameFolders.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace pellor {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

TEST(GameFolders, KnownEntriesStandAtTheirPlaces) {
    const auto& folders = gameFolders();
    ASSERT_EQ(folders.size(), 79u);
    EXPECT_EQ(folders[0], "AdmiralsLog\\");
    EXPECT_EQ(folders[2], "Ai\\");
    EXPECT_EQ(folders[12], "bitmaps\\AdmiralsLog\\ShipImages\\");
    EXPECT_EQ(folders[31], "bitmaps\\multisetup\\buttons\\opponentbutts\\");
    EXPECT_EQ(folders[46], "Extras\\Help\\Help Art\\");
    EXPECT_EQ(folders[56], "odf\\ships\\");
    EXPECT_EQ(folders[58], "odf\\stations\\");
    EXPECT_EQ(folders[66], "Sod\\Software\\");
    EXPECT_EQ(folders[77], "Textures\\Rgb\\");
    EXPECT_EQ(folders[78], "");
}

TEST(GameFolders, FoldersEndInBackslashAndFollowTheirParents) {
    const auto& folders = gameFolders();
    std::set<std::string> seen;
    for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
        const std::string_view entry = folders[i];
        ASSERT_TRUE(entry.ends_with('\\')) << entry;
        EXPECT_TRUE(seen.insert(lower(entry)).second) << "duplicate " << entry;
        const std::size_t cut = entry.substr(0, entry.size() - 1).rfind('\\');
        if (cut != std::string_view::npos) {
            EXPECT_TRUE(seen.count(lower(entry.substr(0, cut + 1))))
                << entry << " comes before its parent";
            EXPECT_EQ(folders[knownParent(i)], entry.substr(0, cut + 1)) << entry;
        } else {
            EXPECT_EQ(knownParent(i), folders.size() - 1) << entry;
        }
        EXPECT_EQ(std::string(folders[knownParent(i)]) + std::string(knownFolderName(i)) + "\\",
                  entry);
    }
}

} // namespace
} // namespace pellor
