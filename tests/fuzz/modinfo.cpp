// SPDX-License-Identifier: GPL-3.0-or-later
// ModInfo.txt: any bytes give five one-line UTF-8 texts, and writing those
// texts and reading them again gives the same five.
#include "core/ModInfo.h"

#include "FuzzCheck.h"

using namespace pellor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ModInfoTexts texts = parseModInfo(fuzz::asText(data, size));
    for (const std::string* text :
         {&texts.Author, &texts.Description, &texts.Version, &texts.Other, &texts.OtherHeading}) {
        FUZZ_CHECK(fuzz::isUtf8(*text));
        FUZZ_CHECK(text->find_first_of("\r\n") == std::string::npos);
    }
    std::string bytes;
    FUZZ_CHECK(formatModInfo(texts.Author, texts.Description, texts.Version, texts.OtherHeading,
                             texts.Other, bytes));
    FUZZ_CHECK(parseModInfo(bytes) == texts);
    return 0;
}
