// SPDX-License-Identifier: GPL-3.0-or-later
// ModInfo.txt: any bytes, in whatever encoding they are taken for, give five
// one-line UTF-8 texts, and writing those texts (or the values) back in that
// encoding and reading them again gives the same five.
#include "core/ModInfo.h"

#include "FuzzCheck.h"
#include "ui/text/ModInfoTexts.h"

using namespace pellor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::asText(data, size);
    const ModInfoTexts texts = modInfoTexts(parseModInfoFile(input));
    const ModInfoFile file = parseModInfoFile(input);
    for (const std::string* text :
         {&texts.Author, &texts.Description, &texts.Version, &texts.Other, &texts.OtherHeading}) {
        FUZZ_CHECK(fuzz::isUtf8(*text));
        FUZZ_CHECK(text->find_first_of("\r\n") == std::string::npos);
    }
    std::string bytes;
    FUZZ_CHECK(formatModInfo(texts.Author, texts.Description, texts.Version, texts.OtherHeading,
                             texts.Other, bytes, file.encoding));
    FUZZ_CHECK(modInfoTexts(parseModInfoFile(bytes)) == texts);

    // The editor's round trip: the values, empty where the file has none.
    const auto value = [](const std::optional<std::string>& v) {
        return v.value_or("");
    };
    FUZZ_CHECK(formatModInfo(value(file.Author), value(file.Description), value(file.Version),
                             value(file.OtherHeading), value(file.Other), bytes, file.encoding));
    const ModInfoFile again = parseModInfoFile(bytes);
    FUZZ_CHECK(again.Author == value(file.Author) && again.Description == value(file.Description) &&
               again.Version == value(file.Version) && again.Other == value(file.Other) &&
               again.OtherHeading == value(file.OtherHeading));
    return 0;
}
