// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameFolders.h"

namespace pellor {

const std::array<std::string_view, GameFolderCount>& gameFolders() {
    static constexpr std::array<std::string_view, GameFolderCount> folders = {
        "AdmiralsLog\\",
        "animations\\",
        "Ai\\",
        "Ai\\AIPs\\",
        "Ai\\formations\\",
        "Ai\\Neural\\",
        "bitmaps\\",
        "bitmaps\\AdmiralsLog\\",
        "bitmaps\\AdmiralsLog\\Buttons\\",
        "bitmaps\\AdmiralsLog\\icons\\",
        "bitmaps\\AdmiralsLog\\Overlays\\",
        "bitmaps\\AdmiralsLog\\Screens\\",
        "bitmaps\\AdmiralsLog\\ShipImages\\",
        "bitmaps\\AdmiralsLog\\TabButtons\\",
        "bitmaps\\Backgrounds\\",
        "bitmaps\\credit\\",
        "bitmaps\\gamesel\\",
        "bitmaps\\holder\\",
        "bitmaps\\internet\\",
        "bitmaps\\main\\",
        "bitmaps\\maptrnsfr\\",
        "bitmaps\\misc\\",
        "bitmaps\\MissionSelect\\",
        "bitmaps\\ms\\",
        "bitmaps\\multiconnect\\",
        "bitmaps\\multidbrf\\",
        "bitmaps\\multiset\\",
        "bitmaps\\multisetup\\",
        "bitmaps\\multisetup\\advanced\\",
        "bitmaps\\multisetup\\buttons\\",
        "bitmaps\\multisetup\\buttons\\footerbutts\\",
        "bitmaps\\multisetup\\buttons\\opponentbutts\\",
        "bitmaps\\multisetup\\mapselect\\",
        "bitmaps\\SharedButtons\\",
        "bitmaps\\SharedButtons\\scrollbars\\",
        "bitmaps\\SharedButtons\\sliders\\",
        "bitmaps\\single\\",
        "bitmaps\\sp\\",
        "bitmaps\\wonlogin\\",
        "bmp\\",
        "bzn\\",
        "cursors\\",
        "Extras\\",
        "Extras\\cs\\",
        "Extras\\Help\\",
        "Extras\\Help\\Help\\",
        "Extras\\Help\\Help Art\\",
        "Extras\\Help\\Manuals\\",
        "Extras\\Help\\Vendor\\",
        "Logs\\",
        "misc\\",
        "missions\\",
        "objectives\\",
        "odf\\",
        "odf\\commands\\",
        "odf\\other\\",
        "odf\\ships\\",
        "odf\\special_weapons\\",
        "odf\\stations\\",
        "odf\\weapons\\",
        "odf\\weapons\\Phasers\\",
        "odf\\weapons\\Photons\\",
        "odf\\weapons\\Pulse\\",
        "save\\",
        "Shaders\\",
        "Sod\\",
        "Sod\\Software\\",
        "sounds\\",
        "sounds\\effects\\",
        "sounds\\music\\",
        "sounds\\voiceover\\",
        "sounds\\voiceover\\cineractive\\",
        "sounds\\voiceover\\ingame\\",
        "Sprites\\",
        "techtree\\",
        "Textures\\",
        "Textures\\Compressed\\",
        "Textures\\Rgb\\",
        "",
    };
    return folders;
}

std::size_t knownParent(std::size_t entry) {
    static const std::array<std::size_t, GameFolderCount> parents = [] {
        std::array<std::size_t, GameFolderCount> up{};
        const auto& folders = gameFolders();
        for (std::size_t i = 0; i < GameFolderCount; ++i) {
            up[i] = GameFolderCount - 1;
            std::string_view text = folders[i];
            if (text.empty()) {
                continue;
            }
            text.remove_suffix(1);
            const std::size_t sep = text.rfind('\\');
            if (sep == std::string_view::npos) {
                continue;
            }
            const std::string_view parent = text.substr(0, sep + 1);
            // Parents come before their children.
            for (std::size_t j = 0; j < i; ++j) {
                if (folders[j] == parent) {
                    up[i] = j;
                }
            }
        }
        return up;
    }();
    return entry < GameFolderCount ? parents[entry] : GameFolderCount - 1;
}

} // namespace pellor
