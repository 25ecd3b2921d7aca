// SPDX-License-Identifier: GPL-3.0-or-later
// 8.3 short names: ASCII always; a hashed name is a legal 8.3 name of the
// form BASE~HSH.EXT, which stays as it is when shortened again.
#include "platform/ShortName.h"

#include "FuzzCheck.h"

using namespace pellor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name = fuzz::asText(data, size);
    const std::string shortName = wineShortName(name);
    FUZZ_CHECK(shortName == wineShortName(name));
    if (shortName == name) {
        return 0;
    }
    for (const char c : shortName) {
        FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    }
    FUZZ_CHECK(shortName.size() >= 8 && shortName.size() <= 12);
    FUZZ_CHECK(shortName[4] == '~');
    FUZZ_CHECK(shortName.size() == 8 || shortName[8] == '.');
    // Characters a name cannot hold on Windows pass through the mapping as
    // Wine's does, and make the result no legal 8.3 name.
    if (name.find_first_of(":/\\") == std::string_view::npos) {
        FUZZ_CHECK(wineShortName(shortName) == shortName);
    }
    return 0;
}
