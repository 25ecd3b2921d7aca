// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GameFolders.h"

#include <algorithm>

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

std::string_view knownFolderName(std::size_t entry) {
    std::string_view text = gameFolders()[entry];
    if (text.empty()) {
        return text;
    }
    text.remove_suffix(1);
    const std::size_t sep = text.rfind('\\');
    return sep == std::string_view::npos ? text : text.substr(sep + 1);
}

std::size_t knownParent(std::size_t entry) {
    static const std::array<std::size_t, GameFolderCount> parents = [] {
        std::array<std::size_t, GameFolderCount> up{};
        const auto& folders = gameFolders();
        for (std::size_t i = 0; i < GameFolderCount; ++i) {
            // The parent's text is the folder's less its own name; parents
            // come before their children, and the root (the empty text) last.
            const std::string_view text = folders[i];
            const std::string_view parent =
                text.substr(0, text.size() - knownFolderName(i).size() - (text.empty() ? 0 : 1));
            const auto found = std::find(folders.begin(), folders.begin() + i, parent);
            up[i] = found == folders.begin() + i
                        ? GameFolderCount - 1
                        : static_cast<std::size_t>(found - folders.begin());
        }
        return up;
    }();
    return entry < GameFolderCount ? parents[entry] : GameFolderCount - 1;
}

} // namespace pellor
